// The page class of an analysis module: options page (termination, two
// coefficient polynomials, "write changes"), measuring page and calibration
// page, built from the module's row of ModuleSpecs(). Controls keep the names
// of the row as objectName; handlers are found by the names the row gives.
#pragma once

#include "app/Device.h"
#include "devices/modules/ModuleSpec.h"

#include <QObject>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;

// Start values of the write-changes run (its first tick runs the step after it).
namespace ModuleWriteStart {
constexpr int PreCoefficients = 20;    // A10, A11 of channel 1
constexpr int PreCoefficients2 = 26;   // A10, A11 of channel 2
} // namespace ModuleWriteStart

class TModulePage : public QObject, public Device {
    Q_OBJECT
public:
    TModulePage(TMainForm *main, const ModuleSpec &spec);

    const ModuleSpec &Spec() const { return m_spec; }

    // ---- the device as the shell sees it ----
    std::vector<DeviceTypeRow> Rows() const override;
    std::vector<std::pair<QString, PageWriteHandler>> Handlers() override;
    bool ReadConfigStep(int) override { ReadConfigStepModule(); return true; }
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    void ClearChangeMarks(int) override { ClearModuleChangeMarks(); }
    void ReadToggle(int) override;
    void SaveSettings(int, QIODevice &out) override { SaveModuleSettings(out); }
    void LoadSettings(int, QIODevice &in) override { LoadModuleSettings(in); }
    void SearchStarted() override;
    QStringList ReadButtons() const override;
    QString MonitorTitle(int type, int window) const override;
    int CalibratedChannel(int type) const override;

    // ---- controls ----
    QWidget *OptionsPage;
    QWidget *MeasuringPage;
    QWidget *CalibrationPage;
    QRadioButton *TerminationOn;
    QRadioButton *TerminationOff;
    QPushButton *TerminationWrite;
    std::vector<std::array<QLineEdit *, 6>> CoefficientEdits;   // per group A0..A5
    std::vector<std::array<QPushButton *, 6>> CoefficientButtons;
    QPushButton *WriteChanges;
    std::vector<QLineEdit *> LiveEdits;
    QToolButton *ReadButton;
    // Unit register (null without one).
    QLabel *UnitLabel = nullptr;            // Tag: the unit as last read or written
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
    bool WriteTermination();
    bool WriteCoefficient(int group, int index);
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
    void LoadModuleSettings(QIODevice &in);

private:
    void buildOptionsPage();
    void buildMeasuringPage();
    void buildCalibrationPage();
    void buildUnit(class QGridLayout *grid);
    // Captions and fields that follow the unit (0: the first radio's).
    void showUnit(bool first);
    void decodeConfigStep(int step, const uint8_t *rx);
    void decodeLive(const uint8_t *rx);
    QStringList markedControls() const;

    TMainForm *m_main;
    const ModuleSpec &m_spec;
};
