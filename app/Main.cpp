#include "app/Main.h"

#include "app/PageFamilies.h"
#include "app/RunLock.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/core/run_folder.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"
#include "platform/ymodem.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>

namespace {
// Pages are shown only by code: the keyboard's page switching is switched off.
class PageControl : public QTabWidget {
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->modifiers() & Qt::ControlModifier)
            && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp
                || event->key() == Qt::Key_PageDown)) {
            event->ignore();
            return;
        }
        QTabWidget::keyPressEvent(event);
    }
};

// A disabled tree is drawn grey as a whole: no node keeps its own colour (the
// red of the selected node, the black a node keeps once it was selected) and
// none is drawn hovered.
class TreeNodeLook : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Enabled)
            return;
        const QWidget *view = option->widget;
        const QBrush grey = (view ? view->palette() : option->palette).brush(QPalette::Disabled, QPalette::Text);
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText, QPalette::WindowText})
            option->palette.setBrush(role, grey);
        option->state &= ~QStyle::State_MouseOver;
    }
};

// The status line holds the program's running state: the empty status tips of
// menus and their items, sent as the mouse or keyboard passes over them, would
// erase it. Nothing of ours carries a status tip.
class KeepStatusText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StatusTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The command block as the last request that went out left it: the answer
// that is awaited is still that request's.
TCommandBlock g_sentBlock = [] {
    TCommandBlock idle;
    idle.RequestCode = RequestNone;
    return idle;
}();

void keepSentBlock()
{
    g_sentBlock = CommandBlock;
    g_sentBlock.ByteCount = 0;
    if (g_sentBlock.SlaveId == 0)
        g_sentBlock.SlaveId = 1;
}

// A request that a run holding the line did not send: nothing goes out, the
// run's pending request stays as it was, and the sequence that asked for it
// ends here instead of going on after the run.
void refuseDuringRun(TMainForm *main)
{
    CommandBlock = g_sentBlock;
    main->CmdTimer->stop();
    main->ReadTimer->stop();
    main->KonfigTimer->stop();
    main->KoeffTimer->stop();
    main->RefusedByRun();
}

// Once a run that the closing ended has switched the device back: says so when
// the device did not answer, then `finish` ends the program.
void finishAfterRun(TMainForm *main, const std::function<void()> &finish)
{
    if (!RunLock::LastSwitchBackAnswered())
        Dialogs::message(T("IDS_RUN_NOT_SWITCHED_BACK"), QString(), main);
    finish();
}

} // namespace

void Caption(QObject *control, const QString &id, const QString &en, const QString &de, const char *property)
{
    Localisation::instance().addCaption(control, "TMainForm." + id, property, en, de);
}

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName("MainForm");
    setWindowTitle("Modbus Tool V1.50");
    resize(1100, 720);

    ApdComPort1 = new SerialLink(this);
    ApdComPort1->setObjectName("ApdComPort1");
    ApdComPort1->setBaudRate(9600);
    connect(ApdComPort1, &SerialLink::dataAvailable, this, &TMainForm::ApdComPort1TriggerAvail);
    connect(ApdComPort1, &SerialLink::lost, this, &TMainForm::ApdComPort1Lost);

    TreeView1 = new QTreeWidget;
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    QPalette treePalette = TreeView1->palette();
    treePalette.setColor(QPalette::HighlightedText, Qt::red);   // the selected node is drawn red
    TreeView1->setPalette(treePalette);
    TreeView1->setItemDelegate(new TreeNodeLook(TreeView1));
    PageControl1 = new PageControl;
    PageControl1->setObjectName("PageControl1");
    PageControl1->tabBar()->hide();

    auto *splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 840});
    setCentralWidget(splitter);
    statusBar()->setObjectName("StatusBar1");
    installEventFilter(new KeepStatusText(this));

    buildMenus();
    buildSerialPage();
    buildInfoPage();
    buildDataPage();
    buildFirmwarePage();
    buildTimers();

    QApplication::setApplicationName("Modbus Tool");
    StartDirectory = QDir::currentPath();

    LanguageFilePath = QFileInfo(QCoreApplication::applicationFilePath()).dir().filePath(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + T("IDS_183"));

    TreeView1->viewport()->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *now, QTreeWidgetItem *before) {
        // The selected node is drawn red.
        if (before)
            before->setForeground(0, palette().color(QPalette::WindowText));
        if (now)
            now->setForeground(0, QColor(Qt::red));
    });
    m_previousPage = TabSheet1;
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget *now = PageControl1->currentWidget();
        if (m_previousPage == TabSheet28 && now != TabSheet28)
            TabSheet28Hide();
        m_previousPage = now;
        if (now == TabSheet5)
            TabSheet5Show();
        if (now == TabSheet28)
            TabSheet28Show();
    });

    RootNode = new QTreeWidgetItem(TreeView1, QStringList(T("IDS_4")));
    new QTreeWidgetItem(RootNode, QStringList(T("IDS_5")));
    TreeView1->expandAll();
    TreeView1->setCurrentItem(RootNode);

    PageControl1->setCurrentWidget(TabSheet1);

    CommandBlock.RequestCode = RequestNone;
    SetTag(IDSearchTimer, 0);

    ToolVersion = "1.50";
    TempPath = RunFolder();

    CreateDeviceFamilies();
    RunLock::Watch(this, [this](bool active) {
        if (!active)
            runEnded();
    });
    // A dialog that something beside a run asks for while the run holds the
    // line would hold the run as long as it stays open: it is refused instead.
    Dialogs::setGate([self = QPointer<TMainForm>(this)](QWidget *parent) {
        if (!self || !RunLock::Refuses(false))
            return false;
        self->refusedIn(parent ? parent->window() : nullptr);
        return true;
    });
    // Whatever is pressed beside a run never reaches its handler: the press is
    // swallowed and the status lines say why.
    RunLock::GateInput([self = QPointer<TMainForm>(this)](QWidget *window) {
        if (self)
            self->refusedIn(window);
    });
    connect(TabTimer, &QTimer::timeout, this, &TMainForm::TabTimerTimer);
    connect(KoeffTimer, &QTimer::timeout, this, &TMainForm::KoeffTimerTimer);
}

