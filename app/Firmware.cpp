// The "Firmware" page: boot command, terminal for the boot menu, YMODEM transfer.
#include "app/Main.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/protocolstatus.h"
#include "platform/seriallink.h"
#include "platform/terminal.h"
#include "platform/ymodem.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the firmware page: a terminal and a YMODEM sender both work on ApdComPort1's port, six
// buttons drive them, and the page can be reached only after Ctrl+U reveals the hidden Tools menu.
void TMainForm::buildFirmwarePage()
{
    TabSheet28 = new QWidget;
    auto *layout = new QVBoxLayout(TabSheet28);
    AdTerminal1 = new TerminalWidget;
    AdTerminal1->setObjectName("AdTerminal1");
    // The terminal shares the port with the Modbus traffic; ApdComPort1TriggerAvail returns at
    // once while this page is shown, so incoming bytes are left to the terminal.
    AdTerminal1->setDevice(ApdComPort1->port());

    auto *buttons = new QGridLayout;
    // Creates the button, names it, registers its English and German caption under that name and
    // puts it at the given grid cell.
    auto button = [&](QPushButton *&b, const char *name, const char *en, const char *de, int row, int col) {
        b = new QPushButton(en);
        b->setObjectName(name);
        Caption(b, name, en, de);
        buttons->addWidget(b, row, col);
    };
    button(Button101, "Button101", "Start Update...", "Update starten...", 0, 0);
    button(Button99, "Button99", "Select Firmware...", "Firmware wählen...", 0, 1);
    button(Button100, "Button100", "Clear", "Löschen", 0, 2);
    button(Button_x1, "Button_x1", "Download (1)", "Download (1)", 1, 0);
    button(Button_x3, "Button_x3", "Execute (3)", "Ausführen (3)", 1, 1);
    button(Button_xa, "Button_xa", "(a - Abort)", "(a - Abbruch)", 1, 2);
    // Only the empty fourth column stretches, so the three button columns keep their natural
    // width.
    buttons->setColumnStretch(3, 1);
    layout->addLayout(buttons);
    layout->addWidget(AdTerminal1, 1);

    connect(Button101, &QPushButton::clicked, this, [this] { Button101Click(); });
    connect(Button99, &QPushButton::clicked, this, [this] { Button99Click(); });
    connect(Button100, &QPushButton::clicked, this, [this] { Button100Click(); });
    connect(Button_x1, &QPushButton::clicked, this, [this] { Button_x1Click(); });
    connect(Button_x3, &QPushButton::clicked, this, [this] { Button_x3Click(); });
    connect(Button_xa, &QPushButton::clicked, this, [this] { Button_xaClick(); });

    ApdProtocol1 = new YmodemSender(ApdComPort1->port(), this);
    ApdProtocol1->setObjectName("ApdProtocol1");
    // Tag 0 means no transfer is running; Button99Click sets 1 and ApdProtocol1ProtocolFinish sets
    // it back to 0.
    SetTag(ApdProtocol1, 0);
    ApdProtocol1->setHistoryFile(QDir(QCoreApplication::applicationDirPath()).filePath("APRO.HIS"));
    connect(ApdProtocol1, &YmodemSender::finished, this, [this] { ApdProtocol1ProtocolFinish(); });
    ApdProtocolStatus1 = new ProtocolStatus(this);
    ApdProtocolStatus1->setObjectName("ApdProtocolStatus1");
    ApdProtocolStatus1->setSender(ApdProtocol1);

    // The page is reached through the "Tools" menu, which Ctrl+U reveals.
    Tools1 = menuBar()->addMenu("Tools");
    Tools1->setObjectName("Tools1");
    Caption(Tools1->menuAction(), "Tools1", "Tools", "Werkzeuge");
    Tools1->menuAction()->setVisible(false);
    FirmwareUpdate1 = Tools1->addAction("Firmware Update");
    FirmwareUpdate1->setObjectName("FirmwareUpdate1");
    Caption(FirmwareUpdate1, "FirmwareUpdate1", "Firmware Update", "Firmware Update");
    connect(FirmwareUpdate1, &QAction::triggered, this, [this] { FirmwareUpdate1Click(); });
    Action1 = new QAction(this);
    Action1->setObjectName("Action1");
    Action1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    // As an application shortcut, Ctrl+U works from any window of the program, not just the main
    // one.
    Action1->setShortcutContext(Qt::ApplicationShortcut);
    addAction(Action1);
    connect(Action1, &QAction::triggered, this, [this] { Action1Execute(); });

    AddPage(TabSheet28, "TabSheet28", "Firmware");
}

