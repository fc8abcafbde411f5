// The second-generation turbidity sensor's pages: options "Opt_QJ_Turb2",
// measuring "Mess_QJ_Turb2", calibration "Cal_QJ_Turb2" (on to the fitting
// page) and production "Fert_QJ_Turb2"; the "Wiper" page is shared.
#pragma once

#include "devices/turbidity_oil/PlusFamilies.h"
#include "devices/turbidity_oil/SensorFamilies.h"

class TTurbidity2Pages : public TPlusPages {
    Q_OBJECT
public:
    TTurbidity2Pages(TMainForm *main, TWiperPage *wiper);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    void ClearChangeMarks(int) override { ClearTurbidity2ChangeMarks(); }

    // ---- "Opt_QJ_Turb2" ----
    QWidget *TabSheet59;           // its Tag counts the configuration-read steps
    QRadioButton *RadioButton66;   // termination "on"
    QRadioButton *RadioButton65;   // "off"
    QLineEdit *Edit244;            // operating point correction
    QLineEdit *Edit243;            // FNU factor
    QLineEdit *Edit250;            // average [s]
    QLineEdit *Edit277;            // TSS A0
    QLineEdit *Edit278;            // TSS A1
    QPushButton *Button328, *Button314, *Button310, *Button318, *Button347, *Button348;   // hidden single writes
    QPushButton *Button327;        // "write changes"
    QFrame *Panel83;               // LED type (hidden)
    QComboBox *ComboBox20;
    QFrame *Panel82;               // measurement type (hidden)
    QRadioButton *RadioButton63;   // "Standard"
    QRadioButton *RadioButton64;   // "Chirp"
    QFrame *Panel81;               // gain (hidden)
    QComboBox *ComboBox19;
    QLineEdit *Edit242, *Edit247, *Edit245, *Edit246, *Edit249, *Edit248;   // turbidity A0..A5 (hidden)
    QPushButton *Button323, *Button313, *Button325, *Button316, *Button315, *Button311, *Button312, *Button324,
        *Button326;

    // ---- "Mess_QJ_Turb2" ----
    QWidget *TabSheet60;
    QToolButton *SpeedButton35;    // "read"
    QLineEdit *Edit251;            // turbidity [FNU]
    QLineEdit *Edit252;            // TSS [mg/l]
    QLineEdit *Edit253, *Edit263, *Edit262;   // MW 3, MW 4, temperature (hidden)
    QLineEdit *Edit264, *Edit260, *Edit261;   // raw values 1..3 (hidden)
    QFrame *Shape1, *Shape2, *Shape3, *Shape4, *Shape5;
    QLabel *Label465, *Label466, *Label467, *Label468, *Label469;

    // ---- "Cal_QJ_Turb2": on to the fitting page ----
    QWidget *TabSheet61;

    // ---- "Fert_QJ_Turb2" ----
    QWidget *TabSheet62;
    QPushButton *SpeedButton36;    // "read" / "stop"
    QLineEdit *Edit271;            // serial number
    QPushButton *Button339, *Button335;
    QLineEdit *Edit272;            // production date
    QPushButton *Button338;
    QLineEdit *Edit270;            // LED current [mA]
    QPushButton *Button336;
    QLineEdit *Edit273;            // maximum LED current [mA]
    QPushButton *Button337;
    QComboBox *ComboBox21;         // configuration
    QPushButton *Button332;
    QLineEdit *Edit266;            // temperature-correction factor
    QPushButton *Button333;
    QLineEdit *Edit265;            // offset 0..4095
    QRadioButton *RadioButton67, *RadioButton68, *RadioButton69, *RadioButton70;   // 1000, 100, 10, 1
    QPushButton *Button329, *Button330, *Button331;   // "-", "+", "write"
    QLineEdit *Edit269, *Edit267, *Edit268;   // mV, LED off, LED on (filled by nothing)
    QPushButton *Button334;        // "--> Database"

    // ---- write handlers; false when the text was no number ----
    bool Button310Click();
    bool Button311Click();
    bool Button312Click();
    bool Button313Click();
    bool Button314Click();
    bool Button315Click();
    bool Button316Click();
    bool Button318Click();
    bool Button323Click();
    bool Button324Click();
    bool Button325Click();
    bool Button326Click();
    bool Button328Click();
    bool Button347Click();
    bool Button348Click();
    bool Button329Click();
    bool Button330Click();
    bool Button331Click();
    bool Button332Click();
    bool Button333Click();
    bool Button336Click();
    bool Button337Click();
    void Button339Click();       // the shared serial write, with this page's field
    void Button338Click();       // the shared date write
    void Button327Click();
    void SpeedButton35Click();
    void SpeedButton36Click();
    void TabSheet60Show();
    void TabSheet62Show();

    void ClearTurbidity2ChangeMarks();

    // ---- decoder (Receive_turbidity2.cpp) ----
    void ReadConfigStepTurbidity2() { ReadConfigStep(0); }
    void ReceiveTurbidity2(uint8_t requestCode, const RxFrame &frame) { Receive(0, requestCode, frame); }

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildProductionPage();
    void decodeOwnStep(int step, const uint8_t *rx);
    bool writeCoefficient(int k);
    PlusConfigPage configPage() override;
    PlusIndicators indicators() const override;
    PlusLive live() const override;
    QToolButton *readButton() const override { return SpeedButton35; }
    QPushButton *productionReadButton() const override { return SpeedButton36; }
    QLineEdit *offsetEdit() const override { return Edit265; }

    TemporaryOffsetControls m_temporaryOffset;
};
