// The first-generation turbidity sensor's pages (type 109): options
// "Opt_QJ_Turb", measuring "Mess_QJ_Turb", calibration "Cal_QJ_Turb" (on to
// the fitting page) and the production page "Fert_Turb". Controls and
// handlers keep their names. The crude-oil sensor (Main_rohoel) is built like
// it and uses the few helpers at the end of this header.
#pragma once

#include "app/Device.h"
#include "app/PageFamilies.h"
#include "devices/turbidity_oil/SensorFamilies.h"
#include "devices/turbidity_oil/core/turbidity_values.h"

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QIODevice;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;

class TTurbidityPages : public QObject, public Device {
    Q_OBJECT
public:
    explicit TTurbidityPages(TMainForm *main);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepTurbidity(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearTurbidityChangeMarks(); }
    void ReadToggle(int) override { SpeedButton9Click(); }
    void SaveSettings(int, QIODevice &out) override { SaveTurbiditySettings(out); }
    void LoadSettings(int, SettingsFileReader &in) override { LoadTurbiditySettings(in); }
    void SearchStarted() override;
    void Identified(int type, int firmware) override;
    QStringList ReadButtons() const override { return {"SpeedButton9"}; }
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override { return {{"SpeedButton16", "read", "stop"}}; }

    // ---- "Opt_QJ_Turb" ----
    QWidget *TabSheet25;           // its Tag counts the configuration-read steps
    QRadioButton *RadioButton23;   // termination "on"
    QRadioButton *RadioButton24;   // "off"
    QLineEdit *Edit81;             // A0..A5
    QLineEdit *Edit82;
    QLineEdit *Edit83;
    QLineEdit *Edit84;
    QLineEdit *Edit85;
    QLineEdit *Edit86;
    QRadioButton *RadioButton25;   // average filter "on"
    QRadioButton *RadioButton26;   // "off"
    QLineEdit *Edit87;             // filter length [s]
    QLineEdit *Edit88;             // TSS A0
    QLineEdit *Edit89;             // TSS A1
    QGroupBox *TemperatureCorrectionGroup;   // hidden
    QLineEdit *Edit118;            // offset correction
    QLineEdit *Edit119;            // temperature correction A1
    QLineEdit *Edit169;            // temperature correction A2
    QGroupBox *MeasuringRangeGroup;          // hidden, without handlers
    QRadioButton *RadioButton27;   // "0 - 50 FNU"
    QRadioButton *RadioButton28;   // "0 - 5000 FNU"
    QPushButton *Button104;        // "write range"
    QPushButton *Button82;         // hidden single writes; the write-changes run calls them
    QPushButton *Button83;
    QPushButton *Button84;
    QPushButton *Button85;
    QPushButton *Button86;
    QPushButton *Button87;
    QPushButton *Button88;
    QPushButton *Button89;
    QPushButton *Button90;
    QPushButton *Button102;
    QPushButton *Button103;
    QPushButton *Button148;
    QPushButton *Button149;
    QPushButton *Button220;
    QPushButton *Button94;         // "write changes"

    // ---- "Mess_QJ_Turb" ----
    QWidget *TabSheet26;
    QLineEdit *Edit79;             // turbidity, FNU
    QLineEdit *Edit80;             // temperature, °C
    QLineEdit *Edit90;             // TSS, mg/l
    QLabel *Label127;              // "Turbidity Raw"
    QLineEdit *Edit139;            // raw value, mV
    QLabel *Label222;              // "mV"
    QLineEdit *Edit140;            // "LED on" (hidden)
    QLineEdit *Edit141;            // "LED off" (hidden)
    QLabel *Image1;                // status picture; property "ImageIndex" holds the image shown
    QToolButton *SpeedButton9;     // "read"

    // ---- "Cal_QJ_Turb": on to the fitting page (the crude-oil sensor's Calibration node opens it too) ----
    QWidget *TabSheet27;

