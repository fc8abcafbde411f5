// The page class of a module: options page (terminations, unit, register
// settings, coefficient polynomials, temporary values, "write changes"),
// measuring page and calibration page as its row of ModuleRowTable() has them.
// Controls keep the names of the row as objectName; handlers are found by the
// names the row gives.
#pragma once

#include "app/Device.h"
#include "devices/modules/ModuleRows.h"

#include <QObject>
#include <array>
#include <vector>

class QButtonGroup;
class QComboBox;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class FittingWorkbench;
class TMainForm;

// Start values of the write-changes run (its first tick runs the step after it).
namespace ModuleWriteStart {
constexpr int PreCoefficients = 20;    // A10, A11 of channel 1
constexpr int PreCoefficients2 = 26;   // A10, A11 of channel 2
} // namespace ModuleWriteStart

class TModulePage : public QObject, public Device {
    Q_OBJECT
public:
    TModulePage(TMainForm *main, const ModuleRow &facts);

    const ModuleRow &Row() const { return m_row; }

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepModule(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearModuleChangeMarks(); }
    void ReadToggle(int) override;
    void SaveSettings(int, QIODevice &out) override { SaveModuleSettings(out); }
    void LoadSettings(int, SettingsFileReader &in) override { LoadModuleSettings(in); }
    void SearchStarted() override;
    QStringList ReadButtons() const override;
    QString MonitorTitle(int type, int window) const override;
    int CalibratedChannel(int type) const override;

    // ---- controls (null where the module has none) ----
    QWidget *OptionsPage;
    QWidget *MeasuringPage = nullptr;
    QWidget *CalibrationPage = nullptr;
    // Per switch of the row: "on", "off", "write"; the first is the termination.
    std::vector<std::array<QAbstractButton *, 3>> Switches;
    QRadioButton *TerminationOn = nullptr;
    QRadioButton *TerminationOff = nullptr;
    QPushButton *TerminationWrite = nullptr;
    std::vector<QWidget *> SettingControls;   // per setting: combo or edit
    std::vector<QWidget *> SettingMarks;      // per setting: the control or panel that carries its change mark
    std::vector<QPushButton *> SettingWrites;
    std::vector<std::vector<QLineEdit *>> CoefficientEdits;   // per group A0..
    std::vector<std::vector<QPushButton *>> CoefficientButtons;
    std::vector<QLineEdit *> TemporaryEdits;
    std::vector<QPushButton *> TemporaryButtons;
    QPushButton *WriteChanges = nullptr;
    std::vector<QLineEdit *> LiveEdits;
    QToolButton *ReadButton = nullptr;
    // Unit register.
    QLabel *UnitLabel = nullptr;            // Tag: the unit as last read or written
    QWidget *UnitPanel = nullptr;
    QWidget *UnitExtraPanel = nullptr;
    QRadioButton *UnitFirst = nullptr;
    QRadioButton *UnitSecond = nullptr;
    QPushButton *UnitWrite = nullptr;
    QLabel *ValueUnitLabel = nullptr;
    // One-point calibration page (null without one).
    QLineEdit *RawEdit = nullptr;
    QLineEdit *CalibrationTemperatureEdit = nullptr;
    QLabel *ReferenceLabel = nullptr;
    QLineEdit *ReferenceEdit = nullptr;
    QToolButton *CalibrationReadButton = nullptr;
    QPushButton *CalibrationButton = nullptr;
    // Channel choice of the two-channel modules (null without one).
    QLabel *ChannelLabel = nullptr;
    QPushButton *Calibrate1 = nullptr;
    QPushButton *Calibrate2 = nullptr;

    // ---- handlers; false when the text was no number ----
    bool WriteTermination() { return WriteSwitch(0); }
    bool WriteSwitch(int index);
    bool WriteSetting(int index);
    bool WriteCoefficient(int group, int index);
    bool WriteTemporary(int index);
    bool WriteUnit();
    // The one-point calibration: computes A0, asks, then the coefficient sequencer writes A0..A5.
    void OnePointCalibration();
    // "Calibrate Input 1/2": the channel under calibration, then the fitting page.
    void CalibrateChannel(int channel);
    void WriteChangesClick();
    void ClearModuleChangeMarks();
    // The temperature presets: fills the temperature polynomial and marks it.
    void FillTemperatureCoefficients(const std::array<double, 6> &values);

    // ---- decoder (Receive_module.cpp) ----
    void ReadConfigStepModule();
    void ReceiveModule(uint8_t requestCode, const RxFrame &frame);

    // ---- settings file ----
    void SaveModuleSettings(QIODevice &out);
    void LoadModuleSettings(SettingsFileReader &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildCalibrationPage();
    void buildUnit(class QGridLayout *grid);
    void buildSettings(class QGridLayout *grid);
    // Captions and fields that follow the unit (0: the first radio's).
    void showUnit(bool first);
    // The unit group shows only while its choice shows its item.
    bool unitGroupShown() const;
    void updateUnitGroup();
    // The configuration read from its first step, after a write that the module answers with changes.
    void reRead();
    void decodeConfigStep(int step, const uint8_t *rx);
    void decodeUnit(const uint8_t *rx, uint16_t start);
    void decodeSetting(size_t index, uint16_t value);
    QString coefficientText(double value) const;
    void decodeLive(const uint8_t *rx);
    std::vector<QWidget *> markedControls() const;

    TMainForm *m_main;
    const ModuleRow &m_row;
    QObject *m_channelTag = nullptr;   // the label whose Tag holds the channel under calibration
    FittingWorkbench *m_fitting;       // where "Calibrate Input 1/2" leads; keeps the O2 one-point's A0, A1
    QButtonGroup *m_unitGroup = nullptr;
    // Resolved when the page is built: the choice the unit group follows, and
    // per live value the further edit showing it (null: none).
    QComboBox *m_unitChoice = nullptr;
    std::vector<QLineEdit *> m_liveMirrors;
};
