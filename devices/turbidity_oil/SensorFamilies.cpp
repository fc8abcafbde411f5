/*
 * Implements the production-page handler families: temporary offset "+"/"-", digital-potentiometer
 * steps, coefficient settings and a write followed by a configuration re-read. Each click builds a
 * ReadPauseScope first. It stops the cyclic ReadTimer according to the member's ReadPause, and its
 * destructor undoes that on every return path. A handler then prepares a command in CommandBlock
 * and calls main->CmdTimerTimer(). A false result means nothing went out, so the handler calls
 * notSent(); otherwise it shows a status and calls written() with its closing wait.
 * ResolveControls turns a member's control names into pointers once, after its page is built.
 */
#include "devices/turbidity_oil/SensorFamilies.h"

#include "app/Main.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "devices/turbidity_oil/core/sensor_values.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>

namespace {

// What a pause variant did before the write, so that it undoes exactly that.
class ReadPauseScope {
public:
    // Paused disables the pressed button, stops the timer and waits 100 ms. WhileReading stops the
    // timer and waits 500 ms only when the read button's tag is 1, and records that in m_stopped.
    // Plain does nothing.
    ReadPauseScope(TMainForm *main, ReadPause pause, QAbstractButton *pressed, const QObject *readButton)
        : m_main(main), m_pause(pause), m_pressed(pressed)
    {
        switch (pause) {
        case ReadPause::Paused:
            if (m_pressed)
                m_pressed->setEnabled(false);
            main->ReadTimer->stop();
            BusyWait(100);
            break;
        case ReadPause::WhileReading:
            if (Tag(readButton) == 1) {
                m_stopped = true;
                main->ReadTimer->stop();
                BusyWait(500);
            }
            break;
        case ReadPause::Plain:
            break;
        }
    }
    // After a write: the variant's closing wait, then reading goes on.
    void written(int waitMs)
    {
        // The closing wait runs only when something was stopped. Plain never stopped anything, and
        // WhileReading did nothing if the read was not running, so both return at once.
        if (m_pause == ReadPause::Plain || (m_pause == ReadPause::WhileReading && !m_stopped))
            return;
        BusyWait(waitMs);
    }
    // A write that did not go out: reading stays off, or every tick would
    // report the closed port again.
    void notSent() { m_restart = false; }
    // Runs on every exit, including the not-a-number return, where m_restart is still true and
    // reading restarts. The button is re-enabled even after notSent().
    ~ReadPauseScope()
    {
        if (m_pause == ReadPause::Paused && m_pressed)
            m_pressed->setEnabled(true);
        if (m_restart && (m_pause == ReadPause::Paused || m_stopped))
            m_main->ReadTimer->start();
    }

private:
    TMainForm *m_main;
    ReadPause m_pause;
    // A QPointer becomes null if the button is destroyed meanwhile, so the destructor's check
    // skips it.
    QPointer<QAbstractButton> m_pressed;
    bool m_stopped = false;
    bool m_restart = true;
};

// Text of the first checked radio. With none checked it returns nullopt, which OffsetStepOf turns
// into a step of 1.
std::optional<QString> checkedCaption(const std::vector<QAbstractButton *> &radios)
{
    for (const QAbstractButton *r : radios)
        if (r->isChecked())
            return r->text();
    return std::nullopt;
}

} // namespace

// readButton is resolved only for WhileReading and stays null otherwise; ReadPauseScope reads it
// only in that case.
TemporaryOffsetControls ResolveControls(const QObject *root, const TemporaryOffset &m)
{
    TemporaryOffsetControls c;
    c.field = RequireControl<QLineEdit>(root, m.field);
    for (const QString &name : m.stepRadios)
        c.stepRadios.push_back(RequireControl<QAbstractButton>(root, name));
    c.pause = m.pause;
    if (m.pause == ReadPause::WhileReading)
        c.readButton = RequireControl<QObject>(root, m.readButton);
    c.status = m.status;
    return c;
}

// An empty referenceRadio name leaves the pointer null, which PotentiometerClick takes as no
// reference channel.
PotentiometerControls ResolveControls(const QObject *root, const Potentiometer &m)
{
    PotentiometerControls c{m};
    if (!m.referenceRadio.isEmpty())
        c.referenceRadio = RequireControl<QAbstractButton>(root, m.referenceRadio);
    return c;
}

// Example: the field holds "100", radio "10" is checked and direction is -1, so 90 is shown and
// written. With "5" and direction -1 the result is clamped to 0. It returns true even when nothing
// was sent; false means only that the field held no number.
bool TemporaryOffsetClick(TMainForm *main, const TemporaryOffsetControls &m, QAbstractButton *pressed, int direction)
{
    QLineEdit *field = m.field;
    ReadPauseScope pause(main, m.pause, pressed, m.readButton);
    const int step = OffsetStepOf(checkedCaption(m.stepRadios));
    const std::optional<double> current = ParseNumber(field->text());
    if (!current) {
        Dialogs::message(NotANumberMessage(field->text()), QString(), main);
        return false;
    }
    const double x = TemporaryOffsetValue(*current, step, direction);
    const QString before = field->text();
    // The field shows the new value before the send so that it matches the write, and it is put
    // back if the send fails.
    field->setText(FloatToStr(x));
    // Function 16 with the float at the TemporaryOffset register.
    PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, QjOilRegister::TemporaryOffset, float(x));
    if (!main->CmdTimerTimer()) {
        // Not sent: the field keeps what the device has.
        field->setText(before);
        pause.notSent();
        return true;
    }
    ShowStatusText(main->statusBar(), [key = m.status] { return TextOf(key); });
    pause.written(500);
    return true;
}

void PotentiometerClick(TMainForm *main, const PotentiometerControls &c, QAbstractButton *pressed, int steps)
{
    const Potentiometer &m = c.member;
    ReadPauseScope pause(main, m.pause, pressed, nullptr);
    uint16_t reg = m.reg;
    // The reference register is used only when the radio exists, the firmware is at least
    // referenceFromFirmware and the radio is checked; otherwise m.reg is used.
    if (c.referenceRadio && main->FirmwareVersion >= m.referenceFromFirmware && c.referenceRadio->isChecked())
        reg = m.referenceReg;
    // Function 6, a single register. For example, +10 gives the command 138.
    PrepareSingleWrite(CommandBlock, 6, reg, PotiCommand(steps));
    if (!main->CmdTimerTimer()) {
        pause.notSent();
        return;
    }
    main->statusBar()->showMessage(PotiStatus(steps));
    // A -1 step waits 500 ms and every other step waits 1000 ms before reading resumes.
    pause.written(steps == -1 ? 500 : 1000);
}

FloatSetting CoefficientSetting(QLineEdit *edit, int k, uint8_t function, uint16_t firstRegister)
{
    // Example: k = 2 with firstRegister 20 gives register 24 and status key "IDS_8".
    return {edit, function, uint16_t(firstRegister + 2 * k), QString("IDS_%1").arg(6 + k), {}};
}

WriteOutcome WriteThenReread(TMainForm *main, const std::function<WriteOutcome()> &write,
                             const std::function<void()> &reread)
{
    // Only a Sent outcome goes on to the re-read. Any other outcome comes back unchanged.
    const WriteOutcome outcome = write();
    if (outcome != WriteOutcome::Sent)
        return outcome;
    // Waits 250 ms after the write before the status and the re-read. The write's own outcome is
    // returned, not anything from reread.
    BusyWait(250);
    ShowStatusKey(main->statusBar(), "IDS_116");
    reread();
    return outcome;
}