    // ---- "Fert_Turb" ----
    QWidget *TabSheet30;
    QLineEdit *Edit107;            // serial number
    QPushButton *Button127;
    QLineEdit *Edit108;            // production date
    QPushButton *Button128;
    QLineEdit *Edit109;            // LED current [mA]
    QPushButton *Button129;
    QComboBox *ComboBox8;          // gain
    QPushButton *Button143;
    QComboBox *ComboBox11;         // REF gain
    QPushButton *Button219;
    QLineEdit *Edit110;            // temperature correction factor [mV/°C]
    QPushButton *Button130;
    QGroupBox *OffsetGroup;        // hidden
    QLineEdit *Edit111;            // offset 0..4095
    QPushButton *Button131;        // "-"
    QPushButton *Button132;        // "+"
    QPushButton *Button133;        // offset "write"
    QRadioButton *RadioButton36;   // step "1"
    QRadioButton *RadioButton35;   // "10"
    QRadioButton *RadioButton34;   // "100"
    QRadioButton *RadioButton33;   // "1000"
    QPushButton *Button134;        // poti "-1"
    QPushButton *Button135;        // "+1"
    QPushButton *Button136;        // "-10"
    QPushButton *Button137;        // "+10"
    QRadioButton *RadioButton41;   // "Turbidity (Dark)"
    QRadioButton *RadioButton42;   // "REF (Dark)", firmware above 299 only
    QPushButton *SpeedButton16;    // production "read"
    QLineEdit *Edit112;            // "mV", filled by nothing
    QPushButton *Button154;        // "--> Database"
    QPushButton *Button158;        // "Next free No" (hidden)

    // ---- write handlers; false when the text was no number ----
    bool Button82Click();
    bool Button83Click();
    bool Button84Click();
    bool Button85Click();
    bool Button86Click();
    bool Button87Click();
    bool Button88Click();
    bool Button89Click();
    bool Button90Click();
    bool Button102Click();
    bool Button103Click();
    bool Button148Click();
    bool Button149Click();
    bool Button220Click();
    bool Button129Click();
    bool Button130Click();
    bool Button133Click();
    bool Button143Click();
    bool Button219Click();
    bool Button131Click();
    bool Button132Click();
    void Button134Click();
    void Button135Click();
    void Button136Click();
    void Button137Click();
    void Button127Click();
    void Button128Click();
    void Button94Click();
    void SpeedButton9Click();
    void SpeedButton16Click();
    void TabSheet30Hide();

    // ---- change marks ----
    void Edit81Change();
    void Edit82Change();
    void Edit83Change();
    void Edit84Change();
    void Edit85Change();
    void Edit86Change();
    void Edit87Change();
    void Edit88Change();
    void Edit89Change();
    void Edit118Change();
    void Edit119Change();
    void Edit169Change();
    void RadioButton23Click();
    void RadioButton24Click();
    void RadioButton25Click();
    void RadioButton26Click();
    void ClearTurbidityChangeMarks();

    // ---- decoder (Receive_turbidity.cpp) ----
    void ReadConfigStepTurbidity();
    void ReceiveTurbidity(uint8_t requestCode, const RxFrame &frame);

