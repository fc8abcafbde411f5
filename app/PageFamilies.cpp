/*
 * Implements the handler families the device pages share. Controls are looked up by name and kind,
 * and a miss throws std::logic_error. Change marks pair a red palette with Tag 1. Write buttons
 * parse a field, apply the setting's rule, fill the shared CommandBlock and send it through
 * main->CmdTimerTimer(). Serial number and production date go out as single writes to
 * CurrentSlaveId, followed by one identity read request. The write-changes run starts by storing
 * its start value in KonfigTimer's Tag, reading is toggled through main->ReadTimer, and page
 * watchers compare the previous and current tab of PageControl1 so each show or hide handler runs
 * once per switch.
 */
#include "app/PageFamilies.h"

#include "app/Main.h"
#include "app/Tags.h"
#include "app/core/identify.h"
#include "app/core/transport.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QIODevice>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

// ---------------------------------------------------------------- controls by name

QObject *RequireControl(const QObject *root, const QString &name, const QMetaObject &kind)
{
    // A null root finds nothing and so throws like a missing name.
    QObject *found = root ? root->findChild<QObject *>(name) : nullptr;
    if (!found)
        throw std::logic_error(QString("no control \"%1\"").arg(name).toStdString());
    // inherits() accepts subclasses, so asking for QAbstractButton also accepts a QRadioButton.
    if (!found->metaObject()->inherits(&kind))
        throw std::logic_error(QString("\"%1\" is a %2, not a %3")
                                   .arg(name, found->metaObject()->className(), kind.className())
                                   .toStdString());
    return found;
}

FittingWorkbench &RequireFittingPage(const TMainForm *main)
{
    // Both the workbench and its Page() must exist. The base FittingWorkbench::Page() returns
    // nullptr, so a workbench that does not override it counts as missing.
    if (!main->FittingPage || !main->FittingPage->Page())
        throw std::logic_error("no fitting page \"TabSheet6\": it is built before the pages that lead to it");
    return *main->FittingPage;
}

// ---------------------------------------------------------------- change marks

namespace {

// All three text roles are set so the red shows whichever role the widget paints its text with.
void setFontColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

void showStatus(TMainForm *main, const QString &keyOrText)
{
    ShowStatusText(main->statusBar(), [keyOrText] { return TextOf(keyOrText); });
}

} // namespace

// The red font is what the operator sees; Tag 1 is what AnyMarked reads.
void MarkEdit(QWidget *edit)
{
    if (!edit)
        return;
    setFontColour(edit, Qt::red);
    SetTag(edit, 1);
}

// Only the clicked radio gets Tag 1. The partner's palette is reset but its Tag is left, so
// clicking A and then B leaves both with Tag 1 while only B is red.
void MarkRadio(QWidget *clicked, QWidget *partner)
{
    if (clicked) {
        setFontColour(clicked, Qt::red);
        SetTag(clicked, 1);
    }
    if (partner)
        partner->setPalette(QPalette());
}

// A panel is marked by its background rather than its font.
void MarkPanel(QWidget *panel)
{
    if (!panel)
        return;
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::red);
    panel->setPalette(p);
    // Without autoFillBackground the Window colour is not painted; ShowsMark also requires it, so
    // a red Window role alone does not count as a mark.
    panel->setAutoFillBackground(true);
    SetTag(panel, 1);
}

void ClearMark(QWidget *w)
{
    if (!w)
        return;
    // A default QPalette drops every colour any Mark function set; autoFillBackground is left as
    // it was.
    w->setPalette(QPalette());
    SetTag(w, 0);
}

bool ShowsMark(const QWidget *w)
{
    if (!w)
        return false;
    const QPalette &p = w->palette();
    const QColor red(Qt::red);
    // Only colours are read, not the Tag, so a partner radio reset by MarkRadio shows no mark yet
    // can still count in AnyMarked.
    return p.color(QPalette::Text) == red || p.color(QPalette::WindowText) == red
        || (w->autoFillBackground() && p.color(QPalette::Window) == red);
}

