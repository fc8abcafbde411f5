// Device search, identification and the slave address.
#include "app/Main.h"

#include "app/Forms.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/identify.h"
#include "app/core/transport.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace {

// Names a configuration step in the status bar once it has had no answer for
// 2 s. The line itself waits on: the step is not sent again.
class ConfigReadWatch : public QObject {
public:
    // The watch reports a step only once it has waited this long; a new step or register restarts
    // the count.
    static constexpr int NoAnswerMs = 2000;

    // Owned by the main form as its Qt child; it is created once, on the first identification that
    // finds a known type, and from then on polls every 100 ms.
    explicit ConfigReadWatch(TMainForm *main) : QObject(main), m_main(main)
    {
        setObjectName("ConfigReadWatch");
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start();
    }

private:
    // The step whose answer is awaited (0: none) and its first register.
    std::pair<int, int> pendingStep() const
    {
        // A step counts from the moment its frame went out, not while it waits for the send timer.
        const DeviceTypeRow *row = m_main->DeviceTable.find(m_main->DeviceType);
        // Nothing is pending while the send timer still holds the frame, for a request that is not
        // a function-3 read, or for the type's live readings request.
        if (!row || m_main->CmdTimer->isActive() || CommandBlock.FunctionCode != 3
            || CommandBlock.RequestCode == row->live.requestCode)
            return {0, 0};
        // Only a request code in the type's own list counts as a configuration read; its step
        // number is the Tag on the type's options widget.
        const bool ownAnswer = std::find(row->requestCodes.begin(), row->requestCodes.end(),
                                         CommandBlock.RequestCode) != row->requestCodes.end();
        const QWidget *options = ownAnswer ? row->options : nullptr;
        const int step = options ? Tag(options) : 0;
        if (step <= 0)
            return {0, 0};
        // The register is rebuilt from the two address bytes, e.g. AddressHi 0x01 and AddressLo
        // 0x2C give 300.
        return {step, (CommandBlock.AddressHi << 8) | CommandBlock.AddressLo};
    }

    void check()
    {
        const std::pair<int, int> now = pendingStep();
        // A different step or register restarts the clock and allows a new message, so each
        // stalled step is named at most once.
        if (now != m_step) {
            m_step = now;
            m_shown = false;
            m_since.start();
            return;
        }
        // With m_shown set, the step stays silent until the pending pair changes.
        if (m_step.first == 0 || m_shown || m_since.elapsed() < NoAnswerMs)
            return;
        m_shown = true;
        ShowStatusText(m_main->statusBar(), [step = m_step] { return T("IDS_ConfigStepNoAnswer").arg(step.first).arg(step.second); });
    }

    TMainForm *m_main;
    QTimer m_timer;
    QElapsedTimer m_since;
    std::pair<int, int> m_step{0, 0};
    bool m_shown = false;
};

} // namespace

void TMainForm::Button5Click()
{
    // Cyclic reading is stopped first so its requests do not mix with the probes.
    if (ApdComPort1->isOpen())
        StopCyclicReading();

    for (DeviceTypeRow &row : DeviceTable.rows())
        if (row.clearMarksOnSearch && row.device)
            row.device->ClearChangeMarks(row.code);

    // A previous search may have left the interval at 250 ms; each search starts slow again.
    IDSearchTimer->setInterval(500);
    for (Device *device : Devices)
        device->SearchStarted();
    Configuration1->menuAction()->setVisible(false);

    if (DatabaseWriter)
        DatabaseWriter->SearchStarted();

    // The fitting point table keeps one empty row.
    ResetFittingPage();

    // With the port closed, Button5's Tag is set to 1 and Button3Click takes over; no search is
    // started here.
    if (!ApdComPort1->isOpen()) {
        SetTag(Button5, 1);
        Button3Click();
    } else if (Tag(IDSearchTimer) != 0) {
        Button5->setText(T("IDS_55"));
        IDSearchTimer->stop();
        IdSearchStopped = 1;
        SetTag(IDSearchTimer, 0);
        ProgressBar1->setValue(ProgressBar1->minimum());
    } else {
        Button5->setText(T("IDS_53"));
        RemoveDeviceNodes();
        IDSearchTimer->start();
        IdSearchStopped = 0;
        // Tag 1 makes the first probe go to address 1.
        SetTag(IDSearchTimer, 1);
    }

    if (ProtocolWindow)
        ProtocolWindow->DisableCertificateButtons();
}

