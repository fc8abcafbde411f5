// The wet-test dialog of the conductivity sensor.
#pragma once

#include <QDialog>

class TNasstest : public QDialog {
    Q_OBJECT
public:
    explicit TNasstest(QWidget *parent = nullptr) : QDialog(parent) { setObjectName("Nasstest"); }
};
