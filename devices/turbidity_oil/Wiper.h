// The "Wiper" page of the second-generation sensors' wiper variants: one page
// for both types. The configuration reads fill its two lists; it writes them
// with its own "write changes".
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;
class TMainForm;

class TWiperPage : public QObject {
    Q_OBJECT
public:
    explicit TWiperPage(TMainForm *main);

    QWidget *TabSheet63;
    QFrame *Panel90;             // wiper mode (hidden: no register)
    QComboBox *ComboBox23;
    QPushButton *Button345;
    QFrame *Panel91;             // carries the interval's change mark
    QComboBox *ComboBox24;       // interval
    QPushButton *Button344;
    QFrame *Panel92;             // carries the wiping operations' change mark
    QComboBox *ComboBox25;       // wiping operations
    QPushButton *Button343;
    QPushButton *Button346;      // "write changes"
    QLineEdit *Edit274;          // switch-off value (hidden)
    QPushButton *Button340;
    QLineEdit *Edit275;          // left hall correction (hidden)
    QPushButton *Button341;
    QLineEdit *Edit276;          // right hall correction (hidden)
    QPushButton *Button342;

    // ---- write handlers; false when the text was no number ----
    bool Button340Click();
    bool Button341Click();
    bool Button342Click();
    bool Button343Click();
    bool Button344Click();
    void Button345Click() {}
    void Button346Click();
    void ComboBox24Change();
    void ComboBox25Change();

    // The configuration read's values; outside the lists the selection stays.
    void ShowInterval(uint16_t value);
    void ShowOperations(uint16_t value);

private:
    TMainForm *m_main;
};
