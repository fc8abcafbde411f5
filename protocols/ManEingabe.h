// The manual-entry dialog of the test values.
#pragma once

#include <QDialog>

class TManEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TManEingabe(QWidget *parent = nullptr) : QDialog(parent) { setObjectName("ManEingabe"); }
};
