// The conductivity sensor's pages: options "Opt_LF", measuring "Mess_LF" and
// the production page's fields that the configuration read fills and the
// single write buttons send. Controls and handlers keep their names.
#pragma once

#include <QObject>
#include <cstdint>

class QComboBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;

class TLfPages : public QObject {
    Q_OBJECT
public:
    explicit TLfPages(TMainForm *main);

    // ---- "Opt_LF" ----
    QWidget *TabSheet3;
    QRadioButton *RadioButton3;    // 40 - 3000 µS submersible
    QRadioButton *RadioButton4;    // 0 - 120 mS submersible
    QRadioButton *RadioButton51;   // 40 - 3000 µS flow-through
    QRadioButton *RadioButton52;   // 0 - 120 mS flow-through
    QLabel *Label343;              // "submersible"
    QLabel *Label344;              // "flow-through"
    QPushButton *Button7;          // "write range"
    QRadioButton *RadioButton1;    // termination on
    QRadioButton *RadioButton2;    // termination off
    QPushButton *Button6;
    QLineEdit *Edit7;              // reference temperature
    QPushButton *Button8;
    QLineEdit *Edit8;              // temperature factor
    QPushButton *Button9;
    QLineEdit *Edit9;              // TDS factor
    QPushButton *Button10;
    QLineEdit *Edit217;            // chloride factor
    QLabel *Label374;
    QLabel *Label375;
    QPushButton *Button285;
    QLabel *Label307;              // "RS485 baudrate"
    QComboBox *ComboBox15;
    QPushButton *Button249;        // "write baudrate"
    QLabel *Label353;              // "Sensor Test-Loop"
    QPushButton *Button267;        // "Start Test-Loop"
    QPushButton *Button92;         // "write changes"

    // ---- "Mess_LF" ----
    QWidget *TabSheet4;
    QComboBox *ComboBox2;
    QComboBox *ComboBox3;
    QComboBox *ComboBox4;
    QLabel *Label21;
    QLabel *Label22;
    QLabel *Label23;
    QPushButton *Button11;
    QLineEdit *Edit11;
    QLineEdit *Edit12;
    QLineEdit *Edit13;
    QToolButton *SpeedButton1;     // "read"
    QPushButton *Button178;        // "write changes"
    QLabel *Label219;              // range
    QPushButton *Button250;        // "start reading refernce values"
    QPlainTextEdit *NotesMemo;

    // ---- "Fert_Lf": the fields of this unit ----
    QWidget *TabSheet29;
    QLabel *Label221;
    QLineEdit *Edit104;            // temperature coefficient A0
    QLineEdit *Edit105;            // temperature coefficient A1
    QPushButton *Button122;
    QPushButton *Button123;
    QPushButton *Button124;        // writes both
    QLineEdit *Edit113;            // coefficients A0..A3
    QLineEdit *Edit114;
    QLineEdit *Edit115;
    QLineEdit *Edit116;
    QPushButton *Button138;
    QPushButton *Button139;
    QPushButton *Button141;
    QPushButton *Button142;
    QLineEdit *Edit120;            // raw counts
    QComboBox *ComboBox16;
    QPushButton *Button251;        // "write baudrate"

    // ---- write handlers; false when the text was no number ----
    bool Button6Click();
    void Button7Click();
    bool Button8Click();
    bool Button9Click();
    bool Button10Click();
    bool Button285Click();
    bool Button11Click();
    bool Button122Click();
    bool Button123Click();
    bool Button138Click();
    bool Button139Click();
    bool Button141Click();
    bool Button142Click();
    void Button249Click();
    void Button251Click();
    void Button92Click();
    void Button178Click();
    void Button124Click();
    void SpeedButton1Click();
    void TabSheet3Show();
    void Vellix1Click() {}

    // ---- change marks ----
    void Edit7Change();
    void Edit8Change();
    void Edit9Change();
    void Edit217Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void ClearLfChangeMarks();

    // ---- decoder (Receive_lf.cpp) ----
    void ReadConfigStepLf();
    void ReceiveLf(uint8_t requestCode);

    // ---- settings file ----
    void SaveLfSettings(QIODevice &out);
    void LoadLfSettings(QIODevice &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildProductionFields();
    void bindRow();
    void writeBaudRate(QComboBox *source, QComboBox *other);
    void decodeConfigStep(int step);
    void decodeLive();
    void setUnitLabels();

    TMainForm *m_main;
};