void TMainForm::IDSearchTimerTimer()
{
    if (IdSearchStopped != 0)
        return;
    // The timer's Tag holds the address probed on this tick; it grows by one per tick.
    const int a = Tag(IDSearchTimer);
    CommandBlock.RequestCode = RequestIdSearch;
    CommandBlock.ExpectedLength = 7;
    ProgressBar1->setValue(a);

    // A Modbus read of one register at address 2 from slave `a`; the answer is 7 bytes: address,
    // function, byte count, two data bytes and the CRC.
    const uint8_t probe[6] = {uint8_t(a), 3, 0, 2, 0, 1};
    std::copy(probe, probe + 6, TxFrame);
    // The CRC goes low byte first into bytes 6 and 7.
    const uint16_t crc = CrcModbus(6, TxFrame);
    TxFrame[6] = crc & 0xFF;
    TxFrame[7] = crc >> 8;
    FlushPortBuffers();

    auto endSearch = [this] {
        Button5->setText(T("IDS_55"));
        IdSearchStopped = 1;
        SetTag(IDSearchTimer, 0);
        ProgressBar1->setValue(ProgressBar1->minimum());
        IDSearchTimer->stop();
    };

    if (!ApdComPort1->isOpen()) {
        endSearch();
        Dialogs::message(T("IDS_56"));
        return;
    }
    ApdComPort1->write(TxFrame, 8);

    // E.g. the tick that probes address 9 moves the interval to 250 ms, so addresses 1 to 9 go out
    // every 500 ms and later ones every 250 ms.
    SetTag(IDSearchTimer, a + 1);
    // Setting the interval restarts the timer; set on every tick, every tick came late.
    if (a + 1 > 9 && IDSearchTimer->interval() != 250)
        IDSearchTimer->setInterval(250);
    // Address 230 is the last probed; the next tick would be 231, so the search ends with its
    // message.
    if (a + 1 > 230) {
        endSearch();
        Dialogs::message(T("IDS_58"));
    }
}

void TMainForm::ReceiveGeneral(uint8_t requestCode, const RxFrame &frame)
{
    // An answer to a probe ends the search; the first byte of the answer is the address of the
    // device that replied.
    if (requestCode == RequestIdSearch) {
        IdSearchStopped = 1;
        IDSearchTimer->stop();
        SetTag(IDSearchTimer, 0);
        ProgressBar1->setValue(1);
        Button5->setText(T("IDS_55"));

        CurrentSlaveId = frame[0];
        ShowStatusText(statusBar(), [id = CurrentSlaveId] { return T("IDS_49") + QString::number(id) + T("IDS_52"); });
        ComboBox1->setCurrentText(QString::number(CurrentSlaveId));

        // Identification is only sent if the operator agrees; otherwise the search just stops at
        // the found address.
        if (!Dialogs::question(T("IDS_61"), QString(), this))
            return;
        // Registers 0 to 6 of this answer are read below: type, firmware, serial number, address,
        // baud rate code and the two date registers.
        PrepareRead(CommandBlock, RequestIdentify, 3, 0, 7);
        CommandBlock.SlaveId = CurrentSlaveId;
        CommandBlock.SlaveId2 = CurrentSlaveId;
        // The request goes out on the send timer's tick, not here.
        CmdTimer->start();
        return;
    }

    // A read-back refreshes only the serial number and the production date.
    if (requestCode == RequestIdentityReadBack) {
        const uint8_t *rx = frame.data();
        Edit3->setText(
            QString::number(ShownSerialNumber(ShownSerialOffset(DeviceTable, DeviceType), RxRegister(rx, 2))));
        Edit6->setText(ProductionDateText(RxRegister(rx, 5), RxRegister(rx, 6)));
        CommandBlock.RequestCode = RequestNone;
        return;
    }
    if (requestCode != RequestIdentify) {
        CommandBlock.RequestCode = RequestNone;
        return;
    }

    // The voltage-input module keeps its own code, so it gets its own pages.
    const uint8_t *rx = frame.data();
    DeviceType = RxRegister(rx, 0);
    FirmwareVersion = RxRegister(rx, 1);
    ShowFirmwareText(FirmwareVersion);
    Edit3->setText(QString::number(ShownSerialNumber(ShownSerialOffset(DeviceTable, DeviceType), RxRegister(rx, 2))));
    // Only the low byte of register 3 is shown as the address.
    Edit4->setText(QString::number(RxRegister(rx, 3) & 0xFF));
    // Codes 1 and 2 are shown as their baud rates; 0 and any other code show fixed texts.
    switch (RxRegister(rx, 4) & 0xFF) {
    case 0: Edit5->setText(T("IDS_63")); break;
    case 1: Edit5->setText("19200"); break;
    case 2: Edit5->setText("57600"); break;
    default: Edit5->setText(T("IDS_64")); break;
    }
    Edit6->setText(ProductionDateText(RxRegister(rx, 5), RxRegister(rx, 6)));

    // Adjustments of pages that depend on type and firmware.
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (row) {
        const DeviceTypeRow::FirmwareVariant &v = row->firmwareVariant;
        // The suffix applies when FirmwareVersion lies in [from, to], both ends included: with
        // from 5 and to 7, version 6 gets it. Edit2 was just rewritten by ShowFirmwareText, so it
        // is appended once.
        if (!v.suffix.isEmpty() && FirmwareVersion >= v.from && FirmwareVersion <= v.to)
            Edit2->setText(Edit2->text() + v.suffix);
        if (row->device)
            row->device->Identified(DeviceType, FirmwareVersion);
    }

    AddDeviceNodes(DeviceType);
    ShowPage(TabSheet2);

    if (!row) {
        CommandBlock.RequestCode = RequestNone;
        return;
    }
    // Every configuration read starts at its first step, also after one that stalled.
    SetTag(row->options, 0);
    if (!ConfigWatch)
        ConfigWatch = new ConfigReadWatch(this);
    // When the device has no configuration read to start, the request code is cleared so no answer
    // is awaited.
    if (!row->device || !row->device->ReadConfigStep(DeviceType))
        CommandBlock.RequestCode = RequestNone;   // nothing to read: no answer is pending
    if (row->configurationMenu) {
        ShowSettingsFileMenu(this, *row);
        Configuration1->menuAction()->setVisible(true);
    }
}

