/*
 * Attaches a database menu, a browser page and a review page to the host window, and keeps per
 * device type the facts its production page registered: the serial field and the buttons bound to
 * "next free" and "to database". Button146Click reads the highest serial of the type's production
 * table and fills in the next one. Button150Click checks the type, connects, confirms, builds the
 * record from the review page and inserts it. Both go through recordRefusal and connectFor and
 * share the connection m_db, while the host supplies device type, firmware and window.
 */
#include "database/Datenbank.h"

#include "database/PageParts.h"
#include "database/core/review.h"

#include "platform/dialogs.h"
#include "platform/wait.h"

#include <QAbstractButton>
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
#include <stdexcept>

namespace {

const char *const WriteCaption = "write data with Serial No ";

QString Cell(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 1);
    return item ? item->text() : QString();
}

} // namespace

// Without a given parent the object becomes a child of the host window, which then owns it.
TDatenbank::TDatenbank(const DatabaseHost &host, QObject *parent)
    : QObject(parent ? parent : host.window), m_host(host)
{
    setObjectName("Datenbank");
    // Status texts come from these callbacks, so a successful open needs no message of its own.
    m_db.afterConnect = [this] { status("Connected to database"); };
    m_db.afterDisconnect = [this] { status("Disconnected from database"); };

    buildBrowserPage();
    buildReviewPage();

    Database1 = named(m_host.window->menuBar()->addMenu("Database"), "Database1");
    Editor1 = named(Database1->addAction("Editor"), "Editor1");
    connect(Editor1, &QAction::triggered, this, [this] { Editor1Click(); });

    // Any page change is checked against both pages, and only the one becoming current gets its
    // show handler.
    connect(m_host.pages, &QTabWidget::currentChanged, this, [this] {
        if (m_host.pages->currentWidget() == TabSheet31)
            TabSheet31Show();
        if (m_host.pages->currentWidget() == TabSheet32)
            TabSheet32Show();
    });
}

TDatenbank::~TDatenbank() = default;