void ClearChangeMarks(const std::vector<QWidget *> &controls)
{
    for (QWidget *w : controls)
        ClearMark(w);
}

bool AnyMarked(const std::vector<QWidget *> &controls)
{
    // Reads Tags, not colours; a control counts only when its Tag is exactly 1.
    return std::any_of(controls.begin(), controls.end(), [](const QWidget *w) { return Tag(w) == 1; });
}

void FillEdit(QLineEdit *edit, const QString &text)
{
    if (!edit)
        return;
    // QLineEdit::setText emits textChanged only when the text differs, so an equal text emits the
    // signal by hand; either way the change handler runs once.
    if (edit->text() == text)
        Q_EMIT edit->textChanged(text);
    else
        edit->setText(text);
}

// ---------------------------------------------------------------- write buttons

namespace {
// The control a rule reads, of the kind it reads.
template <class W>
W *settingControl(QWidget *control)
{
    // A null control and one qobject_cast cannot convert to W both throw before anything is parsed
    // or sent, so a miswired page fails at its first press.
    if (!control)
        throw std::logic_error(QString("a setting without its %1").arg(W::staticMetaObject.className()).toStdString());
    auto *w = qobject_cast<W *>(control);
    if (!w)
        throw std::logic_error(
            QString("\"%1\" is a %2, not a %3")
                .arg(control->objectName(), control->metaObject()->className(), W::staticMetaObject.className())
                .toStdString());
    return w;
}

// A typed value; a text that is no number is reported and gives none, so a
// typo never sends a default in place of what the operator meant.
template <typename T>
std::optional<T> Typed(TMainForm *main, const QLineEdit *edit, std::optional<T> typed)
{
    // The message quotes the field's text as typed; the empty optional passes on so the caller
    // returns NotANumber.
    if (!typed)
        Dialogs::message(NotANumberMessage(edit->text()), QString(), main);
    return typed;
}
} // namespace

WriteOutcome WriteFloatSetting(TMainForm *main, const FloatSetting &m)
{
    auto *edit = settingControl<QLineEdit>(m.edit);
    std::optional<float> value = Typed(main, edit, ParseSingle(edit->text()));
    if (!value)
        return WriteOutcome::NotANumber;
    // Only an upper bound is applied: with upperLimit 100 and text 150 the value becomes 100 and
    // the field is rewritten to show 100. No lower bound is checked.
    if (m.upperLimit && *value > *m.upperLimit) {
        value = m.upperLimit;
        edit->setText(QString::number(double(*value)));
    }
    // beforeSend runs only after parsing and capping succeeded, before CommandBlock is filled.
    if (m.beforeSend)
        m.beforeSend();
    PrepareFloatWrite(CommandBlock, m.function, CurrentSlaveId, m.reg, *value);
    // false means no frame went out; the status bar is then left unchanged.
    if (!main->CmdTimerTimer())
        return WriteOutcome::NotSent;
    showStatus(main, m.status);
    return WriteOutcome::Sent;
}

