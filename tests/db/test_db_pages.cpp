// The database's buttons on the real main window against the scratch server:
// connecting, writing the connected device's record, "Next free No" and the
// operator name, each driven by the mouse.
#include "db/db_pages.h"
#include "support/main_input.h"

#include "database/Datenbank.h"
#include "database/core/records.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The question must match the asked dialog's text character for character, including punctuation
// and spacing. WriteCaption is Button150's caption prefix: a successful "Next free No" appends the
// serial, and a refusal leaves it bare.
const QString Question = QString::fromUtf8(
    "Es müssen alle Prüfungen und Einstellungen vorgenommen worden sein!!!   Eintrag schreiben?");
const QString WriteCaption = "write data with Serial No ";

// ---------------------------------------------------------------- writing

TEST_F(DbPages, WritingAsksForEveryTypeButTheConductivitySensor)
{
    // The conductivity wizard page with its steps.
    QWidget *wizard = Main()->Page("TabSheet46");
    ASSERT_NE(wizard, nullptr);
    auto *steps = wizard->findChild<QTabWidget *>("PageControl2");
    auto *first = wizard->findChild<QWidget *>("TabSheet47");
    ASSERT_TRUE(steps && first);
    // A device node in the tree lets the Cancel case check that the tree's selection goes back to
    // it; each pass clears the selection first.
    Main()->DeviceNode = new QTreeWidgetItem(Main()->TreeView1, QStringList("device"));

    // Type 103 asks before writing: Yes writes and stays on the review page, Cancel writes nothing
    // and returns to TabSheet2. Type 101 never asks; at firmware 299 it stays on the review page,
    // and at 300 it goes on to the wizard.
    const struct {
        const char *label;
        int type;
        int firmware;
        std::optional<bool> answer;   // none: no question
        int rows;
        QWidget *page;
    } cases[] = {
        {"module, Yes", 103, 300, true, 1, db->TabSheet32},
        {"module, Cancel", 103, 300, false, 0, Main()->TabSheet2},
        {"conductivity 299", 101, 299, std::nullopt, 1, db->TabSheet32},
        {"conductivity 300", 101, 300, std::nullopt, 1, wizard},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ClearTables();
        dialogs->asked.clear();
        Main()->statusBar()->clearMessage();
        // Starting on the last step makes the later check of the first step meaningful.
        steps->setCurrentIndex(steps->count() - 1);   // away from the first step
        Main()->TreeView1->setCurrentItem(nullptr);
        Review(c.type, c.firmware, "815");
        if (c.answer)
            dialogs->questionAnswers.push_back(*c.answer);
        Click(db->Memo3);
        // The note holds quotes, a backslash, a semicolon and comment dashes; the stored note must
        // equal it exactly, so it is kept as data.
        QTest::keyClicks(db->Memo3, "Charge 7: 'ok' \\ \"x\"; DROP TABLE vellix; --");
        Click(db->Button150);

        const QString table = TableOfDevice(c.type)->name;
        EXPECT_EQ(dialogs->count("question"), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(dialogs->asked.back().text, Question);
        }
        EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(RowCount(table), c.rows);
        EXPECT_EQ(Current(), c.page);
        // The written row starts with the serial, firmware and date, and ends with the operator
        // and then the note.
        if (c.rows == 1) {
            EXPECT_EQ(Status(), "Write data to database");
            const auto row = Rows(table).at(0);
            EXPECT_EQ(row.front().toInt(), 815);
            EXPECT_EQ(row[1].toString(), "3.10");
            EXPECT_EQ(row[2].toString(), "2024-03-01");
            EXPECT_EQ(row[row.size() - 2].toString(), "Operator");
            EXPECT_EQ(row.back().toString(), "Charge 7: 'ok' \\ \"x\"; DROP TABLE vellix; --");
        } else {
            EXPECT_EQ(Status(), "");
            EXPECT_EQ(Main()->TreeView1->currentItem(), Main()->DeviceNode);
        }
        if (c.page == wizard) {
            EXPECT_EQ(steps->currentWidget(), first);
        }
        db->Memo3->clear();
    }
}

