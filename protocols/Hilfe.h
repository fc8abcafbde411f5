// The help window.
#pragma once

#include <QWidget>

class THilfe : public QWidget {
    Q_OBJECT
public:
    explicit THilfe(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName("Hilfe");
        setWindowTitle("Help");
    }
};