WriteOutcome WriteRegisterSetting(TMainForm *main, const RegisterSetting &m)
{
    const ValueRule &r = m.rule;
    // Each case below either sets value or returns before anything is sent.
    uint16_t value = 0;
    switch (r.kind) {
    case ValueRule::RadioOnOff: {
        value = settingControl<QAbstractButton>(m.source)->isChecked() ? 1 : 0;
        break;
    }
    case ValueRule::RadioChoice: {
        bool found = false;
        // The loop stops at the shorter of radios and radioValues, so a radio without a value is
        // never read.
        for (size_t i = 0; i < r.radios.size() && i < r.radioValues.size(); ++i) {
            // Every radio is checked for presence, also those after the checked one.
            if (settingControl<QAbstractButton>(r.radios[i])->isChecked() && !found) {
                // The first checked radio wins: radioValues {0, 2, 5} with the second radio
                // checked sends 2.
                value = r.radioValues[i];
                found = true;
            }
        }
        if (!found)
            return WriteOutcome::Refused;
        break;
    }
    case ValueRule::ComboIndex: {
        const int index = settingControl<QComboBox>(m.source)->currentIndex();
        // min and max bound the index before indexBase is added; with min 0, max 2 and indexBase
        // 1, item 2 sends 3, and index -1 (no item) is refused.
        if (index < r.min || index > r.max)
            return WriteOutcome::Refused;
        value = uint16_t(index + r.indexBase);
        break;
    }
    case ValueRule::Integer: {
        auto *edit = settingControl<QLineEdit>(m.source);
        std::optional<long long> v = Typed(main, edit, ParseInteger(edit->text()));
        if (!v)
            return WriteOutcome::NotANumber;
        // With capAbove a value below min is refused with its own message. NotANumber is returned
        // so Completed reports the handler as not done.
        if (r.capAbove && *v < r.min) {
            Dialogs::message(QString("'%1' is below %2: nothing written.").arg(edit->text().trimmed()).arg(r.min),
                             QString(), main);
            return WriteOutcome::NotANumber;
        }
        // Out of range: capAbove sends max, no clamp refuses, clamp pulls into range. With min 1,
        // max 10 and clamp, 15 sends 10 and 0 sends 1.
        if (*v < r.min || *v > r.max) {
            if (r.capAbove)
                v = r.max;
            else if (!r.clamp)
                return WriteOutcome::Refused;
            else
                v = std::clamp(*v, r.min, r.max);
        }
        value = uint16_t(*v);
        break;
    }
    case ValueRule::Scaled: {
        auto *edit = settingControl<QLineEdit>(m.source);
        std::optional<float> v = Typed(main, edit, ParseSingle(edit->text()));
        if (!v)
            return WriteOutcome::NotANumber;
        const double x = *v;
        // low is always allowed. high is allowed only when highIncluded, so with low 0 and high
        // 100 an input of 100 is refused when highIncluded is false.
        if (x < r.low || (r.highIncluded ? x > r.high : x >= r.high))
            return WriteOutcome::Refused;
        value = ScaledRegisterValue(*v, r.offset, r.factor, r.rounded);
        break;
    }
    }
    if (m.beforeSend)
        m.beforeSend();
    // PrepareSingleWrite takes no slave id. Without toConnectedSlave the frame keeps the SlaveId
    // CommandBlock already held.
    PrepareSingleWrite(CommandBlock, m.function, m.reg, value);
    if (m.toConnectedSlave)
        CommandBlock.SlaveId = CurrentSlaveId;
    if (!main->CmdTimerTimer())
        return WriteOutcome::NotSent;
    if (!m.status.isEmpty())
        showStatus(main, m.status);
    return WriteOutcome::Sent;
}

// ---------------------------------------------------------------- serial number and date

namespace {

bool writeIdentityRegister(TMainForm *main, uint16_t reg, uint16_t value)
{
    // Function 6, one register, always addressed to the connected slave.
    PrepareSingleWrite(CommandBlock, 6, reg, value);
    CommandBlock.SlaveId = CurrentSlaveId;
    if (!main->CmdTimerTimer())
        return false;
    // One request at a time: its answer comes before the next is sent.
    BusyWait(250);
    return true;
}

void readBackIdentity(TMainForm *main)
{
    // The send result is ignored: the writes already went out and the caller gets true either way.
    PrepareRead(CommandBlock, RequestIdentityReadBack, 3, 0, 7);
    CommandBlock.SlaveId = CurrentSlaveId;
    main->CmdTimerTimer();
}

} // namespace

