// The deviation dialog of the tolerance check.
#pragma once

#include <QDialog>

class TAbweichungen : public QDialog {
    Q_OBJECT
public:
    explicit TAbweichungen(QWidget *parent = nullptr) : QDialog(parent) { setObjectName("Abweichungen"); }
};
