// The manual-entry dialog of the test values of an immersion sensor.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

class TManEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TManEingabe(QWidget *parent = nullptr);

    QRadioButton *RadioButton1;   // "Messbereich 0-3000µS"
    QRadioButton *RadioButton2;   // "Messbereich 0-120mS"
    QTableWidget *StringGrid1;    // range 1: "Messwert [µS]", "Referenz [µS]"
    QTableWidget *StringGrid2;    // range 2
    QPushButton *Button8;         // "übernehmen..."

    // The code the close writes back into register 208: the sensor's delivery
    // configuration; -1 writes nothing.
    int CloseRange = -1;

    void RadioButton1Click();
    void RadioButton2Click();
    void FormShow();
    void FormClose();
    void StringGrid1SelectCell(int column);
    void StringGrid2SelectCell(int column);
    void Button8Click();

    bool RangeChanging() const { return m_changing; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void changeRange(int range);
    bool m_changing = false;
    bool m_closing = false;
};

// Writes the range code into register 208 (read timer off, answer dropped)
// when the port is open; otherwise says so when `tellWhenClosed`. True when sent.
bool WriteSensorRange(int code, bool tellWhenClosed = true);
