// Cyclic reading of live values and the data page with its monitor windows.
#include "app/Main.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/localisation.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {
// Read buttons that StopCyclicReading releases; those of the production pages stay.
const char *const ReadButtons[] = {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4",
                                   "SpeedButton5", "SpeedButton6", "SpeedButton7", "SpeedButton8",
                                   "SpeedButton9", "SpeedButton18", "SpeedButton19", "SpeedButton31",
                                   "SpeedButton32", "SpeedButton33", "SpeedButton35"};
} // namespace

void TMainForm::SetReadButtonState(QWidget *button, bool running)
{
    if (!button)
        return;
    SetTag(button, running ? 1 : 0);
    if (auto *tool = qobject_cast<QToolButton *>(button))
        tool->setIcon(QApplication::style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void TMainForm::ReadTimerTimer()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (!row || row->live.requestCode == 0)
        return;
    LiveRequest live = row->live;
    if (DeviceType == DeviceLf && FirmwareVersion < 202 && Tag(findChild<QWidget *>("SpeedButton17")) == 1)
        live = {RequestLfRaw, 0x0125, 2};
    PrepareRead(CommandBlock, live.requestCode, 4, live.start, live.count);
    CmdTimerTimer();
}

void TMainForm::StopCyclicReading()
{
    ReadTimer->stop();
    ResetReadButtons();
}

void TMainForm::ResetReadButtons()
{
    for (const char *name : ReadButtons)
        SetReadButtonState(findChild<QWidget *>(name), false);
}

void TMainForm::SpeedButton2Click()
{
    if (const DeviceTypeRow *row = DeviceTable.find(DeviceType))
        if (row->readToggle)
            row->readToggle();
}

namespace {
void openMonitor(TMainForm *main, TMonitorForm *form, int window)
{
    if (!form)
        return;
    QString title;
    auto text = [main](const char *name) {
        if (auto *combo = main->findChild<QComboBox *>(name))
            return combo->currentText();
        if (auto *label = main->findChild<QLabel *>(name))
            return label->text();
        return QString();
    };
    if (main->DeviceType == DeviceLf) {
        // The quantities assigned to the sensor's outputs, with their units.
        const char *combos[3] = {"ComboBox2", "ComboBox3", "ComboBox4"};
        const char *units[3] = {"Label21", "Label22", "Label23"};
        title = text(combos[window]) + " [" + text(units[window]) + "]";
    } else if (main->DeviceType == DeviceO2 && window == 0) {
        title = T("IDS_70") + text("Label74") + "]";
    } else if (const DeviceTypeRow *row = main->DeviceTable.find(main->DeviceType)) {
        title = row->monitorTitle ? row->monitorTitle(window) : TextOf(row->monitorTitles[window]);
    }
    if (!title.isEmpty())
        form->SetTitle(title);
    form->show();
}
} // namespace

void TMainForm::Button12Click() { openMonitor(this, Form1, 0); }
void TMainForm::Button13Click() { openMonitor(this, Form2, 1); }
void TMainForm::Button14Click() { openMonitor(this, Form3, 2); }

void TMainForm::TabSheet5Show()
{
    if (DeviceType == DeviceLf)
        CaptionDataButtonsByQuantities();
}

void TMainForm::CaptionDataButtonsByQuantities()
{
    const char *combos[3] = {"ComboBox2", "ComboBox3", "ComboBox4"};
    QPushButton *buttons[3] = {Button12, Button13, Button14};
    for (int i = 0; i < 3; ++i)
        if (auto *combo = findChild<QComboBox *>(combos[i]))
            buttons[i]->setText(combo->currentText());
}