// Runs from PageControl1's currentChanged when this page becomes current, and prepares the line
// for the boot menu.
void TMainForm::TabSheet28Show()
{
    StopCyclicReading();
    // With no request pending, bytes that arrive later are not taken as the answer to the last
    // Modbus request.
    CommandBlock.RequestCode = RequestNone;
    // Drops leftover Modbus answers so they do not appear on the freshly cleared terminal.
    FlushPortBuffers();
    AdTerminal1->setActive(true);
    AdTerminal1->clearScreen();
}

bool TMainForm::FirmwarePageShown() const
{
    return PageControl1->currentWidget() == TabSheet28;
}

// Runs when the page is left; the terminal stops taking the port before the Modbus link gets it
// back.
void TMainForm::TabSheet28Hide()
{
    AdTerminal1->setActive(false);
    ComboBox14Change();   // reopens the port at the PC baud rate
}

void TMainForm::EnterBootLoader()
{
    // Prepares a single-write request in CommandBlock and sends it at once through CmdTimerTimer
    // instead of waiting for CmdTimer. Focus then goes to the terminal so keys typed for the boot
    // menu reach the device.
    PrepareSingleWrite(CommandBlock, 6, 249, 0);
    CmdTimerTimer();
    ShowStatusKey(statusBar(), "IDS_12");
    AdTerminal1->setFocus();
}

void TMainForm::Button101Click() { EnterBootLoader(); }

void TMainForm::Button99Click()
{
    const QString file = Dialogs::openFile(QString(), StartDirectory, QString::fromUtf8("Fírmware (*.bin)|*.bin"), this);
    // An empty name means the dialog was cancelled; nothing changes.
    if (file.isEmpty())
        return;
    SetTag(ApdProtocol1, 1);
    // The terminal is paused while the sender uses the port, and ApdProtocol1ProtocolFinish
    // resumes it.
    AdTerminal1->setPaused(true);
    if (!ApdProtocol1->start(file)) {
        // Nothing was sent: say why and leave the page usable.
        statusBar()->showMessage(ApdProtocol1->status());
        // The finish handler is called here to put the tag and the terminal back, since no
        // transfer was started.
        ApdProtocol1ProtocolFinish();
        return;
    }
    AdTerminal1->setFocus();
}

void TMainForm::Button100Click() { AdTerminal1->clearScreen(); }

// Sends one key to the boot menu as if typed in the terminal, so it goes through the terminal's
// own key handling. While a run holds the line, RefusedByRun shows the refusal and nothing is
// sent.
void TMainForm::sendBootKey(char key)
{
    // The terminal writes to the line directly.
    if (RefusedByRun())
        return;
    AdTerminal1->setFocus();
    // Key code 0 with the character as text: the terminal is fed only the text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
    QApplication::sendEvent(AdTerminal1, &press);
}

void TMainForm::Button_x1Click() { sendBootKey('1'); }
void TMainForm::Button_x3Click() { sendBootKey('3'); }
void TMainForm::Button_xaClick() { sendBootKey('a'); }

// Ends a transfer, whether it finished or never started. An empty status leaves the current status
// line as it is.
void TMainForm::ApdProtocol1ProtocolFinish()
{
    SetTag(ApdProtocol1, 0);
    AdTerminal1->setPaused(false);
    if (!ApdProtocol1->status().isEmpty())
        statusBar()->showMessage(ApdProtocol1->status());
}

// Only reveals the Tools menu; no code here hides it again.
void TMainForm::Action1Execute() { Tools1->menuAction()->setVisible(true); }

// Making the page current fires currentChanged, which runs TabSheet28Show.
void TMainForm::FirmwareUpdate1Click() { ShowPage(TabSheet28); }