void TDatenbank::RegisterDevice(int deviceType, DeviceRecordFacts facts)
{
    // A serial field is required because SerialReady, Button146Click and ClearSerialFields use
    // facts.serial without a null check.
    if (!facts.serial)
        throw std::logic_error(QString("device type %1: no serial field for its production record")
                                   .arg(deviceType)
                                   .toStdString());
    // Each type registers once; a second registration throws rather than replacing the first.
    if (m_devices.count(deviceType))
        throw std::logic_error(QString("device type %1: production record registered twice")
                                   .arg(deviceType)
                                   .toStdString());
    auto bind = [this](QAbstractButton *button, void (TDatenbank::*handler)()) {
        // A button shared by several device types is connected only once; a second connection
        // would run its handler twice per click.
        if (std::find(m_boundButtons.begin(), m_boundButtons.end(), button) != m_boundButtons.end())
            return;
        m_boundButtons.push_back(button);
        connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    for (QAbstractButton *button : facts.nextFree)
        bind(button, &TDatenbank::Button146Click);
    for (QAbstractButton *button : facts.toDatabase)
        bind(button, &TDatenbank::Button151Click);
    m_devices.emplace(deviceType, std::move(facts));
}

const DeviceRecordFacts *TDatenbank::Facts(int deviceType) const
{
    const auto it = m_devices.find(deviceType);
    return it == m_devices.end() ? nullptr : &it->second;
}

QLineEdit *TDatenbank::SerialField(int deviceType) const
{
    const DeviceRecordFacts *facts = Facts(deviceType);
    return facts ? facts->serial : nullptr;
}

// Both out-pointers are set even on refusal. An empty result means both were found and can be
// used.
QString TDatenbank::recordRefusal(int type, const ProductionTable *&table, const DeviceRecordFacts *&facts) const
{
    table = TableOfDevice(type);
    facts = Facts(type);
    if (!table)
        return NoTableMessage(type);
    if (!facts)
        return QString("Device type %1 has no production page to take its serial number from.").arg(type);
    return {};
}

bool TDatenbank::refusedByRun() const
{
    // A host without a refusedByRun function never refuses.
    return m_host.refusedByRun && m_host.refusedByRun();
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
    // When already connected, only the status text is shown again.
    if (m_db.connected()) {
        status("Connected to database");
        return;
    }
    QString error;
    // Only a failure is reported here; success shows through afterConnect.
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
    // Clearing the current cell of both grids first means the editor page opens with no row
    // selected.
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
    // Waits waitMs after the open attempt and then checks the connection again: writing allows
    // 1000 ms and "next free" 250 ms.
    Button144Click();
    BusyWait(waitMs);
    return m_db.connected();
}

// ---------------------------------------------------------------- review page

ReviewSnapshot TDatenbank::Review() const
{
    // Reads column 1 of fixed rows. StringGrid3 gives serial (row 0), operator (row 2), date (row
    // 3) and firmware (row 4), StringGrid4 gives the oxygen unit (row 3), and a missing cell gives
    // an empty string.
    ReviewSnapshot r;
    r.serial = Cell(StringGrid3, 0);
    r.operatorName = Cell(StringGrid3, 2);
    r.productionDate = Cell(StringGrid3, 3);
    r.firmware = Cell(StringGrid3, 4);
    r.oxygenUnit = Cell(StringGrid4, 3);
    return r;
}

bool TDatenbank::SerialReady()
{
    const ProductionTable *table;
    const DeviceRecordFacts *facts;
    if (const QString why = recordRefusal(m_host.deviceType(), table, facts); !why.isEmpty()) {
        message(why);
        return false;
    }
    // serial is non-null because RegisterDevice refuses facts without it.
    const QString refusal = SerialRefusal(*table, facts->serial->text());
    if (!refusal.isEmpty())
        message(refusal);
    return refusal.isEmpty();
}

void TDatenbank::ClearSerialFields()
{
    for (const auto &[type, facts] : m_devices)
        facts.serial->clear();
    // Resets the caption to the bare text, without a serial number.
    Button150->setText(WriteCaption);
}

void TDatenbank::Button151Click()
{
    // Already showing, the page would not fill itself again.
    if (m_host.pages->currentWidget() == TabSheet32)
        TabSheet32Show();
    else
        m_host.pages->setCurrentWidget(TabSheet32);
}

void TDatenbank::Button152Click()
{
    const std::optional<QString> name = Dialogs::inputQuery("User", "Name", QString(), m_host.window);
    // A cancelled dialog leaves both the grid and the stored user name unchanged.
    if (!name)
        return;
    // Row 2 is the cell Review reads as the operator name.
    StringGrid3->setItem(2, 1, new QTableWidgetItem(*name));
    *m_host.userName = *name;
}

// ---------------------------------------------------------------- writing

WriteResult TDatenbank::Button150Click()
{
    // A running job or a write already in progress both return Busy without side effects.
    if (refusedByRun())
        return WriteResult::Busy;
    // A second press while a write waits (connection, protocol window) would write the row twice.
    if (m_writing)
        return WriteResult::Busy;
    m_writing = true;
    // The destructor clears m_writing on every return path and on an exception.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_writing};

    const int type = m_host.deviceType();
    const int firmware = m_host.firmwareVersion();
    const ProductionTable *table;
    const DeviceRecordFacts *facts;
    if (const QString why = recordRefusal(type, table, facts); !why.isEmpty()) {
        message(why);
        return WriteResult::NoTable;
    }
    if (!connectFor(1000)) {
        message("No connection to database");
        return WriteResult::NoConnection;
    }
    // Only types with confirm ask; answering no shows the device information instead.
    if (facts->confirm
        && !Dialogs::question(QString::fromUtf8("Es müssen alle Prüfungen und Einstellungen vorgenommen worden "
                                                "sein!!!   Eintrag schreiben?"),
                              QString(), m_host.window)) {
        m_host.showDeviceInfo();
        return WriteResult::Cancelled;
    }

    LfRowExtras lf;
    // Only types with activeSet refresh LfActiveSet, but its current contents are copied for every
    // type.
    if (facts->activeSet)
        RefreshLfActiveSet();   // the set of the record as it is written
    std::copy(std::begin(LfActiveSet), std::end(LfActiveSet), lf.activeSet.begin());
    if (m_host.lfTestValues)
        m_host.lfTestValues(lf.testReference, lf.testMeasured);
    // The record takes the review grid, the memo text and the current time; a non-empty error
    // refuses it.
    const PreparedRecord record =
        PrepareRecord(type, firmware, Review(), Memo3->toPlainText(), QDateTime::currentDateTime(), lf);
    if (!record.error.isEmpty()) {
        message(record.error);
        return WriteResult::Refused;
    }

    // The row is complete before the window opens; what is changed there does not change it.
    const bool dataSheet = facts->dataSheetFirst && DataSheet.show;
    // The data sheet appears only when the type asks for it first and a show function exists.
    if (dataSheet) {
        const QDate date = m_host.productionDate();
        DataSheetFields f;
        // Day, month and year without leading zeros, e.g. 5.3.2021.
        f.testDate = QString("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
        f.serial = facts->serial->text();
        f.firmware = m_host.firmwareText();
        f.tester = record.operatorName;
        f.terminationOn = record.terminationOn;
        f.modbusAddress = m_host.slaveIdText();
        DataSheet.show(f);
    }

    QString error;
    // If the insert fails, a data sheet already shown stays open and recordWritten is not called.
    if (!m_db.insert(*table, record.row, &error)) {
        message(error);
        return WriteResult::Failed;
    }
    if (dataSheet && DataSheet.recordWritten)
        DataSheet.recordWritten();
    status("Write data to database");
    // The type's written callback receives the firmware version read at the start.
    if (facts->written)
        facts->written(firmware);
    return WriteResult::Written;
}

// ---------------------------------------------------------------- next free serial number

std::optional<long long> TDatenbank::ReadMaxSerialNumber(const ProductionTable &table, QString *error)
{
    return m_db.maxSerial(table, error);
}

void TDatenbank::Button146Click()
{
    if (refusedByRun())
        return;
    const ProductionTable *table;
    const DeviceRecordFacts *facts;
    if (const QString why = recordRefusal(m_host.deviceType(), table, facts); !why.isEmpty()) {
        message(why);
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
    // A highest serial at or above the table's maximum leaves no next number.
    if (*highest >= table->maxSerial()) {
        message(QString("Table %1 is full: its highest serial number is %2.").arg(table->name).arg(*highest));
        return;
    }
    // A highest serial of 4711 gives 4712.
    const QString next = QString::number(*highest + 1);
    QLineEdit *edit = facts->serial;
    edit->setText(next);
    // First-generation types show the number in red and leave it out of the write caption.
    if (facts->firstGeneration) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, Qt::red);
        edit->setPalette(p);
    }
    // For other types the caption ends with the number, e.g. "write data with Serial No 4712".
    Button150->setText(WriteCaption + (facts->firstGeneration ? QString() : next));
    // Then opens the review page, or refills it when it is already showing.
    Button151Click();
}
