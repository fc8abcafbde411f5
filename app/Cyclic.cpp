// Cyclic reading of live values and the data page with its monitor windows.
#include "app/Main.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/localisation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProperty>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <optional>

namespace {
// A read toggle shows its glyph and its caption: "read" while idle, "Stop" while
// reading, in the chosen language; its accessible name is the caption.
void ShowReadCaption(QWidget *button)
{
    const QString caption = T(Tag(button) != 0 ? "IDS_53" : "IDS_69");
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        tool->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tool->setText(caption);
    }
    button->setAccessibleName(caption);
}

// The read toggles' two glyphs, each asked of the style once, when first
// shown: every asking looks it up in the icon theme again. They go with the
// application object.
const QIcon &ReadGlyph(bool running)
{
    struct Glyphs : QObject {
        using QObject::QObject;
        std::optional<QIcon> play, stop;
    };
    static QPointer<Glyphs> glyphs;
    if (!glyphs)
        glyphs = new Glyphs(QCoreApplication::instance());
    std::optional<QIcon> &glyph = running ? glyphs->stop : glyphs->play;
    if (!glyph)
        glyph = QApplication::style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay);
    return *glyph;
}
} // namespace

void TMainForm::SetReadButtonState(QWidget *button, bool running)
{
    if (!button)
        return;
    SetTag(button, running ? 1 : 0);
    if (auto *tool = qobject_cast<QToolButton *>(button))
        tool->setIcon(ReadGlyph(running));
    if (!button->property("readCaptionBound").toBool()) {
        button->setProperty("readCaptionBound", true);
        QObject::connect(&Localisation::instance(), &Localisation::languageChanged, button,
                         [button] { ShowReadCaption(button); });
    }
    ShowReadCaption(button);
}

void TMainForm::ReadTimerTimer()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (!row || row->live.requestCode == 0)
        return;
    LiveRequest live = row->live;
    if (row->device)
        live = row->device->CurrentLiveRequest(DeviceType).value_or(live);
    PrepareRead(CommandBlock, live.requestCode, 4, live.start, live.count);
    CmdTimerTimer();
}

void TMainForm::StopCyclicReading()
{
    ReadTimer->stop();
    ShowReadingState();
}

void TMainForm::ShowReadingState()
{
    // One reading state: whether ReadTimer runs. No toggle keeps a state of its own.
    const bool reading = ReadTimer->isActive();
    SetReadButtonState(SpeedButton2, reading);
    for (QWidget *button : ReadToggles)
        SetReadButtonState(button, reading);
    for (const CaptionedReadToggle &t : CaptionedReadToggles) {
        SetTag(t.button, reading ? 1 : 0);
        t.button->setText(TextOf(reading ? t.stopCaption : t.readCaption));
    }
}

namespace {

// Keeps the read toggles in step with ReadTimer, whoever starts or stops it.
class ReadingStateWatch : public QObject {
public:
    explicit ReadingStateWatch(TMainForm *main) : QObject(main)
    {
        m_notifier = main->ReadTimer->bindableActive().addNotifier([main] { main->ShowReadingState(); });
    }

private:
    QPropertyNotifier m_notifier;
};

} // namespace

void TMainForm::WatchReadingState()
{
    new ReadingStateWatch(this);
}

void TMainForm::SpeedButton2Click()
{
    if (Device *device = ConnectedDevice())
        device->ReadToggle(DeviceType);
}

namespace {
void openMonitor(TMainForm *main, TMonitorForm *form, int window)
{
    if (!form)
        return;
    QString title;
    if (const DeviceTypeRow *row = main->ConnectedRow()) {
        if (row->device)
            title = row->device->MonitorTitle(main->DeviceType, window);
        if (title.isEmpty())
            title = TextOf(row->monitorTitles[window]);
    }
    if (!title.isEmpty())
        form->SetTitle(title);
    // A window of the main window, kept above it and off its controls.
    if (form->parentWidget() != main)
        form->setParent(main, form->windowFlags());
    form->OpenBeside(main, main->PageControl1);
}
} // namespace

void TMainForm::Button12Click() { openMonitor(this, Form1, 0); }
void TMainForm::Button13Click() { openMonitor(this, Form2, 1); }
void TMainForm::Button14Click() { openMonitor(this, Form3, 2); }

void TMainForm::TabSheet5Show()
{
    if (Device *device = ConnectedDevice())
        device->DataButtonsShown(DeviceType);
}