bool WriteSerialNumber(TMainForm *main, const QLineEdit *field)
{
    const std::optional<long long> shown = ParseInteger(field->text());
    // The offset depends on the identified type; SerialRegisterValue rejects a shown number that
    // does not fit it, and a text that is no integer never reaches it.
    const long offset = ShownSerialOffset(main->DeviceTable, main->DeviceType);
    const std::optional<uint16_t> value = shown ? SerialRegisterValue(offset, *shown) : std::nullopt;
    if (!value) {
        Dialogs::message("'" + field->text().trimmed() + "' is no serial number of this device: nothing written.",
                         QString(), main);
        return false;
    }
    // Register 2 takes the converted value, not the number as typed.
    if (!writeIdentityRegister(main, 2, *value))
        return false;
    showStatus(main, "Write serial number");
    readBackIdentity(main);
    return true;
}

bool WriteProductionDate(TMainForm *main)
{
    const QDate today = QDate::currentDate();
    // The date is taken once, so both registers hold the same day. Register 5 gets day and month
    // packed by DayMonthRegister, register 6 the full year, and || skips register 6 when register
    // 5 failed.
    if (!writeIdentityRegister(main, 5, DayMonthRegister(today.day(), today.month()))
        || !writeIdentityRegister(main, 6, uint16_t(today.year())))
        return false;
    showStatus(main, "Write production date");
    readBackIdentity(main);
    return true;
}

// ---------------------------------------------------------------- write changes

void StartWriteChanges(TMainForm *main, int startValue)
{
    // Reading stops and kept marks are forgotten before the start value goes into KonfigTimer's
    // Tag, which must be set before the timer starts.
    main->ReadTimer->stop();
    ForgetKeptMarks();
    SetTag(main->KonfigTimer, startValue);
    main->KonfigTimer->start();
}

void WriteChangesButton(TMainForm *main, int startValue)
{
    // A declined question leaves everything as it was, reading included.
    if (!Dialogs::question(T("IDS_146"), QString(), main))
        return;
    StartWriteChanges(main, startValue);
    showStatus(main, "IDS_87");
}

// ---------------------------------------------------------------- reading

void ReadToggle(TMainForm *main, QWidget *pageButton)
{
    Q_UNUSED(pageButton);
    // The one reading state decides, not the pressed button's own.
    if (main->ReadTimer->isActive())
        main->ReadTimer->stop();
    else
        main->ReadTimer->start();
    // Every read toggle's look is refreshed from the one timer state.
    main->ShowReadingState();
}

void ProductionReadButton(TMainForm *main, QAbstractButton *button, const std::function<void()> &pageToggle)
{
    // A page's own toggle replaces ReadToggle; either way the button's Tag and caption then follow
    // the timer's real state, even if the toggle did not flip it.
    if (pageToggle)
        pageToggle();
    else
        ReadToggle(main, nullptr);
    const bool reading = main->ReadTimer->isActive();
    SetTag(button, reading ? 1 : 0);
    button->setText(T(reading ? "IDS_53" : "IDS_69"));
    // A device's own read buttons take their own captions.
    main->ShowReadingState();
}

void ProductionPageHidden(TMainForm *main, QWidget *pageToggle, QAbstractButton *productionButton)
{
    Q_UNUSED(pageToggle);
    // The button is reset to its idle caption and Tag 0 before reading stops, so it matches the
    // stopped timer.
    if (productionButton) {
        productionButton->setText(T("IDS_69"));
        SetTag(productionButton, 0);
    }
    main->StopCyclicReading();
}

// ---------------------------------------------------------------- settings-file lines

void WriteSettingsLine(QIODevice &out, const QString &text)
{
    // toLatin1 turns characters outside Latin-1 into '?'.
    out.write(text.toLatin1() + "\r\n");
}

std::optional<QString> SettingsValue(const QString &line, const QString &key)
{
    if (!line.contains(key))
        return std::nullopt;
    // With key "Baud", "Baud 9600" gives "9600". The cut counts from the line's start even when
    // the key is found further on.
    return line.mid(key.size() + 1);
}

// ---------------------------------------------------------------- page show, module menu

