// The oil-in-water sensor's pages: options "Opt_QJ_Oil", measuring
// "Mess_QJ_Oil", calibration "Cal_QJ_Oil" (on to the fitting page) and the
// production page "Fert _QJ_Oil". Controls and handlers keep their names.
#pragma once

#include "app/Device.h"
#include "devices/turbidity_oil/SensorFamilies.h"

#include <QObject>
#include <cstdint>

class QComboBox;
class QFrame;
class QIODevice;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;

class TQjOilPages : public QObject, public Device {
    Q_OBJECT
public:
    explicit TQjOilPages(TMainForm *main);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepQjOil(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearQjOilChangeMarks(); }
    void ReadToggle(int) override { SpeedButton3Click(); }
    void SaveSettings(int, QIODevice &out) override { SaveQjOilSettings(out); }
    void LoadSettings(int, SettingsFileReader &in) override { LoadQjOilSettings(in); }
    void SearchStarted() override;
    QStringList ReadButtons() const override { return {"SpeedButton3"}; }
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override { return {{"SpeedButton10", "IDS_69", "IDS_53"}}; }

    // ---- "Opt_QJ_Oil" ----
    QWidget *TabSheet10;           // its Tag counts the configuration-read steps
    QRadioButton *RadioButton5;    // termination "on"
    QRadioButton *RadioButton6;    // "off"
    QFrame *Panel9;                // carries the gain's change mark
    QComboBox *ComboBox6;          // gain factor
    QLineEdit *Edit20;             // A0..A5
    QLineEdit *Edit21;
    QLineEdit *Edit22;
    QLineEdit *Edit23;
    QLineEdit *Edit24;
    QLineEdit *Edit25;
    QPushButton *Button17;         // hidden single writes; the write-changes run calls them
    QPushButton *Button18;
    QPushButton *Button19;
    QPushButton *Button20;
    QPushButton *Button21;
    QPushButton *Button22;
    QPushButton *Button23;
    QPushButton *Button24;
    QPushButton *Button93;         // "write changes"

    // ---- "Mess_QJ_Oil" ----
    QWidget *TabSheet11;
    QLineEdit *Edit19;             // fluorescence, ppm
    QToolButton *SpeedButton3;     // "read"

    // ---- "Cal_QJ_Oil": on to the fitting page ----
    QWidget *TabSheet9;

    // ---- "Fert _QJ_Oil" ----
    QWidget *TabSheet7;
    QLineEdit *Edit95;             // serial number
    QPushButton *Button111;
    QLineEdit *Edit96;             // production date
    QPushButton *Button112;
    QLineEdit *Edit97;             // LED current [mA]
    QPushButton *Button113;
    QLineEdit *Edit98;             // measure start [ms] (hidden)
    QPushButton *Button114;
    QLineEdit *Edit99;             // number of measurements (hidden)
    QPushButton *Button115;
    QLineEdit *Edit100;            // filter length [s]
    QPushButton *Button116;
    QLineEdit *Edit101;            // offset 0..4095
    QPushButton *Button117;        // "-"
    QPushButton *Button118;        // "+"
    QRadioButton *RadioButton32;   // step "1"
    QRadioButton *RadioButton31;   // "10"
    QRadioButton *RadioButton30;   // "100"
    QRadioButton *RadioButton29;   // "1000"
    QPushButton *Button119;        // offset "write"
    QPushButton *SpeedButton10;    // production "read"
    QLineEdit *Edit106;
    QLineEdit *Edit137;            // RAW "LED off [mV]"
    QLineEdit *Edit138;            // RAW "LED on [mV]"
    QPushButton *Button153;        // "--> Database"
    QPushButton *Button156;        // "Next free No" (hidden)

    // ---- write handlers; false when the text was no number ----
    bool Button17Click();
    bool Button18Click();
    bool Button19Click();
    bool Button20Click();
    bool Button21Click();
    bool Button22Click();
    bool Button23Click();
    bool Button24Click();
    bool Button113Click();
    bool Button114Click();
    bool Button115Click();
    bool Button116Click();
    bool Button117Click();
    bool Button118Click();
    bool Button119Click();
    void Button111Click();         // the shared serial write, with this page's field
    void Button112Click();         // the shared date write
    void Button93Click();
    void SpeedButton3Click();
    void SpeedButton10Click();
    void TabSheet7Hide();

    // ---- change marks ----
    void Edit20Change();
    void Edit21Change();
    void Edit22Change();
    void Edit23Change();
    void Edit24Change();
    void Edit25Change();
    void RadioButton5Click();
    void RadioButton6Click();
    void ComboBox6Change();
    void ClearQjOilChangeMarks();

    // ---- decoder (Receive_qj_oil.cpp) ----
    void ReadConfigStepQjOil();
    void ReceiveQjOil(uint8_t requestCode, const RxFrame &frame);

    // ---- settings file ----
    void SaveQjOilSettings(QIODevice &out);
    void LoadQjOilSettings(SettingsFileReader &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildCalibrationPage();
    void buildProductionPage();
    bool writeCoefficient(int k);
    void decodeConfigStep(int step, const uint8_t *rx);
    void decodeLive(const uint8_t *rx);
    QLineEdit *coefficient(int k) const;

    TMainForm *m_main;
    TemporaryOffsetControls m_temporaryOffset;
};