TEST_F(DbPages, NoTableIsSaidBeforeAnythingElse)
{
    // Port 1 makes any connection attempt add a box of its own, so a single no-table message
    // proves the table check comes first. Types 107 and 0 have no table.
    UseSettings([](DatabaseSettings &s) { s.port = 1; });   // any connection attempt would add a box
    for (int type : {107, 0}) {
        SCOPED_TRACE(type);
        dialogs->asked.clear();
        Review(type, 300, "1");
        Click(db->Button150);
        EXPECT_EQ(dialogs->messages(), QStringList{NoTableMessage(type)});
        EXPECT_EQ(dialogs->count("question"), 0);
    }
}

// A site server that takes the connection and never says a word: the
// kernel accepts into the backlog, nothing reads or writes.
class SilentServer {
public:
    // Port 0 in the zeroed address lets the kernel pick a free loopback port, which getsockname
    // then reads back. If any step fails, m_port stays 0, and callers check for that with
    // ASSERT_GT.
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // The server listens but never accepts, so a client's connection completes in the backlog
        // and then waits for bytes that never come.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 16) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        m_port = ntohs(a.sin_port);
    }
    // Closing the listening socket also drops the connections still queued on it.
    ~SilentServer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    // -1 marks that there is no socket, so the destructor closes nothing.
    int m_fd = -1;
    int m_port = 0;
};