void TMainForm::ShowFirmwareText(int version)
{
    Edit2->setText(FirmwareText(version));
}

void TMainForm::Button2Click()
{
    if (RefusedByRun())
        return;
    const QString answer = Dialogs::inputBox(T("IDS_65"), T("IDS_66"), QString::number(CurrentSlaveId), this);
    // Text that is no integer becomes 999, which fails the range check below.
    const long long id = ParseInteger(answer).value_or(999);
    // Accepted addresses are 1 to 230, the same range the search probes.
    if (id <= 0 || id > 230) {
        Dialogs::message(T("IDS_67"));
        return;
    }
    if (id == CurrentSlaveId)
        return;
    ChangeSlaveId(uint8_t(id));
}

bool TMainForm::ChangeSlaveId(uint8_t id)
{
    // The write is addressed to the old CurrentSlaveId, where the device still answers.
    PrepareSingleWrite(CommandBlock, 6, 3, uint16_t(id));
    CommandBlock.SlaveId = CurrentSlaveId;
    // The program follows only a write that went out: the device is still at its address.
    if (!CmdTimerTimer())
        return false;
    ComboBox1->setCurrentText(QString::number(id));
    CurrentSlaveId = uint8_t(id);
    CommandBlock.SlaveId = CurrentSlaveId;
    CommandBlock.SlaveId2 = CurrentSlaveId;
    // Edit4 is only updated when an identification has already filled it.
    if (!Edit4->text().isEmpty())
        Edit4->setText(QString::number(id));
    statusBar()->showMessage("Modbus ID changed to " + QString::number(id));
    return true;
}

void TMainForm::Button4Click()
{
    if (!Dialogs::question(T("IDS_120"), QString(), this))
        return;
    PrepareSingleWrite(CommandBlock, 6, 3, 1);
    // Slave address 0 is the Modbus broadcast, so every device on the line takes the new address
    // 1.
    CommandBlock.SlaveId = 0;
    if (!CmdTimerTimer()) {
        // The broadcast address is not left for the next request.
        CommandBlock.SlaveId = CurrentSlaveId;
        return;
    }
    CurrentSlaveId = 1;
    CommandBlock.SlaveId = 1;
    CommandBlock.SlaveId2 = 1;
    if (!Edit4->text().isEmpty())
        Edit4->setText("1");
    ComboBox1->setCurrentText("1");
    statusBar()->showMessage("Modbus ID changed to 1");
}