TMainForm::~TMainForm()
{
    Dialogs::setGate(nullptr);
    RunLock::GateInput(nullptr);
    // The read toggles show the stop while they still exist.
    ReadTimer->stop();
    LogStream.close();
    ApdComPort1->close();
}

void TMainForm::buildMenus()
{
    File1 = menuBar()->addMenu("File");
    File1->setObjectName("File1");
    Caption(File1->menuAction(), "File1", "File", "Datei");
    Exit1 = File1->addAction("Exit");
    Exit1->setObjectName("Exit1");
    Caption(Exit1, "Exit1", "Exit", "Beenden");
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);

    Configuration1 = menuBar()->addMenu("Configuration");
    Configuration1->setObjectName("Configuration1");
    Caption(Configuration1->menuAction(), "Configuration1", "Configuration", "Konfiguration");
    Configuration1->menuAction()->setVisible(false);

    Language1 = menuBar()->addMenu("Language");
    Language1->setObjectName("Language1");
    Caption(Language1->menuAction(), "Language1", "Language", "Sprache");
    English1 = Language1->addAction("English");
    English1->setObjectName("English1");
    English1->setCheckable(true);
    Deutsch1 = Language1->addAction("Deutsch");
    Deutsch1->setObjectName("Deutsch1");
    Deutsch1->setCheckable(true);
    auto *group = new QActionGroup(this);
    group->setObjectName("LanguageGroup97");
    group->addAction(English1);
    group->addAction(Deutsch1);
    connect(English1, &QAction::triggered, this, [this] { English1Click(); });
    connect(Deutsch1, &QAction::triggered, this, [this] { Deutsch1Click(); });
}

void TMainForm::buildInfoPage()
{
    TabSheet2 = new QWidget;
    auto *grid = new QGridLayout(TabSheet2);
    struct Field {
        QLineEdit **edit;
        const char *name, *label, *en, *de;
    };
    const Field fields[] = {
        {&Edit1, "Edit1", "Label2", "Device", "Gerät"},
        {&Edit2, "Edit2", "Label3", "Firmware Version", "Firmware Version"},
        {&Edit3, "Edit3", "Label4", "Serial Number", "Seriennummer"},
        {&Edit4, "Edit4", "Label5", "Modbus Slave ID", "Modbus Slave ID"},
        {&Edit5, "Edit5", "Label6", "Baudrate", "Baudrate"},
        {&Edit6, "Edit6", "Label7", "Production date", "Fertigungsdatum"},
    };
    int r = 0;
    for (const Field &f : fields) {
        auto *label = new QLabel(f.en);
        label->setObjectName(f.label);
        Caption(label, f.label, f.en, f.de);
        *f.edit = new QLineEdit;
        (*f.edit)->setObjectName(f.name);
        (*f.edit)->setReadOnly(true);
        grid->addWidget(label, r, 0);
        grid->addWidget(*f.edit, r, 1);
        ++r;
    }
    // The calendar's row stays empty until it is made.
    m_startDate = QDate::currentDate();
    m_calendarRow = r;
    grid->setRowStretch(r + 1, 1);
    grid->setColumnStretch(2, 1);
    AddPage(TabSheet2, "TabSheet2", "Info");
}

