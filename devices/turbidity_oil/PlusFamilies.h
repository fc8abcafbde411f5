// What the second-generation oil-in-water and turbidity pages share: the
// configuration read of their common layout, the live block, the wiper state
// indicators, and the production page's reading state and writes. Each page
// names its controls as data and calls these.
#pragma once

#include "app/Device.h"
#include "app/PageFamilies.h"
#include "devices/turbidity_oil/core/plus_values.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class TMainForm;
class TWiperPage;
struct quenor_oil2;

// ---- edits ----
// Digits only, as the device's whole numbers are typed.
QLineEdit *DigitsOnly(QLineEdit *edit);
// A number with sign, decimals and exponent ("-1.5", "2,5", "1.5E+00").
QLineEdit *SignedNumber(QLineEdit *edit);

// ---- write members ----
RegisterSetting PlusIntegerSetting(QLineEdit *edit, int min, int max, uint8_t function, uint16_t reg,
                                   const char *status);
RegisterSetting PlusComboSetting(QComboBox *combo, int max, uint8_t function, uint16_t reg, const char *status);
// 1 when `radio` is checked, else 0.
RegisterSetting PlusRadioSetting(QAbstractButton *radio, uint8_t function, uint16_t reg, const char *status);
RegisterSetting PlusFnuFactor(QLineEdit *edit);
RegisterSetting PlusAverage(QLineEdit *edit);
// The offset of the production page (0..4095, function 0x60).
RegisterSetting PlusOffset(QLineEdit *edit);

// ---- wiper state indicators of a measuring page ----
struct PlusIndicators {
    QFrame *shape[WiperIndicatorCount] = {};
    QLabel *label[WiperIndicatorCount] = {};
};
QFrame *IndicatorShape(const char *name);
void ShowWiperStatus(const PlusIndicators &indicators, uint16_t status);
// The measuring page shown: "Raw value < 0" hidden, the wiper's three only for the wiper variant.
void PlusMeasuringPageShown(const PlusIndicators &indicators, bool wiperVariant);

// ---- configuration read ----
struct PlusConfigPage {
    PlusType type = PlusType::Oil;
    uint8_t requestCode = 0;
    QWidget *counter = nullptr;          // the option page; its Tag counts the steps
    quenor_oil2 *record = nullptr;
    QComboBox *configuration = nullptr;
    QRadioButton *on = nullptr;
    QRadioButton *off = nullptr;
    QLineEdit *fnuFactor = nullptr;
    QLineEdit *average = nullptr;
    QLineEdit *operatingPoint = nullptr;
    TWiperPage *wiper = nullptr;
    std::function<void(int step, const uint8_t *rx)> ownStep;   // steps 6 and 7
    std::function<void()> clearMarks;
};
// ReadConfigStep<Dev>: the next step's read, sent on the send timer's tick.
void PlusReadConfigStep(TMainForm *main, const PlusConfigPage &page);
// A read from its first step, also after one that stalled.
void PlusReread(TMainForm *main, const PlusConfigPage &page);
// One answer of the configuration read.
void PlusDecodeConfigStep(TMainForm *main, const PlusConfigPage &page, const uint8_t *rx);

// ---- live block ----
struct PlusLive {
    // Edits of 0x0101, 0x0104, 0x0107, 0x010A, 0x010D, 0x0110, 0x0112, 0x0114; nullptr: not evaluated.
    QLineEdit *edit[8] = {};
    int liveValues = 2;           // how many of them (from the first) go to LiveValues
    bool capture = false;         // raw value 1 to the fitting table
    bool temperatureChart = false;   // LiveValues[4] to monitor window 3
};
void PlusDecodeLive(TMainForm *main, const PlusLive &live, const PlusIndicators &indicators, const uint8_t *rx);
// Receive<Dev>: a configuration step, the live block (`liveCode`), or for any other code no answer awaited.
void PlusReceive(TMainForm *main, const PlusConfigPage &page, const PlusLive &live, const PlusIndicators &indicators,
                 uint8_t liveCode, uint8_t requestCode, const RxFrame &frame);

// ---- production page ----
// Its read/stop button with the fixed captions "read" and "stop".
void PlusProductionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle);
// Shown: its read button tells whether reading runs, as the offset buttons rely on it.
void PlusProductionPageShown(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton);
// A production write followed by a re-read. Once the value is accepted cyclic
// reading is stopped (the buttons show it), so the re-read gets the answers it
// asks for; a refused value leaves reading as it was.
WriteOutcome PlusWriteThenReread(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton,
                                 RegisterSetting setting, const std::function<void()> &reread);
WriteOutcome PlusWriteThenReread(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton,
                                 FloatSetting setting, const std::function<void()> &reread);

// ---- the page class ----
// The shape both second-generation page classes share: the shell's calls go
// to the families above with the page's own controls, which the page names
// through configPage(), indicators() and live().
class TPlusPages : public QObject, public Device {
public:
    bool ReadConfigStep(int) override;
    bool Receive(int, uint8_t requestCode, const RxFrame &frame) override;
    // The shared "Wiper" page only for the wiper variant.
    bool PageAvailable(int type, const QWidget *page) const override;
    // The measuring page's "read".
    void ReadToggle(int) override;
    QStringList ReadButtons() const override;
    // The production page's "read" / "stop".
    std::vector<CaptionedReadButton> CaptionedReadButtons() const override;
    // "Start": the production page's offset back to 0.
    void SearchStarted() override;

protected:
    TPlusPages(TMainForm *main, TWiperPage *wiper, PlusType type, quenor_oil2 *record, uint8_t liveCode);

    virtual PlusConfigPage configPage() = 0;
    virtual PlusIndicators indicators() const = 0;
    virtual PlusLive live() const = 0;
    virtual QToolButton *readButton() const = 0;
    virtual QPushButton *productionReadButton() const = 0;
    virtual QLineEdit *offsetEdit() const = 0;

    bool wiperVariant() const;
    // The measuring page shown.
    void measuringPageShown() const;
    // A production write followed by a re-read of the configuration; a
    // refused value leaves reading as it was.
    bool writeThenReread(const RegisterSetting &setting);
    bool writeThenReread(const FloatSetting &setting);

    TMainForm *m_main;
    TWiperPage *m_wiper;

private:
    PlusType m_type;
    quenor_oil2 *m_record;
    uint8_t m_liveCode;
};
