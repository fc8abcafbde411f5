// The conductivity sensor's pages: options "Opt_LF", measuring "Mess_LF" and
// the production page's fields that the configuration read fills and the
// single write buttons send. Controls and handlers keep their names.
#pragma once

#include "app/Device.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QAbstractButton;
class QCheckBox;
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
class TLfWizard;
class LfProtocolWindowPeer;

// Start values of the write-changes run (its first tick runs the step after it).
namespace LfWriteStart {
constexpr int SensorAssignment = 7;       // only the assignment write
constexpr int Coefficients = 22;          // coefficients written by their starter
constexpr int TemperatureCoefficients = 99;
} // namespace LfWriteStart

class TLfPages : public QObject, public Device {
    Q_OBJECT
public:
    explicit TLfPages(TMainForm *main);

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepLf(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearLfChangeMarks(); }
    void ReadToggle(int) override { SpeedButton1Click(); }
    void SaveSettings(int, QIODevice &out) override { SaveLfSettings(out); }
    void LoadSettings(int, SettingsFileReader &in) override { LoadLfSettings(in); }
    void SearchStarted() override;
    void Identified(int type, int firmware) override;
    void DataButtonsShown(int type) override;
    QString MonitorTitle(int type, int window) const override;
    std::optional<LiveRequest> CurrentLiveRequest(int type) const override;
    QStringList ReadButtons() const override { return {"SpeedButton1"}; }
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override { return {{"SpeedButton17", "IDS_69", "IDS_53"}}; }
    QWidget *ProductionPage(int type, int firmware) const override;
    void RecordWritten(int type, int firmware) override;
    bool ApplyCoefficients(int type) override;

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

    // ---- "Cal_LF": leads straight on to the fitting page ----
    QWidget *TabSheet33;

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
    QLineEdit *Edit102;            // serial number
    QLineEdit *Edit103;            // production date
    QPushButton *Button120;        // "write"
    QPushButton *Button121;        // "write new date"
    QPushButton *Button140;        // writes A0..A3 of the coefficient set
    QCheckBox *CheckBox3;          // reference resistors R1..R8 (bits 0..7 of the switch mask)
    QCheckBox *CheckBox4;
    QCheckBox *CheckBox5;
    QCheckBox *CheckBox6;
    QCheckBox *CheckBox7;
    QCheckBox *CheckBox8;
    QCheckBox *CheckBox9;
    QCheckBox *CheckBox10;
    QPushButton *Button126;        // "Set": switches the ticked resistors in
    QPushButton *Button125;        // "RESET" of the sensor assignment
    QToolButton *SpeedButton17;    // "read"
    QPushButton *Button252;        // " Change ID"
    QPushButton *Button155;        // "--> Database"
    QPushButton *Button157;        // "Next free No"
    QPushButton *Button248;        // "--> Create Test Protocol"

    // The production wizard "Fert_LF_3" with the runs over the reference resistors.
    TLfWizard *Wizard;
    // The test-protocol window with the sensor's documents; set where the
    // program is put together (null: none).
    LfProtocolWindowPeer *ProtocolWindow = nullptr;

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
    // The sensor speaks baud index 0..2 now: the three baud combos, the PC
    // port and the info page follow it.
    void ApplyBaudIndex(int index);
    void Button251Click();
    void Button92Click();
    void Button178Click();
    void Button124Click();
    void SpeedButton1Click();
    void TabSheet3Show();

    // ---- "Fert_Lf" (Production_lf.cpp) ----
    void Button120Click();
    void Button121Click();
    void Button125Click();
    void Button126Click();
    void Button140Click();
    void Button248Click();
    void Button250Click();
    void SpeedButton17Click();
    void TabSheet29Hide();
    // True for a range and mounting code 0..3; otherwise says so, ending with `nothingDone`.
    bool KnownRangeMounting(const QString &nothingDone) const;
    // The box of resistor bit 0..7 (R1..R8).
    QCheckBox *ResistorBox(int bit) const;
    // Unticks all eight boxes; sends nothing.
    void ClearResistorBoxes();
    // Switches exactly the resistors of `mask` (bits 0..7, R1..R8) as "Set"
    // does, the boxes showing them; the value sent is `mask` whatever a box
    // shows meanwhile.
    void SwitchResistorMask(uint8_t mask);
    // Register 208 := value, read timer off.
    void WriteRangeRegister(uint16_t value);
    // The live read of the runs (not the read timer's).
    void SendLiveRead();
    // Live answers decoded so far and the counts of the last one.
    quint64 LiveAnswers = 0;
    // While set, the shown text of each live conductivity value (the first
    // output assigned "Conductivity").
    std::function<void(const QString &)> LiveConductivity;
    float LiveCounts = 0;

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
    void ReceiveLf(uint8_t requestCode, const RxFrame &frame);

    // ---- settings file ----
    void SaveLfSettings(QIODevice &out);
    void LoadLfSettings(SettingsFileReader &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildProductionFields();
    void connectProductionFields();
    // Read timer off, production read button released, then a wait of `ms`.
    void StopReadingPrefix(int ms);
    // A press's StopReadingPrefix; false, with nothing stopped or waited, beside a run.
    bool pressStopsReading(int ms);
    // Sends the resistor switch of `mask`.
    // False when the frame did not go out.
    bool sendResistorSwitch(uint8_t mask);
    // Registers 224..226 of the sensor assignment in one block write.
    bool writeSensorAssignment(const uint16_t values[3]);
    // A0..A3 of coefficient set `set` from Edit113..Edit116, every text checked
    // before the first write; false (with a message) when one is no number.
    bool writeCoefficientEdits(int set);
    QWidget *m_previousPage = nullptr;
    void buildCalibrationPage();
    // The data page's buttons named after the quantity lists.
    void CaptionDataButtonsByQuantities();
    void writeBaudRate(QComboBox *source);
    void decodeConfigStep(int step, const uint8_t *rx);
    void decodeLive(const uint8_t *rx);
    void setUnitLabels();

    TMainForm *m_main;
};