QCalendarWidget *TMainForm::CCalendar1()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget;
        m_calendar->setObjectName("CCalendar1");
        m_calendar->setSelectedDate(m_startDate);
        m_calendar->hide();
        static_cast<QGridLayout *>(TabSheet2->layout())->addWidget(m_calendar, m_calendarRow, 1);
    }
    return m_calendar;
}

void TMainForm::buildDataPage()
{
    TabSheet5 = new QWidget;
    auto *layout = new QGridLayout(TabSheet5);
    SpeedButton2 = new QToolButton;
    SpeedButton2->setObjectName("SpeedButton2");
    SetReadButtonState(SpeedButton2, false);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    Button12 = new QPushButton;
    Button12->setObjectName("Button12");
    Button13 = new QPushButton;
    Button13->setObjectName("Button13");
    Button14 = new QPushButton;
    Button14->setObjectName("Button14");
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    connect(Button13, &QPushButton::clicked, this, [this] { Button13Click(); });
    connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(); });
    layout->addWidget(SpeedButton2, 0, 0);
    layout->addWidget(Button12, 1, 0);
    layout->addWidget(Button13, 2, 0);
    layout->addWidget(Button14, 3, 0);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(1, 1);
    AddPage(TabSheet5, "TabSheet5", "Daten");
}

void TMainForm::buildSerialPage()
{
    TabSheet1 = new QWidget;
    auto *grid = new QGridLayout(TabSheet1);

    Label1 = new QLabel("PC Baudrate");
    Label1->setObjectName("Label1");
    Caption(Label1, "Label1", "PC Baudrate", "PC Baudrate");
    ComboBox14 = new QComboBox;
    ComboBox14->setObjectName("ComboBox14");
    ComboBox14->addItems({"9600", "19200", "57600"});
    ComboBox14->setCurrentIndex(0);
    connect(ComboBox14, &QComboBox::activated, this, [this] { ComboBox14Change(); });

    Button3 = new QPushButton("Change COM Port");
    Button3->setObjectName("Button3");
    Caption(Button3, "Button3", "Change COM Port", "COM Port wechseln");
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    Button5 = new QPushButton(T("IDS_55"));
    Button5->setObjectName("Button5");
    SetTag(Button5, 0);
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });

    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(1, 230);
    ProgressBar1->setValue(1);

    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName("ComboBox1");
    for (int id = 1; id <= 230; ++id)
        ComboBox1->addItem(QString::number(id));

    Button2 = new QPushButton(" Change ID");
    Button2->setObjectName("Button2");
    Caption(Button2, "Button2", " Change ID", " ID ändern");
    Button4 = new QPushButton("Reset ID to 1");
    Button4->setObjectName("Button4");
    Caption(Button4, "Button4", "Reset ID to 1", "ID auf 1 setzen");
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox14, 0, 1);
    grid->addWidget(Button3, 0, 2);
    grid->addWidget(Button5, 1, 0);
    grid->addWidget(ProgressBar1, 1, 1, 1, 2);
    grid->addWidget(ComboBox1, 2, 0);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button4, 2, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(3, 1);
    AddPage(TabSheet1, "TabSheet1", "Serial");
}

QTimer *TMainForm::makeTimer(const char *name, int interval, bool singleShot)
{
    auto *t = new QTimer(this);
    t->setObjectName(name);
    t->setInterval(interval);
    t->setSingleShot(singleShot);
    t->setTimerType(Qt::PreciseTimer);
    SetTag(t, 0);
    return t;
}

void TMainForm::buildTimers()
{
    IDSearchTimer = makeTimer("IDSearchTimer", 250, false);
    CmdTimer = makeTimer("CmdTimer", 200, true);
    ReadTimer = makeTimer("ReadTimer", 1000, false);
    KoeffTimer = makeTimer("KoeffTimer", 400, false);
    KonfigTimer = makeTimer("KonfigTimer", 400, false);
    SetTag(KonfigTimer, 99);
    TabTimer = makeTimer("TabTimer", 50, true);
    connect(CmdTimer, &QTimer::timeout, this, &TMainForm::CmdTimerTimer);
    connect(IDSearchTimer, &QTimer::timeout, this, &TMainForm::IDSearchTimerTimer);
    connect(ReadTimer, &QTimer::timeout, this, &TMainForm::ReadTimerTimer);
    WatchReadingState();
}

