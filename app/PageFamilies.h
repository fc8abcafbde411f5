// The handler families every device page is built from: "write" buttons that
// send one setting at once, change marks, "write changes", the read toggle,
// page-show handlers and the settings-file line conventions. A device page
// describes its members as data and calls these.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QIODevice;
class QObject;
struct QMetaObject;
class QLineEdit;
class QWidget;
class FittingWorkbench;
class TMainForm;
struct DeviceTypeRow;

// ---- controls by name ----
// The control `name` under `root`, of the kind `kind`. A name that finds no such
// control is a fault of the program: std::logic_error naming it, so that it shows
// when the device is built or registers instead of doing nothing later.
QObject *RequireControl(const QObject *root, const QString &name, const QMetaObject &kind);
template <class W>
W *RequireControl(const QObject *root, const QString &name)
{
    return static_cast<W *>(RequireControl(root, name, W::staticMetaObject));
}
// The fitting workbench with its page, for the pages that lead to it: it is
// built before them, or this throws std::logic_error.
FittingWorkbench &RequireFittingPage(const TMainForm *main);

// ---- change marks: red font (or red panel behind a combo) and Tag 1 ----
void MarkEdit(QWidget *edit);
// The clicked radio of a pair is marked; its partner's font goes back, its Tag stays.
void MarkRadio(QWidget *clicked, QWidget *partner);
void MarkPanel(QWidget *panel);
void ClearMark(QWidget *control);
// Shows the red mark (font or panel); the Tag says whether the run writes it.
bool ShowsMark(const QWidget *control);
// Clear<Dev>ChangeMarks: every control back to unmarked.
void ClearChangeMarks(const std::vector<QWidget *> &controls);
// True when one of the controls has Tag 1 (a radio pair counts when either has).
bool AnyMarked(const std::vector<QWidget *> &controls);
// Sets an edit's text so that its change handler runs, also when the text is
// already the same (filling a page marks what it fills).
void FillEdit(QLineEdit *edit, const QString &text);

// ---- "write" buttons ----
// A float setting written as one single in two registers (function 16 or 0x60).
struct FloatSetting {
    QLineEdit *edit = nullptr;
    uint8_t function = 16;
    uint16_t reg = 0;
    QString status;                  // key ("IDS_19") or fixed text
    std::optional<float> upperLimit; // larger values are sent as the limit and shown so
    std::function<void()> beforeSend = nullptr; // runs once the value was accepted, before its frame goes out
};

// How a 16-bit register setting gets its value.
struct ValueRule {
    enum Kind {
        RadioOnOff,    // 1 when the "on" radio (`source`) is checked, else 0
        RadioChoice,   // the value of the checked radio of `radios`; none checked: nothing sent
        ComboIndex,    // the combo's item index within min..max (plus `indexBase`), else nothing sent
        Integer,       // whole number within min..max; outside: nothing sent or clamped
        Scaled,        // trunc((v + offset) * factor) for low <= v <= high (or < high)
    };
    Kind kind = RadioOnOff;
    std::vector<QAbstractButton *> radios;
    std::vector<uint16_t> radioValues;
    long long min = 0, max = 0;
    bool clamp = false;
    // Integer: above max sent as max, below min refused with a message.
    bool capAbove = false;
    // ComboIndex: the value sent for item 0.
    int indexBase = 0;
    float offset = 0, factor = 1;
    double low = 0, high = 0;
    bool highIncluded = true;
    bool rounded = false;   // Scaled: to the nearest whole number instead of truncated
};

struct RegisterSetting {
    QWidget *source = nullptr;       // the edit, combo or "on" radio the rule reads
    ValueRule rule;
    uint8_t function = 6;            // 6 or 0x60
    uint16_t reg = 0;
    QString status;                  // empty: the status bar is left as it is
    bool toConnectedSlave = false;   // the frame goes to CurrentSlaveId, not to the last address used
    std::function<void()> beforeSend = nullptr; // runs once the value was accepted, before its frame goes out
};

enum class WriteOutcome {
    Sent,
    Refused,      // outside the accepted range: nothing sent, status unchanged
    NotANumber,   // the message was shown, nothing sent
    NotSent,      // accepted, but no frame went out (refused beside a run, port closed)
};

// The setting's controls are resolved when the page is built. A control missing
// or not of the kind its rule reads is a fault of the program: std::logic_error
// naming it, nothing sent.
WriteOutcome WriteFloatSetting(TMainForm *main, const FloatSetting &member);
WriteOutcome WriteRegisterSetting(TMainForm *main, const RegisterSetting &member);
// A handler's result for the write-changes run: false only when the text was no number.
inline bool Completed(WriteOutcome o) { return o != WriteOutcome::NotANumber; }

// ---- serial number and production date ----
// Written where identification reads them; the identification registers are
// read back afterwards and the "Info" page shows what the device holds.
// The field's number as shown to register 2; false (with a message, nothing
// sent) when it is no serial number of the connected type, or when no frame went out.
bool WriteSerialNumber(TMainForm *main, const QLineEdit *field);
// Today's date to registers 5 and 6.
// False when a frame did not go out (nothing more is sent).
bool WriteProductionDate(TMainForm *main);

// ---- write-changes run ----
// Start values of the run (the first tick runs the step after it).
namespace WriteChangesStart {
constexpr int All = 0;
} // namespace WriteChangesStart
// Cyclic reading off, the run from `startValue`.
void StartWriteChanges(TMainForm *main, int startValue);
// A new run starts without marks kept from an earlier one.
void ForgetKeptMarks();
// A "write changes" button: asks first, then starts the run.
void WriteChangesButton(TMainForm *main, int startValue);

// ---- reading ----
// A measuring page's "read" button: stops cyclic reading when it runs, else
// starts it; every read toggle shows the one state.
void ReadToggle(TMainForm *main, QWidget *pageButton);
// A production page's read/stop button, which drives its page's toggle.
void ProductionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle);
// Leaving a production page stops its reading.
void ProductionPageHidden(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton);

// ---- settings-file lines (8-bit text, CR LF) ----
void WriteSettingsLine(QIODevice &out, const QString &text);
// The value of `key` found anywhere in the line: the rest of the line from the
// column after the key and one blank, counted from the line's start.
std::optional<QString> SettingsValue(const QString &line, const QString &key);

// A page's OnShow and OnHide: run when the page becomes or stops being the active one.
void WatchPage(TMainForm *main, QWidget *page, std::function<void()> shown, std::function<void()> hidden);

// Page-show handlers, the "Module" menu and the write-changes timer.
void InstallPageFamilies(TMainForm *main);
// The "Module" menu's items from the registered rows, in their places; a place
// or name given twice, or an item without name or text, throws std::logic_error naming it.
void FillModuleMenu(TMainForm *main);

// Set-up of the shared parts of the main window (log controls on the data
// page, "Load"/"Save" in the "Configuration" menu).
void CreateMeasurementLog(TMainForm *main);
void CreateSettingsFileMenu(TMainForm *main);
// "Load" and "Save" offered for the identified type as its row says.
void ShowSettingsFileMenu(TMainForm *main, const DeviceTypeRow &row);
