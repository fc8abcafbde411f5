// The second-generation oil-in-water sensor's pages: options "Opt_QJ_Oil2",
// measuring "Mess_QJ_Oil2", calibration "Cal_QJ_Oil2" (on to the fitting
// page) and production "Fert_QJ_Oil2"; the "Wiper" page is shared.
#pragma once

#include "devices/turbidity_oil/PlusFamilies.h"
#include "devices/turbidity_oil/SensorFamilies.h"

class TQjOil2Pages : public TPlusPages {
    Q_OBJECT
public:
    TQjOil2Pages(TMainForm *main, TWiperPage *wiper);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    void ClearChangeMarks(int) override { ClearQjOil2ChangeMarks(); }

    // ---- "Opt_QJ_Oil2" ----
    QWidget *TabSheet55;           // its Tag counts the configuration-read steps
    QRadioButton *RadioButton55;   // termination "on"
    QRadioButton *RadioButton56;   // "off"
    QFrame *Panel77;               // LED type (hidden)
    QComboBox *ComboBox18;
    QFrame *Panel76;               // measurement type (hidden)
    QRadioButton *RadioButton59;   // "Standard"
    QRadioButton *RadioButton60;   // "Chirp"
    QFrame *Panel73;               // gain (hidden)
    QComboBox *ComboBox17;
    QLineEdit *Edit219;            // A0
    QLineEdit *Edit218;            // A1
    QLineEdit *Edit223;            // A2
    QLineEdit *Edit222;            // A3
    QLineEdit *Edit220;            // A4
    QLineEdit *Edit221;            // A5
    QLineEdit *Edit226;            // operating point correction
    QLineEdit *Edit227;            // "ppm fakcor"
    QLineEdit *Edit254;            // average [s]
    QPushButton *Button286, *Button293, *Button294, *Button295, *Button296, *Button297, *Button289, *Button290,
        *Button298, *Button287, *Button291, *Button292, *Button317;   // hidden single writes
    QPushButton *Button288;        // "write changes"

    // ---- "Mess_QJ_Oil2" ----
    QWidget *TabSheet56;
    QToolButton *SpeedButton33;    // "read"
    QLineEdit *Edit224;            // fluorescence [ppm]
    QLineEdit *Edit225;            // LED1 raw (hidden)
    QLineEdit *Edit228, *Edit229, *Edit230;   // LED2 raw, temperature, LED3 raw (hidden, filled by nothing)
    QLineEdit *Edit231, *Edit232, *Edit255;   // raw values 1..3 (hidden)
    QFrame *Shape6, *Shape7, *Shape8, *Shape9, *Shape10;
    QLabel *Label471, *Label472, *Label473, *Label474, *Label475;

    // ---- "Cal_QJ_Oil2": on to the fitting page ----
    QWidget *TabSheet57;

    // ---- "Fert_QJ_Oil2" ----
    QWidget *TabSheet58;
    QPushButton *SpeedButton34;    // "read" / "stop"
    QLineEdit *Edit233;            // serial number
    QPushButton *Button299, *Button309;
    QLineEdit *Edit234;            // production date
    QPushButton *Button300;
    QLineEdit *Edit235, *Edit256, *Edit257;   // LED 1..3 current [mA]
    QPushButton *Button301, *Button319, *Button320;
    QLineEdit *Edit236, *Edit258, *Edit259;   // LED 1..3 maximum current [mA]
    QPushButton *Button302, *Button321, *Button322;
    QComboBox *ComboBox22;         // configuration
    QPushButton *Button303;
    QLineEdit *Edit237;            // temperature-correction factor
    QPushButton *Button304;
    QLineEdit *Edit238;            // offset 0..4095
    QRadioButton *RadioButton57, *RadioButton58, *RadioButton61, *RadioButton62;   // 1000, 100, 10, 1
    QPushButton *Button305, *Button306, *Button307;   // "-", "+", "write"
    QLineEdit *Edit239, *Edit240, *Edit241;   // mV, LED off, LED on (filled by nothing)
    QPushButton *Button308;        // "--> Database"

    // ---- write handlers; false when the text was no number ----
    bool Button286Click();
    bool Button287Click();
    bool Button289Click();
    bool Button290Click();
    bool Button291Click();
    bool Button292Click();
    bool Button293Click();
    bool Button294Click();
    bool Button295Click();
    bool Button296Click();
    bool Button297Click();
    bool Button298Click();
    bool Button317Click();
    bool Button301Click();
    bool Button302Click();
    bool Button303Click();
    bool Button304Click();
    bool Button305Click();
    bool Button306Click();
    bool Button307Click();
    bool Button319Click();
    bool Button320Click();
    bool Button321Click();
    bool Button322Click();
    void Button299Click();       // the shared serial write, with this page's field
    void Button300Click();       // the shared date write
    void Button288Click();
    void SpeedButton33Click();
    void SpeedButton34Click();
    void TabSheet56Show();
    void TabSheet58Show();

    // ---- change marks ----
    void ClearQjOil2ChangeMarks();

    // ---- decoder (Receive_qj_oil2.cpp) ----
    void ReadConfigStepQjOil2() { ReadConfigStep(0); }
    void ReceiveQjOil2(uint8_t requestCode, const RxFrame &frame) { Receive(0, requestCode, frame); }

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildProductionPage();
    void decodeOwnStep(int step, const uint8_t *rx);
    QLineEdit *coefficient(int k) const;
    bool writeCoefficient(int k);
    PlusConfigPage configPage() override;
    PlusIndicators indicators() const override;
    PlusLive live() const override;
    QToolButton *readButton() const override { return SpeedButton33; }
    QPushButton *productionReadButton() const override { return SpeedButton34; }
    QLineEdit *offsetEdit() const override { return Edit238; }

    TemporaryOffsetControls m_temporaryOffset;
};