void TMainForm::AddPage(QWidget *page, const QString &objectName, const QString &caption)
{
    page->setObjectName(objectName);
    PageControl1->addTab(page, caption);
}

QWidget *TMainForm::Page(const QString &objectName) const
{
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == objectName)
            return PageControl1->widget(i);
    return nullptr;
}

void TMainForm::ShowPage(QWidget *page)
{
    if (page)
        PageControl1->setCurrentWidget(page);
}

bool TMainForm::RefusedByRun(QStatusBar *windowBar)
{
    if (!RunLock::Active())
        return false;
    showRunRefusal(statusBar());
    if (windowBar && windowBar != statusBar())
        showRunRefusal(windowBar, RunLock::Refusal(windowBar->window()));
    // Also after the refused handler's own status text.
    QTimer::singleShot(0, this, [this] {
        if (RunLock::Active())
            showRunRefusal(statusBar());
    });
    return true;
}

void TMainForm::refusedIn(QWidget *window)
{
    RefusedByRun(window && window != this ? window->findChild<QStatusBar *>() : nullptr);
}

void TMainForm::showRunRefusal(QStatusBar *bar, const QString &own)
{
    if (own.isEmpty())
        ShowStatusKey(bar, "IDS_RUN_GOING_ON");
    else
        bar->showMessage(own);
    std::erase_if(m_runRefusals, [bar](const auto &shown) { return shown.first.isNull() || shown.first == bar; });
    m_runRefusals.emplace_back(bar, bar->currentMessage());
}

void TMainForm::runEnded()
{
    for (const auto &[bar, text] : std::exchange(m_runRefusals, {}))
        if (bar && bar->currentMessage() == text)
            bar->clearMessage();
}

// ---------------------------------------------------------------- transport

void TMainForm::FlushPortBuffers()
{
    // One request at a time: what was written before leaves the port whole
    // (never cleared: on a pty that would even drop bytes the other end has
    // not taken yet), then answers nobody waits for any more are dropped.
    constexpr int kDrainBoundMs = 500;
    ApdComPort1->drainOutput(kDrainBoundMs);
    ApdComPort1->flushInput();
}

bool TMainForm::CmdTimerTimer()
{
    // While a run holds the line only the run's own requests go out.
    if (RunLock::Refuses(sender() == CmdTimer)) {
        refuseDuringRun(this);
        ++SendsNotSent;
        return false;
    }
    keepSentBlock();

    CmdTimer->stop();
    TCommandBlock &cb = CommandBlock;

    // Sent: at least one frame built, and every frame built went out whole.
    bool built = false, failed = false;
    auto send = [&](size_t n) {
        built = true;
        const bool wasOpen = ApdComPort1->isOpen();
        FlushPortBuffers();
        if (wasOpen && ApdComPort1->write(TxFrame, qint64(n)) == qint64(n))
            return;
        // A port failing on this send says so itself (ApdComPort1Lost).
        if (!wasOpen)
            Dialogs::message(T("IDS_56"));
        // Also in place of what an earlier write left in the status bar.
        ShowStatusKey(statusBar(), "IDS_NOT_SENT");
        failed = true;
    };
    if (const size_t n = BuildSingleFrame(cb, TxFrame))
        send(n);
    if ((cb.FunctionCode == 16 || cb.FunctionCode == 96) && cb.ByteCount > 0) {
        if (const size_t n = BuildBlockFrame(cb, TxFrame))
            send(n);
        cb.ByteCount = 0;
    }
    // A broadcast is never repeated by a later request that leaves the address alone.
    if (cb.SlaveId == 0)
        cb.SlaveId = 1;
    if (failed)
        ++SendsNotSent;
    return built && !failed;
}

void TMainForm::ApdComPort1Lost()
{
    // The port is closed now; cyclic reading would repeat the message every tick.
    StopCyclicReading();
    Dialogs::message(T("IDS_56"));
}

