#include "database/Datenbank.h"

#include "platform/dialogs.h"
#include "platform/wait.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <iterator>

namespace {

const char *const WriteCaption = "write data with Serial No ";

// The serial-number field that "Next free No" fills, by device type.
struct SerialField {
    const char *edit;
    bool firstGeneration;   // red number, no number in the write button's caption
};

SerialField SerialFieldOf(int deviceType)
{
    switch (deviceType) {
    case 101: return {"Edit102", true};
    case 102: return {"Edit95", true};
    case 109: return {"Edit107", true};
    case 114: return {"Edit150", true};
    case 115: return {"Edit233", false};
    case 116: return {"Edit271", false};
    default: return {"Edit91", false};   // the module production page
    }
}

const char *const NextFreeButtons[] = {"Button146", "Button156", "Button157", "Button158",
                                       "Button201", "Button258", "Button309", "Button335"};
const char *const ToDatabaseButtons[] = {"Button151", "Button153", "Button154", "Button155",
                                         "Button202", "Button308", "Button334"};

template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(name);
    return w;
}

QTableWidget *ValueGrid(const char *name, int rows)
{
    auto *grid = named(new QTableWidget(rows, 2), name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(100);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QString Cell(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 1);
    return item ? item->text() : QString();
}

} // namespace

TDatenbank::TDatenbank(const DatabaseHost &host, QObject *parent)
    : QObject(parent ? parent : host.window), m_host(host)
{
    setObjectName("Datenbank");
    m_db.afterConnect = [this] { status("Connected to database"); };
    m_db.afterDisconnect = [this] { status("Disconnected from database"); };

    buildBrowserPage();
    buildReviewPage();

    Database1 = named(m_host.window->menuBar()->addMenu("Database"), "Database1");
    Editor1 = named(Database1->addAction("Editor"), "Editor1");
    connect(Editor1, &QAction::triggered, this, [this] { Editor1Click(); });

    connect(m_host.pages, &QTabWidget::currentChanged, this, [this] {
        if (m_host.pages->currentWidget() == TabSheet31)
            TabSheet31Show();
    });
    BindProductionButtons();
}

TDatenbank::~TDatenbank() = default;

void TDatenbank::buildBrowserPage()
{
    TabSheet31 = named(new QWidget, "TabSheet31");
    auto *grid = new QGridLayout(TabSheet31);
    Button144 = named(new QPushButton("Connect..."), "Button144");
    StringGrid1 = ValueGrid("StringGrid1", 16);
    StringGrid2 = ValueGrid("StringGrid2", 16);
    grid->addWidget(Button144, 0, 0);
    grid->addWidget(StringGrid1, 1, 0);
    grid->addWidget(StringGrid2, 1, 1);
    m_host.pages->addTab(TabSheet31, "Datenbank");
    connect(Button144, &QPushButton::clicked, this, [this] { Button144Click(); });
}

void TDatenbank::buildReviewPage()
{
    TabSheet32 = named(new QWidget, "TabSheet32");
    auto *grid = new QGridLayout(TabSheet32);
    Label188 = named(new QLabel("Modul- / Sensor-Data  review"), "Label188");
    QFont bold = Label188->font();
    bold.setBold(true);
    Label188->setFont(bold);
    StringGrid3 = ValueGrid("StringGrid3", 16);
    StringGrid4 = ValueGrid("StringGrid4", 10);
    // A display and the hand-over to the writer: nobody edits it.
    StringGrid3->setEnabled(false);
    StringGrid4->setEnabled(false);
    Label187 = named(new QLabel("Note"), "Label187");
    Memo3 = named(new QPlainTextEdit, "Memo3");
    Button150 = named(new QPushButton(WriteCaption), "Button150");
    Button152 = named(new QPushButton("change"), "Button152");
    grid->addWidget(Label188, 0, 0, 1, 3);
    grid->addWidget(StringGrid3, 1, 0, 3, 1);
    grid->addWidget(Button152, 1, 1);
    grid->addWidget(StringGrid4, 1, 2, 3, 1);
    grid->addWidget(Label187, 4, 0);
    grid->addWidget(Memo3, 5, 0, 1, 3);
    grid->addWidget(Button150, 6, 0);
    m_host.pages->addTab(TabSheet32, "Fert_DB");
    connect(Button150, &QPushButton::clicked, this, [this] { Button150Click(); });
    connect(Button152, &QPushButton::clicked, this, [this] { Button152Click(); });
}