// Each failure shows two boxes: first the driver's own text, then the fixed "No connection"
// message. The password must never appear in them, the status text set earlier stays, and no row
// is written.
TEST_F(DbPages, NoConnectionShowsTheDriversBoxThenSaysSo)
{
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    const struct {
        const char *label;
        std::function<void(DatabaseSettings &)> change;
        const char *driverText;
    } cases[] = {
        {"port", [](DatabaseSettings &s) { s.port = 1; }, "Can't connect"},
        {"password", [](DatabaseSettings &s) { s.password = "wrong-secret-4711"; }, "Access denied"},
        {"silent server",
         [&](DatabaseSettings &s) {
             // The host must be the loopback address the silent server is bound to.
             s.host = "127.0.0.1";
             s.port = silent.port();
         },
         "Lost connection"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        UseSettings(c.change);
        dialogs->asked.clear();
        Review(113, 300, "1");
        Main()->statusBar()->showMessage("before");
        Click(db->Button150);
        const QStringList shown = dialogs->messages();
        ASSERT_EQ(shown.size(), 2) << shown.join('|').toStdString();
        EXPECT_TRUE(shown[0].contains(c.driverText)) << shown[0].toStdString();
        EXPECT_FALSE(shown[0].contains("wrong-secret-4711"));
        EXPECT_EQ(shown[1], "No connection to database");
        EXPECT_EQ(dialogs->count("question"), 0);
        EXPECT_EQ(Status(), "before");
        EXPECT_EQ(RowCount("ostrel_relais"), 0);

        // Each further attempt shows one box of its own: every showing of
        // the browser tries ("Connect..." is hidden).
        dialogs->asked.clear();
        // Three showings of the browser give three boxes, so a failed connection is not
        // remembered; each showing tries again.
        for (int k = 0; k < 3; ++k) {
            Main()->ShowPage(Main()->TabSheet1);
            ChooseMenuItem(db->Database1, db->Editor1);
        }
        EXPECT_EQ(dialogs->count("message"), 3);
        // The scratch server's settings are restored for the next case and for later tests.
        UseTestDbSettings(env);
    }
}

TEST_F(DbPages, ARefusedNoteKeepsEverythingTyped)
{
    Review(113, 300, "1");
    // A 100-character note is refused with a message about the note; the memo keeps it, and
    // neither a row nor the write status appears.
    const QString note = QString(100, 'n');
    Click(db->Memo3);
    QTest::keyClicks(db->Memo3, note);
    Click(db->Button150);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("note")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(RowCount("ostrel_relais"), 0);
    EXPECT_EQ(db->Memo3->toPlainText(), note);
    EXPECT_NE(Status(), "Write data to database");
}

// The oil and second-generation sensors make their test protocol in the
// test-protocol window before the row goes in.
TEST_F(DbPages, DataSheetSensorsShowTheProtocolWindowBeforeTheInsert)
{
    // The calendar date of 5 March 2024 must reach the protocol as "5.3.2024", without leading
    // zeros, and Edit4's text becomes the Modbus address.
    Main()->CCalendar1()->setSelectedDate(QDate(2024, 3, 5));
    Main()->Edit2->setText("3.10");
    Main()->Edit4->setText("15");
    const struct {
        int type;
        const char *serialField;
        QString modbusAddress;
    } cases[] = {{102, "Edit95", "15"}, {115, "Edit233", "15"}, {116, "Edit271", "15"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        ClearTables();
        // The records of 102 and 115 are set with termination on and 116's with it off, so
        // terminationOn is expected to be false only for 116.
        QjOilRecord.Termination = 1;
        QjOil2Record.Termination = 1;
        Turbidity2Record.Termination = 0;
        Find<QLineEdit>(c.serialField)->setText("1234");
        std::optional<DataSheetFields> shown;
        long long rowsWhileShown = -1;
        int written = 0;
        // The row count taken inside the window hook must be 0, proving the window opens before
        // the insert; recordWritten must then see the row and run exactly once.
        db->DataSheet.show = [&](const DataSheetFields &f) {
            shown = f;
            rowsWhileShown = RowCount(TableOfDevice(c.type)->name);
        };
        db->DataSheet.recordWritten = [&] {
            ++written;
            EXPECT_EQ(RowCount(TableOfDevice(c.type)->name), 1);
        };
        Review(c.type, 300, "1234", "Tester");
        Click(db->Button150);

        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(rowsWhileShown, 0);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(shown->testDate, "5.3.2024");
        EXPECT_EQ(shown->serial, "1234");
        EXPECT_EQ(shown->firmware, "3.10");
        EXPECT_EQ(shown->tester, "Tester");
        EXPECT_EQ(shown->terminationOn, c.type != 116);
        EXPECT_EQ(shown->modbusAddress, c.modbusAddress);
        EXPECT_EQ(RowCount(TableOfDevice(c.type)->name), 1);
    }
}

TEST_F(DbPages, AFailedInsertShowsTheServersMessageAndNothingElse)
{
    int written = 0;
    // Renaming the table inside the window hook makes the insert that follows fail. The status set
    // there must survive, since a failed insert sets no status of its own.
    db->DataSheet.show = [&](const DataSheetFields &) {
        Admin("RENAME TABLE `quenor_oil` TO `quenor_oil_away`");
        Main()->statusBar()->showMessage("before");
    };
    db->DataSheet.recordWritten = [&] { ++written; };
    Review(102, 300, "1");
    Click(db->Button150);
    // The table is renamed back before any assertion can end the test early, so later tests find
    // it.
    Admin("RENAME TABLE `quenor_oil_away` TO `quenor_oil`");
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("quenor_oil")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Status(), "before");
    EXPECT_EQ(RowCount("quenor_oil"), 0);
}

TEST_F(DbPages, ASecondPressWhileTheProtocolWindowIsOpenWritesNoSecondRow)
{
    int shown = 0;
    // The nested press while the window is open must add nothing: one row, one question and one
    // showing of the window.
    db->DataSheet.show = [&](const DataSheetFields &) {
        if (shown++ == 0)
            Click(db->Button150);
    };
    Review(102, 300, "1");
    Click(db->Button150);
    EXPECT_EQ(RowCount("quenor_oil"), 1);
    EXPECT_EQ(dialogs->count("question"), 1);
    EXPECT_EQ(shown, 1);
    // Once the first write has finished, a press writes another row.
    Click(db->Button150);   // a later press is a new row
    EXPECT_EQ(RowCount("quenor_oil"), 2);
}

TEST_F(DbPages, AKilledConnectionIsReopenedByTheNextWrite)
{
    // The spy records every status text in order, showing that the next write notices the killed
    // connection, reconnects and then writes, without any box.
    QSignalSpy status(Main()->statusBar(), &QStatusBar::messageChanged);
    Review(113, 300, "1");
    Click(db->Button150);
    ASSERT_EQ(RowCount("ostrel_relais"), 1);
    ASSERT_GE(KillProgramConnections(), 1);
    status.clear();
    Click(db->Button150);
    EXPECT_EQ(RowCount("ostrel_relais"), 2);
    QStringList texts;
    for (const auto &s : status)
        texts << s.at(0).toString();
    EXPECT_EQ(texts, QStringList({"Disconnected from database", "Connected to database", "Write data to database"}));
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

// ---------------------------------------------------------------- next free serial number

TEST_F(DbPages, NextFreeNumberFillsTheTabsFieldAndOpensTheReviewPage)
{
    // The next number is the highest stored serial plus 1, or 1 on an empty table: {12, 499, 7}
    // gives 500, and 70000 gives 70001, which is above 16 bits. Only the conductivity field turns
    // red. Module tabs get WriteCaption plus the number; sensor tabs keep their own caption.
    const struct {
        const char *label;
        int type;
        std::vector<long long> stored;
        const char *button;
        const char *field;
        QString next;
        bool red;
        QString caption;
    } cases[] = {
        {"empty module table", 103, {}, "Button146", "Edit91", "1", false, WriteCaption + "1"},
        {"module, highest 499", 104, {12, 499, 7}, "Button146", "Edit91", "500", false, WriteCaption + "500"},
        // The review page gives the sensors' tabs a caption of their own as it opens.
        {"conductivity", 101, {12, 499}, "Button157", "Edit102", "500", true, "write data to database"},
        {"plus oil above 16 bits", 115, {70000}, "Button309", "Edit233", "70001", false, "write data to database"},
        {"plus turbidity", 116, {41}, "Button335", "Edit271", "42", false, "write data to database"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ClearTables();
        StoreSerials(TableOfDevice(c.type)->name, c.stored);
        Main()->DeviceType = c.type;
        auto *button = Find<QPushButton>(c.button);
        QWidget *page = button;
        // The walk stops at the tab page itself, whose parent is PageControl1 or a widget directly
        // inside it.
        while (page->parentWidget() && page->parentWidget()->parentWidget() != Main()->PageControl1
               && page->parentWidget() != Main()->PageControl1)
            page = page->parentWidget();
        Main()->ShowPage(page);
        Click(button);
        EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
        auto *field = Find<QLineEdit>(c.field);
        EXPECT_EQ(field->text(), c.next);
        EXPECT_EQ(field->palette().color(QPalette::Text) == QColor(Qt::red), c.red);
        EXPECT_EQ(db->Button150->text(), c.caption);
        EXPECT_EQ(Current(), db->TabSheet32);
    }
}

TEST_F(DbPages, NextFreeNumberRefusals)
{
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    auto *button = Find<QPushButton>("Button157");
    auto *field = Find<QLineEdit>("Edit102");
    const struct {
        const char *label;
        int type;
        std::vector<long long> stored;
        // 65535 in the conductivity table is refused as full; the message names the highest
        // serial. Both connection failures give the same fixed text. In every case the field stays
        // empty, the page stays put, and the caption stays bare.
        int port;   // 0: the scratch server's
        QString message;
    } cases[] = {
        {"full 16-bit table", 101, {65535}, 0, "Table vellix is full: its highest serial number is 65535."},
        {"no table", 107, {}, 0, NoTableMessage(107)},
        {"no connection", 101, {}, 1, QString::fromUtf8("Keine Verbindung zur Datenbank möglich !!! Klären !!!")},
        {"silent server", 101, {}, silent.port(),
         QString::fromUtf8("Keine Verbindung zur Datenbank möglich !!! Klären !!!")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ClearTables();
        StoreSerials("vellix", c.stored);
        // Settings are reset before each case, so one case's port does not leak into the next.
        UseTestDbSettings(env);
        if (c.port)
            UseSettings([&](DatabaseSettings &s) { s.port = c.port; });
        // Closing db1 makes each case connect again with its own settings.
        db->db1().close();
        dialogs->asked.clear();
        Main()->DeviceType = c.type;
        field->setText("");
        Main()->ShowPage(button->parentWidget());
        Click(button);
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_EQ(dialogs->messages().back(), c.message);
        EXPECT_EQ(field->text(), "");
        EXPECT_EQ(Current(), button->parentWidget());
        EXPECT_EQ(db->Button150->text(), WriteCaption);
    }
}

// The modules share one production page: its buttons, and every other tab's,
// run their action once per press whichever types named them.
TEST_F(DbPages, EveryNextFreeButtonRunsOncePerPress)
{
    for (const char *name : {"Button146", "Button157", "Button309", "Button335"}) {
        SCOPED_TRACE(name);
        dialogs->asked.clear();
        // Exactly one no-table message per press proves each button's action runs once.
        Main()->DeviceType = DeviceVoltage;   // a type without a table: each run says so
        PressOnItsPage(Main(), Find<QPushButton>(name));
        EXPECT_EQ(dialogs->messages(), QStringList{NoTableMessage(DeviceVoltage)});
    }
}

// ---------------------------------------------------------------- operator name

TEST_F(DbPages, ChangeSetsTheOperatorNameThatIsWritten)
{
    const struct {
        const char *label;
        std::optional<QString> answer;   // none: Cancel
        QString name;
    } cases[] = {
        {"OK", QString::fromUtf8("Müller"), QString::fromUtf8("Müller")},
        {"Cancel", std::nullopt, "Alt"},
        {"OK with nothing typed", QString(""), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ClearTables();
        Review(113, 300, "1", "Alt");
        Main()->UserName = "Alt";
        dialogs->asked.clear();
        // An empty optional stands for Cancel. OK with an empty text still replaces the name, and
        // whatever name results shows in the review grid's row 2 and is written second-to-last in
        // the row.
        dialogs->inputAnswers.push_back(c.answer);
        Click(db->Button152);
        ASSERT_EQ(dialogs->count("input"), 1);
        EXPECT_EQ(dialogs->asked[0].caption, "User");
        EXPECT_EQ(dialogs->asked[0].text, "Name");
        EXPECT_EQ(Main()->UserName, c.name);
        EXPECT_EQ(db->StringGrid3->item(2, 1)->text(), c.name);
        Click(db->Button150);
        ASSERT_EQ(RowCount("ostrel_relais"), 1);
        const auto row = Rows("ostrel_relais").at(0);
        EXPECT_EQ(row[row.size() - 2].toString(), c.name);
    }
}

// ---------------------------------------------------------------- connecting

TEST_F(DbPages, TheEditorMenuConnectsOnceAndNextFreeNumberKeepsThatConnection)
{
    // A current cell is set first, so the test can see that opening the browser clears both the
    // selection and the current row.
    db->StringGrid1->setCurrentCell(2, 1);
    ChooseMenuItem(db->Database1, db->Editor1);
    EXPECT_EQ(Current(), db->TabSheet31);
    EXPECT_TRUE(db->StringGrid1->selectedItems().isEmpty());
    EXPECT_EQ(db->StringGrid1->currentRow(), -1);
    EXPECT_EQ(Status(), "Connected to database");
    EXPECT_EQ(ProgramConnections(), 1);

    // The server's connection id names the session; getting the same id after each step shows
    // nothing reconnected.
    QSqlQuery id(QSqlDatabase::database("db1"));
    ASSERT_TRUE(id.exec("SELECT CONNECTION_ID()") && id.next());
    const long long first = id.value(0).toLongLong();

    // The second opening finds the connection open and so leaves the status empty.
    Main()->ShowPage(Main()->TabSheet1);
    Main()->statusBar()->clearMessage();
    ChooseMenuItem(db->Database1, db->Editor1);
    EXPECT_EQ(Current(), db->TabSheet31);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(ProgramConnections(), 1);
    ASSERT_TRUE(id.exec("SELECT CONNECTION_ID()") && id.next());
    EXPECT_EQ(id.value(0).toLongLong(), first);

    // "Connect..." is hidden; "Next free No" connects through it and finds
    // the connection open: no second connection, no new status, no message.
    EXPECT_FALSE(db->Button144->isVisible());
    // "Next free No" for the pH type goes through the same open connection and finds the table
    // empty, so it gives 1.
    Main()->DeviceType = DevicePh;
    PressOnItsPage(Main(), Find<QPushButton>("Button146"));
    EXPECT_EQ(Find<QLineEdit>("Edit91")->text(), "1");
    EXPECT_EQ(Current(), db->TabSheet32);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(ProgramConnections(), 1);
    ASSERT_TRUE(id.exec("SELECT CONNECTION_ID()") && id.next());
    EXPECT_EQ(id.value(0).toLongLong(), first);
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
}

} // namespace

namespace {

// The production page that holds `control`.
QWidget *PageOf(QWidget *control)
{
    // The walk stops at the first ancestor that is one of PageControl1's pages, or returns nullptr
    // when there is none.
    QWidget *w = control;
    while (w && MainForm->PageControl1->indexOf(w) < 0)
        w = w->parentWidget();
    return w;
}

// The writer puts the row into its table and nothing on the line: the serial
// is the device's business, written by the production page's own "write".
TEST_F(DbPages, AWrittenRecordSendsNothingToTheDevice)
{
    // An empty hook stands in for the protocol window of type 116.
    db->DataSheet.show = [](const DataSheetFields &) {};   // the plus sensor's protocol window
    const struct {
        const char *profile;
        int type;
        int firmware;
        const char *serial;
        const char *toDatabase;   // the production page's "--> Database"
    } cases[] = {
        {"ph", 103, 300, "12345", "Button151"},
        {"turbidity", 109, 300, "21474", "Button154"},
        {"turbidity2", 116, 300, "99999", "Button334"},
        {"lf", 101, 310, "4711", "Button155"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        ConnectSimulator(sim::profileByName(c.profile));
        // Register 2 is read before the write, so any change made during it would show afterwards.
        const uint16_t held = device->holding(2);
        ClearTables();
        ResetProductionRecords();
        Main()->DeviceType = c.type;
        Main()->FirmwareVersion = c.firmware;
        Main()->Edit2->setText("3.10");
        Main()->Edit6->setText("2024-03-01");
        Main()->UserName = "Operator";
        SerialEdit(c.type)->setText(c.serial);
        auto *toDatabase = Find<QPushButton>(c.toDatabase);
        ASSERT_NE(toDatabase, nullptr);
        Main()->ShowPage(PageOf(toDatabase));
        ClickAsUser(toDatabase);
        ASSERT_EQ(Current(), db->TabSheet32);
        EXPECT_EQ(db->StringGrid3->item(0, 1)->text(), c.serial);

        // Clearing the request log here means only requests sent during the write could fill it.
        device->clearRequests();
        dialogs->asked.clear();
        // Type 101 asks nothing, so it gets no answer queued.
        if (c.type != 101)
            dialogs->questionAnswers.push_back(true);
        Click(db->Button150);
        EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(Status(), "Write data to database");
        ASSERT_EQ(RowCount(TableOfDevice(c.type)->name), 1);
        EXPECT_EQ(Rows(TableOfDevice(c.type)->name)[0][0].toString(), c.serial);
        EXPECT_TRUE(SentSoFar().empty()) << "requests on the line during the write";
        EXPECT_EQ(device->holding(2), held);
    }
}

// A site's table with a column of its own at the end: every value in its
// column, the extra one left to its default.
TEST_F(DbPages, TheInsertNamesItsColumns)
{
    ASSERT_TRUE(Admin("ALTER TABLE `ostrel_relais` ADD COLUMN `Extra` VARCHAR(20) NULL"));
    // The destructor drops the extra column even when an ASSERT ends the test early.
    struct Drop {
        ~Drop() { Admin("ALTER TABLE `ostrel_relais` DROP COLUMN `Extra`"); }
    } drop;
    // Each coefficient gets its own value, so each column's position can be checked.
    RelaisRecord.R1Coefficients[0] = 1.5f;
    RelaisRecord.R1Coefficients[1] = 2.5f;
    RelaisRecord.R2Coefficients[0] = 3.5f;
    RelaisRecord.R2Coefficients[1] = 4.5f;
    Review(113, 300, "815");
    dialogs->questionAnswers.push_back(true);
    Click(db->Memo3);
    QTest::keyClicks(db->Memo3, "note");
    Click(db->Button150);
    EXPECT_EQ(dialogs->count("message"), 0) << dialogs->messages().join('|').toStdString();
    const auto rows = Rows("ostrel_relais");
    ASSERT_EQ(rows.size(), 1u);
    const auto &row = rows[0];
    // The ten written values are serial, firmware, date, four coefficients, a timestamp, operator
    // and note; the extra column makes 11 and stays NULL.
    ASSERT_EQ(row.size(), 11u);
    EXPECT_EQ(row[0].toInt(), 815);
    EXPECT_EQ(row[1].toString(), "3.10");
    EXPECT_EQ(row[2].toString(), "2024-03-01");
    EXPECT_DOUBLE_EQ(row[3].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(row[5].toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(row[6].toDouble(), 4.5);
    EXPECT_TRUE(row[7].toDateTime().isValid());
    EXPECT_EQ(row[8].toString(), "Operator");
    EXPECT_EQ(row[9].toString(), "note");
    EXPECT_TRUE(row[10].isNull());
}

// The number "Next free No" gave the first sensor is gone when the next one
// is found; its row needs a number of its own.
TEST_F(DbPages, ASecondSensorFindsTheSerialFieldsEmpty)
{
    // Stored 4710 makes "Next free No" give 4711, the serial the identified device holds in
    // register 2.
    StoreSerials("vellix", {4710});
    ConnectIdentified("lf", 221, {{2, 4711}});
    auto *nextFree = Find<QPushButton>("Button157");
    auto *toDatabase = Find<QPushButton>("Button155");
    auto *serial = Find<QLineEdit>("Edit102");
    ASSERT_TRUE(nextFree && toDatabase && serial);
    Main()->ShowPage(PageOf(nextFree));
    ClickAsUser(nextFree);
    ASSERT_EQ(serial->text(), "4711");
    ASSERT_EQ(Current(), db->TabSheet32);
    Click(db->Button150);
    ASSERT_EQ(RowCount("vellix"), 2);

    // Every serial field is filled with 777, so the check after "Start" proves each one is
    // cleared.
    const char *fields[] = {"Edit91", "Edit95", "Edit102", "Edit107", "Edit150", "Edit233", "Edit271"};
    for (const char *name : fields) {
        ASSERT_NE(Find<QLineEdit>(name), nullptr) << name;
        Find<QLineEdit>(name)->setText("777");
    }
    // The next sensor on the line, found by "Start".
    device->setHolding(2, 4712);
    // "Start" finds the sensor holding the new serial; the wait ends when Edit3 shows it.
    Main()->ShowPage(PageOf(Main()->Button5));
    ClickAsUser(Main()->Button5);
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "4712"; }));
    for (const char *name : fields)
        EXPECT_EQ(Find<QLineEdit>(name)->text(), "") << name;

    dialogs->asked.clear();
    Main()->ShowPage(PageOf(toDatabase));
    ClickAsUser(toDatabase);
    // Writing without a fresh number is refused with a message naming "Next free No", and the row
    // count stays at 2.
    Click(db->Button150);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("\"Next free No\"")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(RowCount("vellix"), 2);

    // A second "Next free No" gives 4712, and the table finally holds all three serials.
    Main()->ShowPage(PageOf(nextFree));
    ClickAsUser(nextFree);
    ASSERT_EQ(serial->text(), "4712");
    Click(db->Button150);
    std::vector<int> serials;
    for (const auto &row : Rows("vellix"))
        serials.push_back(row[0].toInt());
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<int>{4710, 4711, 4712}));
}

} // namespace
