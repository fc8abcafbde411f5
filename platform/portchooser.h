// Chooser of the serial port: lists the system's ports and accepts a typed
// device path (an adapter not listed, or the simulator's pseudo-terminal).
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

class PortChooser : public QDialog {
    Q_OBJECT
public:
    explicit PortChooser(QWidget *parent = nullptr);
    void setLabels(const QString &caption, const QString &invalidText, const QString &chooseText);
    QString portName() const;
    void setPortName(const QString &name);

private:
    QComboBox *m_ports;
    QLabel *m_invalid;
    QLabel *m_choose;
};