void TDatenbank::BindProductionButtons()
{
    auto bind = [this](const char *name, void (TDatenbank::*handler)()) {
        auto *button = m_host.window->findChild<QPushButton *>(name);
        if (!button || button->property("DatabaseBound").toBool())
            return;
        button->setProperty("DatabaseBound", true);
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    for (const char *name : NextFreeButtons)
        bind(name, &TDatenbank::Button146Click);
    for (const char *name : ToDatabaseButtons)
        bind(name, &TDatenbank::Button151Click);
}

void TDatenbank::status(const QString &text)
{
    m_host.window->statusBar()->showMessage(text);
}

void TDatenbank::message(const QString &text)
{
    Dialogs::message(text, QString(), m_host.window);
}

// ---------------------------------------------------------------- connection

void TDatenbank::Button144Click()
{
    if (m_db.connected()) {
        status("Connected to database");
        return;
    }
    QString error;
    if (!m_db.open(&error))
        message(error);
}

void TDatenbank::TabSheet31Show()
{
    if (!m_db.connected())
        Button144Click();
}

void TDatenbank::Editor1Click()
{
    for (QTableWidget *grid : {StringGrid1, StringGrid2}) {
        grid->clearSelection();
        grid->setCurrentItem(nullptr);
    }
    m_host.pages->setCurrentWidget(TabSheet31);
}

// Opens the connection when it is not open, then waits as the callers of
// "Connect..." do; true when it is open afterwards.
bool TDatenbank::connectFor(int waitMs)
{
    if (m_db.connected())
        return true;
    Button144Click();
    BusyWait(waitMs);
    return m_db.connected();
}

// ---------------------------------------------------------------- review page

ReviewSnapshot TDatenbank::Review() const
{
    ReviewSnapshot r;
    r.serial = Cell(StringGrid3, 0);
    r.operatorName = Cell(StringGrid3, 2);
    r.productionDate = Cell(StringGrid3, 3);
    r.firmware = Cell(StringGrid3, 4);
    r.oxygenUnit = Cell(StringGrid4, 3);
    return r;
}

void TDatenbank::Button151Click()
{
    m_host.pages->setCurrentWidget(TabSheet32);
}

void TDatenbank::Button152Click()
{
    const std::optional<QString> name = Dialogs::inputQuery("User", "Name", QString(), m_host.window);
    if (!name)
        return;
    StringGrid3->setItem(2, 1, new QTableWidgetItem(*name));
    *m_host.userName = *name;
}

// ---------------------------------------------------------------- writing

WriteResult TDatenbank::Button150Click()
{
    // A second press while a write waits (connection, protocol window) would write the row twice.
    if (m_writing)
        return WriteResult::Busy;
    m_writing = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_writing};

    const int type = m_host.deviceType();
    const int firmware = m_host.firmwareVersion();
    const ProductionTable *table = TableOfDevice(type);
    if (!table) {
        message(NoTableMessage(type));
        return WriteResult::NoTable;
    }
    if (!connectFor(1000)) {
        message("No connection to database");
        return WriteResult::NoConnection;
    }
    if (type != 101
        && !Dialogs::question(QString::fromUtf8("Es müssen alle Prüfungen und Einstellungen vorgenommen worden "
                                                "sein!!!   Eintrag schreiben?"),
                              QString(), m_host.window)) {
        m_host.showDeviceInfo();
        return WriteResult::Cancelled;
    }

    LfRowExtras lf;
    std::copy(std::begin(LfActiveSet), std::end(LfActiveSet), lf.activeSet.begin());
    if (m_host.lfTestValues)
        m_host.lfTestValues(lf.testReference, lf.testMeasured);
    const PreparedRecord record =
        PrepareRecord(type, firmware, Review(), Memo3->toPlainText(), QDateTime::currentDateTime(), lf);
    if (!record.error.isEmpty()) {
        message(record.error);
        return WriteResult::Refused;
    }

    // The row is complete before the window opens; what is changed there does not change it.
    const bool dataSheet = (type == 102 || type == 115 || type == 116) && DataSheet.show;
    if (dataSheet) {
        const QDate date = m_host.productionDate();
        DataSheetFields f;
        f.testDate = QString("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
        if (auto *serial = m_host.window->findChild<QLineEdit *>(SerialFieldOf(type).edit))
            f.serial = serial->text();
        f.firmware = m_host.firmwareText();
        f.tester = record.operatorName;
        f.terminationOn = record.terminationOn;
        if (type != 102)
            f.modbusAddress = m_host.slaveIdText();
        DataSheet.show(f);
    }

    QString error;
    if (!m_db.insert(*table, record.row, &error)) {
        message(error);
        return WriteResult::Failed;
    }
    status("Write data to database");
    if (dataSheet && DataSheet.recordWritten)
        DataSheet.recordWritten();
    if (type == 101 && firmware > 299) {
        if (QWidget *wizard = m_host.window->findChild<QWidget *>("TabSheet46")) {
            m_host.pages->setCurrentWidget(wizard);
            auto *steps = wizard->findChild<QTabWidget *>("PageControl2");
            auto *first = wizard->findChild<QWidget *>("TabSheet47");
            if (steps && first)
                steps->setCurrentWidget(first);
        }
    }
    return WriteResult::Written;
}

// ---------------------------------------------------------------- next free serial number

std::optional<long long> TDatenbank::ReadMaxSerialNumber(const ProductionTable &table, QString *error)
{
    return m_db.maxSerial(table, error);
}

void TDatenbank::Button146Click()
{
    const int type = m_host.deviceType();
    const ProductionTable *table = TableOfDevice(type);
    if (!table) {
        message(NoTableMessage(type));
        return;
    }
    if (!connectFor(250)) {
        message(QString::fromUtf8("Keine Verbindung zur Datenbank möglich !!! Klären !!!"));
        return;
    }
    QString error;
    const std::optional<long long> highest = ReadMaxSerialNumber(*table, &error);
    if (!highest) {
        message(error);
        return;
    }
    if (*highest >= table->maxSerial()) {
        message(QString("Table %1 is full: its highest serial number is %2.").arg(table->name).arg(*highest));
        return;
    }
    const QString next = QString::number(*highest + 1);
    const SerialField field = SerialFieldOf(type);
    if (auto *edit = m_host.window->findChild<QLineEdit *>(field.edit)) {
        edit->setText(next);
        if (field.firstGeneration) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Text, Qt::red);
            edit->setPalette(p);
        }
    }
    Button150->setText(WriteCaption + (field.firstGeneration ? QString() : next));
    Button151Click();
}