void WatchPage(TMainForm *main, QWidget *page, std::function<void()> shown, std::function<void()> hidden)
{
    // The current page is kept in a cell the lambda shares, and page is the connection's context,
    // so the connection ends when the page is destroyed.
    auto previous = std::make_shared<QWidget *>(main->PageControl1->currentWidget());
    QObject::connect(main->PageControl1, &QTabWidget::currentChanged, page,
                     [main, page, previous, shown = std::move(shown), hidden = std::move(hidden)] {
                         QWidget *now = main->PageControl1->currentWidget();
                         // The exchange both returns the old page and stores the new one: a switch
                         // from A to B calls A's hidden, then B's shown, each once.
                         QWidget *before = std::exchange(*previous, now);
                         if (before == page && now != page && hidden)
                             hidden();
                         if (now == page && before != page && shown)
                             shown();
                     });
}

void InstallPageFamilies(TMainForm *main)
{
    // KonfigTimer's ticks drive the run that StartWriteChanges starts.
    QObject::connect(main->KonfigTimer, &QTimer::timeout, main, &TMainForm::KonfigTimerTimer);

    QObject::connect(main->PageControl1, &QTabWidget::currentChanged, main, [main] {
        const QWidget *page = main->PageControl1->currentWidget();
        if (!page)
            return;
        // Production pages stop the reading (and the read buttons show it, or their
        // next press would stop what no longer runs); a calibration page moves on to the fitting page.
        for (const DeviceTypeRow &row : main->DeviceTable.rows()) {
            if (std::find(row.stoppingRead.begin(), row.stoppingRead.end(), page) != row.stoppingRead.end())
                main->StopCyclicReading();
            // No row stops the loop, so a page listed in several rows can stop reading or restart
            // TabTimer more than once. Tag 6 is set before the timer starts.
            if (std::find(row.openingFitting.begin(), row.openingFitting.end(), page) != row.openingFitting.end()) {
                SetTag(main->TabTimer, 6);
                main->TabTimer->start();
            }
        }
    });

    // A hidden menu whose items do nothing; kept for its names. The devices
    // give its items when they have registered (FillModuleMenu).
    main->Module1 = main->menuBar()->addMenu("Module");
    // The object name lets the menu be found by name; hiding its action keeps it out of the menu
    // bar.
    main->Module1->setObjectName("Module1");
    main->Module1->menuAction()->setVisible(false);
}

void FillModuleMenu(TMainForm *main)
{
    // Rows whose place is zero get no item.
    std::vector<const DeviceTypeRow *> rows;
    for (const DeviceTypeRow &row : main->DeviceTable.rows())
        if (row.moduleMenuItem.place)
            rows.push_back(&row);
    // stable_sort keeps registration order among equal places, which the check below then rejects.
    std::stable_sort(rows.begin(), rows.end(),
                     [](auto *a, auto *b) { return a->moduleMenuItem.place < b->moduleMenuItem.place; });
    for (size_t i = 0; i < rows.size(); ++i) {
        const DeviceTypeRow::MenuItem &item = rows[i]->moduleMenuItem;
        auto fail = [&](const QString &what) {
            throw std::logic_error(QString("device type %1 (%2): \"Module\" menu item \"%3\" %4")
                                       .arg(rows[i]->code)
                                       .arg(rows[i]->name, item.name, what)
                                       .toStdString());
        };
        if (item.name.isEmpty() || item.text.isEmpty())
            fail("has no name or no text");
        // Each item is compared with every earlier one, so the message names the earlier row's
        // code.
        for (size_t j = 0; j < i; ++j) {
            if (rows[j]->moduleMenuItem.place == item.place)
                fail(QString("takes place %1 of type %2").arg(item.place).arg(rows[j]->code));
            if (rows[j]->moduleMenuItem.name == item.name)
                fail(QString("is named by type %1 too").arg(rows[j]->code));
        }
    }
    // All checks run before clear(), so a throw leaves the menu as it was.
    main->Module1->clear();
    for (const DeviceTypeRow *row : rows)
        main->Module1->addAction(row->moduleMenuItem.text)->setObjectName(row->moduleMenuItem.name);
}