    // ---- settings file ----
    void SaveTurbiditySettings(QIODevice &out);
    void LoadTurbiditySettings(SettingsFileReader &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildCalibrationPage();
    void buildProductionPage();
    bool writeCoefficient(int k);
    void decodeConfigStep(int step, const RxFrame &rx);
    void decodeLive(const RxFrame &rx);
    void showStatusImage(int index);
    QLineEdit *coefficient(int k) const;

    TMainForm *m_main;
    TemporaryOffsetControls m_temporaryOffset;
    PotentiometerControls m_potentiometer;
};

// ---- what the first-generation sensors' pages share (turbidity, crude oil) ----
// Each control is given as its name and the page's member that receives it,
// so every control name stands written out at the page that owns it.
namespace quenor1 {

template <class W>
using Member = std::pair<const char *, W **>;

QLineEdit *ReadOnly(QLineEdit *edit);
// Limits what the operator types to `maxChars`; texts the program sets stay whole.
void LimitTyping(QLineEdit *edit, int maxChars);

// ---- option page; its single "write" buttons are hidden: the write-changes run calls their handlers ----
// "RS485 Termination": "on", "off", written by the hidden write button.
QGroupBox *TerminationGroup(const char *name, Member<QRadioButton> on, Member<QRadioButton> off,
                            Member<QPushButton> write);
// A0..A5, each written by its hidden write button.
QGroupBox *CoefficientGroup(const char *name, const QString &en, const QString &de,
                            const std::array<Member<QLineEdit>, 6> &edits,
                            const std::array<Member<QPushButton>, 6> &writes);
// "Average filter": "on", "off" (checked), written by `write`; "Filter length" in "sec",
// written by `lengthWrite`.
QGroupBox *AverageFilterGroup(const char *name, Member<QRadioButton> on, Member<QRadioButton> off,
                              Member<QPushButton> write, Member<QLineEdit> length, int lengthChars,
                              Member<QPushButton> lengthWrite);

// ---- production page ----
// Serial number, production date (read-only) and LED current [mA], each with its write button.
void SerialDateLedRows(QGridLayout *grid, int &row, const char *prefix, Member<QLineEdit> serial,
                       Member<QPushButton> serialWrite, Member<QLineEdit> date, Member<QPushButton> dateWrite,
                       Member<QLineEdit> led, Member<QPushButton> ledWrite);
// "Offset [0-4095]": "-", the field, "+", "write", and the step radios "1", "10", "100",
// "1000", none checked.
QGroupBox *OffsetGroup(const char *name, Member<QLineEdit> field, Member<QPushButton> minus,
                       Member<QPushButton> plus, Member<QPushButton> write,
                       const std::array<Member<QRadioButton>, 4> &steps);
// "Digital Poti": "-1", "+1", "-10", "+10" in the first row of its grid.
QGroupBox *PotiGroup(const char *name, const std::array<Member<QPushButton>, 4> &buttons);
// The production read button beside its "mV" field, then "--> Database" and the hidden "Next free No".
void ReadAndDatabaseRows(QGridLayout *grid, int &row, Member<QPushButton> read, Member<QLineEdit> mv,
                         Member<QPushButton> toDatabase, Member<QPushButton> nextFree);

// Each write handler bound to its button ("Button82Click" to "Button82"); a handler
// without its button throws std::logic_error naming the button.
void ConnectWriteButtons(TMainForm *main, QObject *context,
                         const std::vector<std::pair<QString, PageWriteHandler>> &handlers);
// A radio's click handler, run when it becomes checked (by the operator or by code).
void OnChecked(QObject *context, QAbstractButton *radio, std::function<void()> click);
// Checks a radio so that its click handler runs, also when it is checked already
// (filling a page marks what it fills).
void FillRadio(QAbstractButton *radio, const std::function<void()> &click);

// ---- write families' members these sensors share ----
// LED current 0..80 mA with the maker's single write; the text must be a whole number.
RegisterSetting LedCurrentSetting(QLineEdit *edit);
// A gain list's index 0..7 with the maker's single write.
RegisterSetting GainSetting(QComboBox *combo, uint16_t reg, const char *status);
// The average filter as a float (1.0 on, 0.0 off) by the "on" radio; status
// "IDS_112" after 1.0, else "IDS_113".
WriteOutcome WriteAverageFilter(TMainForm *main, const QAbstractButton *on, uint16_t reg);
// A production read button with fixed captions: "stop" while it reads, else "read".
void FixedCaptionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle);

// ---- configuration read (Receive_turbidity.cpp) ----
// Counts the next step in the options page's Tag and sends its read, if the step has one.
void SendConfigStep(TMainForm *main, QWidget *options, uint8_t requestCode,
                    std::optional<SensorConfigRead> (*readOf)(int));
// Step 1: the termination register to the record and the radios.
void DecodeTermination(const RxFrame &frame, uint16_t &field, QAbstractButton *on, QAbstractButton *off);
// From the block read at 32: the average filter and the filter length to the record and the page.
void DecodeAverageFilter(const RxFrame &frame, uint16_t &filterField, uint16_t &lengthField, QAbstractButton *on,
                         QAbstractButton *off, QLineEdit *length);
// The read's end after the marks were cleared: counter idle, status, no answer pending.
void ConfigurationReadDone(TMainForm *main, QWidget *options);

// ---- settings file ----
// The lines every block starts with, from the information page and the connection.
TurbiditySettings CommonSettings(TMainForm *main, const QString &title);
void WriteSensorSettings(QIODevice &out, const TurbiditySettings &settings);
// The fields a settings file of these sensors fills.
struct SettingsTargets {
    QLineEdit *coefficients[6] = {};
    QLineEdit *tssA0 = nullptr;   // nullptr: the type has no TSS lines
    QLineEdit *tssA1 = nullptr;
    QAbstractButton *averageOn = nullptr, *averageOff = nullptr;
    std::function<void()> averageOnClick, averageOffClick;
    QLineEdit *filterLength = nullptr;
};
// Reads the settings lines into the fields: the average filter "off" first, then
// each value into its field as the file gives it (a text that is no number too,
// which its write then refuses); an average-filter value that is neither "on"
// nor "off" is noted on the reader. A field the file does not name keeps its text.
void LoadSensorSettings(SettingsFileReader &in, const SettingsTargets &targets);

} // namespace quenor1
