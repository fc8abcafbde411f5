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
    ReadPauseScope(TMainForm *main, ReadPause pause, QAbstractButton *pressed, const QString &readButton)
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
            if (Tag(main->findChild<QObject *>(readButton)) == 1) {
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
        if (m_pause == ReadPause::Plain || (m_pause == ReadPause::WhileReading && !m_stopped))
            return;
        BusyWait(waitMs);
    }
    ~ReadPauseScope()
    {
        if (m_pause == ReadPause::Paused) {
            if (m_pressed)
                m_pressed->setEnabled(true);
            m_main->ReadTimer->start();
        } else if (m_stopped) {
            m_main->ReadTimer->start();
        }
    }

private:
    TMainForm *m_main;
    ReadPause m_pause;
    QPointer<QAbstractButton> m_pressed;
    bool m_stopped = false;
};

std::optional<QString> checkedCaption(TMainForm *main, const QStringList &radios)
{
    for (const QString &name : radios)
        if (auto *r = main->findChild<QAbstractButton *>(name); r && r->isChecked())
            return r->text();
    return std::nullopt;
}

} // namespace

bool TemporaryOffsetClick(TMainForm *main, const TemporaryOffset &m, QAbstractButton *pressed, int direction)
{
    auto *field = main->findChild<QLineEdit *>(m.field);
    if (!field)
        return false;
    ReadPauseScope pause(main, m.pause, pressed, m.readButton);
    const int step = OffsetStepOf(checkedCaption(main, m.stepRadios));
    const std::optional<double> current = ParseNumber(field->text());
    if (!current) {
        Dialogs::message(NotANumberMessage(field->text()), QString(), main);
        return false;
    }
    const double x = TemporaryOffsetValue(*current, step, direction);
    field->setText(FloatToStr(x));
    PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, QjOilRegister::TemporaryOffset, float(x));
    main->CmdTimerTimer();
    main->statusBar()->showMessage(TextOf(m.status));
    pause.written(500);
    return true;
}

void PotentiometerClick(TMainForm *main, const Potentiometer &m, QAbstractButton *pressed, int steps)
{
    ReadPauseScope pause(main, m.pause, pressed, QString());
    uint16_t reg = m.reg;
    if (!m.referenceRadio.isEmpty() && main->FirmwareVersion >= m.referenceFromFirmware)
        if (auto *r = main->findChild<QAbstractButton *>(m.referenceRadio); r && r->isChecked())
            reg = m.referenceReg;
    PrepareSingleWrite(CommandBlock, 6, reg, PotiCommand(steps));
    main->CmdTimerTimer();
    main->statusBar()->showMessage(PotiStatus(steps));
    pause.written(steps == -1 ? 500 : 1000);
}

WriteOutcome WriteThenReread(TMainForm *main, const std::function<WriteOutcome()> &write,
                             const std::function<void()> &reread)
{
    const WriteOutcome outcome = write();
    if (outcome != WriteOutcome::Sent)
        return outcome;
    BusyWait(250);
    main->statusBar()->showMessage(T("IDS_116"));
    reread();
    return outcome;
}