namespace {

// Takes whole answers to earlier requests off the front of the line; false
// while the awaited answer cannot be complete yet.
bool SkipEarlierAnswers(SerialLink *port, uint16_t expected)
{
    // The flush before a request cannot take an answer that is still on its way:
    // a probe answered after "Stop", a read answered after the next request went
    // out. Such an answer arrives ahead of the awaited one and, read with it,
    // would spoil its CRC. A whole answer frame at the front that is not the
    // awaited one is taken off the line alone; the awaited one is still found
    // by its CRC only.
    if (expected < 2 || expected > RxBufferSize)
        return true;
    uint8_t waiting[RxBufferSize];
    for (;;) {
        const qint64 n = port->peek(waiting, qint64(sizeof waiting));
        if (n < expected)
            return false;   // the rest comes with a later event
        if (CheckFrameCrc(expected - 2, waiting))
            return true;
        const int earlier = LeadingAnswerLength(waiting, size_t(n));
        if (earlier < 0)
            return false;   // an earlier answer still arriving
        if (earlier == 0)
            return true;    // no answer frame: read and dropped as before
        port->read(waiting, earlier);
    }
}

} // namespace

void TMainForm::ApdComPort1TriggerAvail(qint64 count)
{
    if (FirmwarePageShown())
        return;
    const uint16_t expected = CommandBlock.ExpectedLength;
    if (count < expected)
        return;
    if (!SkipEarlierAnswers(ApdComPort1, expected))
        return;

    // Bounded copy: the answers are short; anything past the buffer is read and dropped.
    const qint64 n = ApdComPort1->read(RxBuffer, qint64(RxBufferSize));
    if (ApdComPort1->bytesAvailable() > 0) {
        uint8_t sink[256];
        while (ApdComPort1->read(sink, sizeof sink) > 0) {
        }
    }

    const bool fits = expected >= 2 && expected <= RxBufferSize && n >= expected;
    if (fits && CheckFrameCrc(expected - 2, RxBuffer)) {
        const uint8_t code = CommandBlock.RequestCode;
        // The decoder reads its own copy: an answer that arrives while it waits
        // is dispatched on its own and clears the buffer, not this frame.
        const RxFrame frame(RxBuffer, RxBuffer + RxBufferSize);
        std::memset(RxBuffer, 0, RxBufferSize);
        ++AnswersReceived;
        LastAnswerCode = code;
        std::copy_n(frame.data(), LastAnswer.size(), LastAnswer.begin());
        if (DispatchObserver)
            DispatchObserver(code, frame.data(), int(n));
        DeviceTypeRow *row = DeviceTable.forRequest(code);
        if (!row || !row->device->Receive(row->code, code, frame))
            ReceiveGeneral(code, frame);
        return;
    }
    std::memset(RxBuffer, 0, RxBufferSize);
}

void TMainForm::Button3Click()
{
    const QString caption = T("IDS_111");
    const QString invalid = T("IDS_114");
    const QString choose = T("IDS_119");
    ApdComPort1->close();
    const QString port = Dialogs::choosePort(caption, invalid, choose, ApdComPort1->portName(), this);
    if (port.isEmpty()) {
        ApdComPort1->setPortName(QString());
        return;
    }
    ApdComPort1->setPortName(port);
    ShowStatusText(statusBar(), [port] { return "COM " + port + T("IDS_2"); });
    if (!ApdComPort1->open()) {
        Dialogs::message(T("IDS_3"));
        return;
    }
    if (Tag(Button5) == 1) {
        SetTag(Button5, 0);
        Button5->setText(T("IDS_53"));
        RemoveDeviceNodes();
        IDSearchTimer->start();
        IdSearchStopped = 0;
        SetTag(IDSearchTimer, 1);
    }
}

void TMainForm::ComboBox14Change()
{
    // The line's speed is never changed under a run, except by the run itself.
    if (RunLock::Refuses(false))
        return;
    ApdComPort1->close();
    switch (ComboBox14->currentIndex()) {
    case 0: ApdComPort1->setBaudRate(9600); break;
    case 1: ApdComPort1->setBaudRate(19200); break;
    case 2: ApdComPort1->setBaudRate(57600); break;
    default: break;
    }
    ApdComPort1->open();
}

// ---------------------------------------------------------------- life cycle

void TMainForm::FormClose()
{
    Button91Click();
    ApdComPort1->close();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // A run is ended first, as its Cancel ends it; the window closes after it.
    if (RunLock::EndThen([self = QPointer<TMainForm>(this)] {
            if (self)
                finishAfterRun(self, [self] { self->close(); });
        })) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::Exit1Click()
{
    if (RunLock::EndThen([self = QPointer<TMainForm>(this)] {
            if (self)
                finishAfterRun(self, [self] { self->Exit1Click(); });
        }))
        return;
    ApdComPort1->close();
    QApplication::quit();
}
