// The wet-test dialog "Nasstest Tauch" of the conductivity sensor: reference
// and measured values of two points per range, their deviation in percent of
// full scale against the tolerance, and the range switched for each block.
#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TLfPages;
class TMainForm;

class TNasstest : public QDialog {
    Q_OBJECT
public:
    explicit TNasstest(QWidget *parent = nullptr);

    QPlainTextEdit *Memo1;
    QRadioButton *RadioButton1;   // "Messbereich 0-3000µS"
    QRadioButton *RadioButton2;   // "Messbereich 0-120mS"
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;       // µS rows: reference, measured, deviation
    QLineEdit *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12;    // mS rows
    QLabel *Label5;               // deviation headers
    QLabel *Label6;
    QCheckBox *CheckBox1;         // "Live Messwerte"
    QPushButton *Button8;         // "übernehmen..."

    // The sensor whose range it switches and whose live values it shows.
    void Bind(TMainForm *main, TLfPages *pages);
    // Before each showing: µS range, the measured fields untouched, Tag 0.
    void Prepare();

    void RadioButton1Click();
    void RadioButton2Click();
    void Button8Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // FormClose: every way the form closes goes through here.
    void done(int result) override;

private:
    struct Row {
        QLineEdit *reference, *measured, *deviation;
        float fullScale;
        const char *name;
    };
    std::array<Row, 4> rows() const;
    void FormShow();
    void fieldClicked(QLineEdit *field);
    void fieldDoubleClicked(QLineEdit *field);
    void writeRange(uint16_t range);
    void liveValue(const QString &text);
    void setArmed(QLineEdit *field, bool armed);
    void setMeasuring(bool on);

    TMainForm *m_main = nullptr;
    TLfPages *m_pages = nullptr;
    int m_selectedRow[2] = {0, 0};   // per block: 0 none, 1 or 2
    bool m_changing = false;         // a range switch waits for its write
    bool m_closing = false;          // the closing puts the sensor's range back
};

// The one dialog, created and destroyed with the program's other windows.
extern TNasstest *Nasstest;
