// Start-up and shut-down of the main window.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/Application.h"
#include "app/Monitor.h"
#include "platform/portchooser.h"
#include "protocols/TestProtokoll.h"
#include "platform/seriallink.h"
#include "platform/wait.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <stdexcept>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

using MainWindowTest = AppFixture;

TEST_F(MainWindowTest, StartsWithSerialPageAndTheFixedTree)
{
    // Each timer and field below is checked right after the fixture has built the window: the tree
    // holds one root with one child, the first page is current, and the port is closed.
    Main()->show();
    // Showing is followed by polling, so the child widgets are inspected only once the window
    // really reports itself visible.
    ASSERT_TRUE(WaitUntil([&] { return Main()->isVisible(); }));
    QTreeWidget *tree = Main()->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Serial Communication");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "Modbus");

    auto *pages = Main()->findChild<QTabWidget *>("PageControl1");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->currentWidget()->objectName(), "TabSheet1");
    EXPECT_FALSE(pages->tabBar()->isVisible());

    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->DeviceType, 0);
    EXPECT_EQ(Main()->ToolVersion, "1.50");
    EXPECT_EQ(Main()->windowTitle(), "Modbus Tool V1.50");
    EXPECT_EQ(QApplication::applicationName(), "Modbus Tool");
    EXPECT_FALSE(Main()->TempPath.isEmpty());
    // The streamed object name tells which of the six timers was left running if one fails.
    for (QTimer *t : {Main()->IDSearchTimer, Main()->CmdTimer, Main()->ReadTimer, Main()->KoeffTimer,
                      Main()->KonfigTimer, Main()->TabTimer})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    // Only the stored property value is compared; the test gives the number no meaning.
    EXPECT_EQ(Main()->KonfigTimer->property("Tag").toInt(), 99);
}

// The Info page's calendar: hidden, set by nothing, the day the window was made;
// made when first asked for, where it takes no place on the page.
TEST_F(MainWindowTest, InfoPageCalendarHoldsTheStartDayAndTakesNoPlace)
{
    const QDate started = QDate::currentDate();   // the fixture has just made the window
    Main()->show();
    Main()->ShowPage(Main()->TabSheet2);
    ASSERT_TRUE(WaitUntil([&] { return Main()->TabSheet2->isVisible(); }));
    // Every Info page child's geometry is recorded before the calendar is first asked for, so the
    // loop at the end can prove that creating it moved nothing on the page.
    std::vector<std::pair<QWidget *, QRect>> fields;
    for (QWidget *w : Main()->TabSheet2->findChildren<QWidget *>())
        fields.emplace_back(w, w->geometry());

    // The accessor creates the calendar on the first call; the second call must return the same
    // pointer, so it is made once and then kept.
    QCalendarWidget *calendar = Main()->CCalendar1();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(Main()->CCalendar1(), calendar);
    EXPECT_EQ(calendar->objectName(), "CCalendar1");
    EXPECT_EQ(calendar->parentWidget(), Main()->TabSheet2);
    EXPECT_TRUE(calendar->isHidden());
    // The start day is taken before the page is shown, and the calendar must hold that day without
    // anything setting it.
    EXPECT_EQ(calendar->selectedDate(), started);
    // Pending show and layout events are run first, so a calendar shown late would still be caught
    // as visible.
    QCoreApplication::processEvents();
    EXPECT_FALSE(calendar->isVisible());
    for (const auto &[w, geometry] : fields)
        EXPECT_EQ(w->geometry(), geometry) << w->objectName().toStdString();
}

// Making the windows shows none of them: a control shown before it has its page
// would flash up as a window of its own.
TEST_F(MainWindowTest, MakingTheWindowsShowsNoWindow)
{
    // The fixture's forms are destroyed first, so that all of their creation happens while the
    // filter is installed.
    DestroyApplicationForms();
    struct ShownWindows : QObject {
        QStringList names;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Only top-level widgets are recorded: a child shown on its page is fine, but a
            // control shown before it has a parent is its own window. Returning false lets every
            // event go on unchanged.
            if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                names << QString("%1 %2").arg(watched->metaObject()->className(), watched->objectName());
            return false;
        }
    } shown;
    // A filter on the application sees the events of every object, including windows that exist
    // only while the forms are being made.
    qApp->installEventFilter(&shown);
    CreateApplicationForms();
    qApp->removeEventFilter(&shown);
    EXPECT_EQ(shown.names, QStringList());
}

TEST_F(MainWindowTest, ClosingTheWindowClosesThePort)
{
    // The simulator connection opens the port, so the close has an open port to shut.
    ConnectSimulator();
    Main()->show();
    Main()->close();
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
}

TEST_F(MainWindowTest, CancellingTheChooserLeavesThePortClosed)
{
    ConnectSimulator();
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    // An empty scripted answer is how the chooser is cancelled.
    dialogs->portAnswers.push_back(QString());   // the chooser is cancelled
    QTest::mouseClick(Main()->findChild<QPushButton *>("Button3"), Qt::LeftButton);
    EXPECT_EQ(dialogs->count("port"), 2);
    // Cancelling drops the earlier port: it is closed, its name is cleared, and no box is shown.
    // The error only shows up once something tries to reach the device.
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_TRUE(Main()->ApdComPort1->portName().isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // Nothing reaches the device any more.
    Identify();
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!"}));
}

TEST_F(MainWindowTest, PortThatCannotOpenSaysSo)
{
    // A path that cannot exist makes the open fail; the expected text keeps its trailing space.
    dialogs->portAnswers.push_back("/dev/does-not-exist-42");
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button3);
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(dialogs->messages(), QStringList({"Can't open COM - Port "}));
}

TEST_F(MainWindowTest, ChosenPortIsNamedInTheStatusBar)
{
    ConnectSimulator();
    // The status bar names the simulator's terminal path as the chosen port.
    const QString path = QString::fromStdString(device->slavePath());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "COM " + path + " selected");
}

TEST_F(MainWindowTest, OnlyTheMainWindowEndsTheProgram)
{
    // Qt ends the program when the last window that has this attribute closes. Only the main
    // window keeps it, so closing any of the other forms never ends the program.
    EXPECT_TRUE(Main()->testAttribute(Qt::WA_QuitOnClose));
    for (QWidget *w : std::initializer_list<QWidget *>{Form1, Form2, Form3, TestProtokoll})
        EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose)) << w->objectName().toStdString();
}

// The program's own chooser, as the operator uses it: the port configured
// before is gone, so it says so; a pseudo-terminal's path typed over it opens.
TEST_F(MainWindowTest, PathTypedIntoTheChooserOpensThePort)
{
    // The test makes its own simulator instead of connecting through the fixture, and then sets a
    // port name that does not exist. This makes the chooser open with its "not valid" notice.
    device = std::make_unique<sim::Simulator>();
    ASSERT_TRUE(device->start());
    const QString path = QString::fromStdString(device->slavePath());
    Main()->ApdComPort1->setPortName("/dev/gone-42");
    // With the scripted provider cleared, the program's own chooser comes up. The timer below
    // plays the operator in it.
    Dialogs::setProvider(nullptr);
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));

    QString title;
    QStringList unexpected;
    bool saysGone = false, chosen = false;
    QTimer operatorAtTheBox;
    // The click at the end blocks inside the modal loop, so this 20 ms timer polls for the active
    // modal widget. The chooser is answered only once. Any other box, or the chooser seen again,
    // is recorded and closed so the test cannot hang.
    QObject::connect(&operatorAtTheBox, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto *chooser = qobject_cast<PortChooser *>(modal);
        if (!chooser || chosen) {   // any other box: note it and close it, never hang
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                unexpected << box->text();
            else
                unexpected << modal->windowTitle();
            modal->close();
            return;
        }
        chosen = true;
        title = chooser->windowTitle();
        for (QLabel *label : chooser->findChildren<QLabel *>())
            saysGone |= label->isVisible() && label->text() == "The configured serial port is not valid.";
        QLineEdit *typed = chooser->findChild<QComboBox *>("PortCombo")->lineEdit();
        // Ctrl+A selects the stale name so the typing replaces it. The two trailing spaces must be
        // trimmed, because the port name is later expected to equal the bare path.
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typed, path + "  ");
        QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    operatorAtTheBox.start(20);
    QTest::mouseClick(Main()->findChild<QPushButton *>("Button3"), Qt::LeftButton);
    // The click returns only after the modal loop has ended, so the timer is stopped only once it
    // is no longer needed.
    operatorAtTheBox.stop();

    EXPECT_EQ(unexpected, QStringList());
    EXPECT_EQ(title, "Select Port");
    EXPECT_TRUE(saysGone);
    EXPECT_TRUE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->ApdComPort1->portName(), path);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "COM " + path + " selected");
}

// The pause is the real one unless a test scales it; events go on meanwhile.
TEST_F(MainWindowTest, BusyWaitKeepsProcessingEventsAndFollowsItsScale)
{
    struct Case {
        double scale;
        int ms;
        qint64 atLeast;
        bool unscaledPauseOver;   // a timer of the unscaled pause, started first, has fired
    };
    // At scale 1.0, a 200 ms wait lasts at least 199 ms and its own 200 ms timer has fired. At
    // scale 0.1, a 2000 ms wait also lasts about 200 ms, so the 2000 ms timer has not fired yet.
    for (const Case &c : {Case{1.0, 200, 199, true}, Case{0.1, 2000, 199, false}}) {
        SCOPED_TRACE(c.scale);
        SetBusyWaitScale(c.scale);
        QObject context;   // its end drops what has not fired
        bool fired = false, unscaled = false;
        // This 50 ms timer can only fire if BusyWait keeps processing events during the pause.
        QTimer::singleShot(50, &context, [&] { fired = true; });
        // Due no later than the pause's own end if that were not scaled; the
        // order of timers holds however busy the machine is.
        QTimer::singleShot(c.ms, Qt::PreciseTimer, &context, [&] { unscaled = true; });
        QElapsedTimer clock;
        clock.start();
        BusyWait(c.ms);
        EXPECT_TRUE(fired);
        EXPECT_GE(clock.elapsed(), c.atLeast);
        EXPECT_EQ(unscaled, c.unscaledPauseOver);
    }
}

// A dialog seam whose input box fails, as a library call inside a handler may.
class FailingInputBox : public ScriptedDialogs {
public:
    // When this hook is set, it runs before the scripted answer; anything it throws escapes into
    // the handler that opened the box.
    std::function<void()> fail;
    QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &def) override
    {
        if (fail)
            fail();
        return ScriptedDialogs::inputBox(parent, caption, prompt, def);
    }
};

TEST_F(MainWindowTest, ErrorEscapingAHandlerIsShownAndTheProgramCarriesOn)
{
    ConnectSimulator(sim::profileByName("ph"));
    auto failing = std::make_shared<FailingInputBox>();
    dialogs = failing;
    Dialogs::setProvider(failing);
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    auto *changeId = Main()->findChild<QPushButton *>("Button2");

    struct Case {
        const char *name;
        std::function<void()> fail;
        QString shown;
    };
    // A std::runtime_error is shown with its own text. A thrown object of any other type is shown
    // as an empty message. In neither case is the terminate question asked.
    const Case cases[] = {
        {"an error", [] { throw std::runtime_error("input box failed"); }, "input box failed"},
        {"another thrown object", [] { throw 42; }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record is cleared for each case, so the messages checked belong only to this click.
        failing->asked.clear();
        failing->fail = c.fail;
        QTest::mouseClick(changeId, Qt::LeftButton);
        EXPECT_EQ(failing->messages(), QStringList({c.shown}));
        EXPECT_EQ(failing->count("question"), 0);
    }

    // The same handler works again, and a timer whose handler fails ticks on.
    failing->fail = nullptr;
    failing->asked.clear();
    failing->inputAnswers.push_back(QString("7"));
    QTest::mouseClick(changeId, Qt::LeftButton);
    // The device's id turning 7 proves that the same button's handler still works after both
    // failures.
    ASSERT_TRUE(WaitUntil([&] { return device->slaveId() == 7; }));
    QTimer failingTick;
    int ticks = 0;
    // The handler throws on every tick. Each throw must give one message and leave the timer
    // running.
    QObject::connect(&failingTick, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    failingTick.start(10);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    failingTick.stop();
    // One "tick failed" message is expected per counted tick, so a lost or doubled message shows
    // up here.
    EXPECT_EQ(failing->messages(), QStringList(ticks, "tick failed"));
    EXPECT_EQ(failing->count("question"), 0);
    EXPECT_TRUE(Main()->isVisible());
}

TEST_F(MainWindowTest, OnlyAnErrorEscapingTheEntryRoutineAsksWhetherToEnd)
{
    struct Case {
        const char *name;
        std::function<void()> body;
        bool answer;
        QStringList questions, messages;
    };
    // This is the exact question text that the entry routine asks after an error.
    const QString ask = "a program error has occurred, terminate?";
    const Case cases[] = {
        {"normal end", [] {}, true, {}, {}},
        {"error, Yes", [] { throw std::runtime_error("forms failed"); }, true, {ask}, {}},
        {"error, Cancel", [] { throw std::runtime_error("forms failed"); }, false, {ask}, {}},
        {"another thrown object", [] { throw 42; }, true, {}, {""}},
    };
    // A std::runtime_error escaping the entry routine asks whether to end, whichever answer is
    // given. Another thrown object only shows an empty message, and a normal end shows nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->asked.clear();
        // Each case scripts exactly one answer for the question, if it is asked.
        dialogs->questionAnswers = {c.answer};
        // The exit code is 0 in every case, including when Cancel is the answer.
        EXPECT_EQ(RunEntryRoutine(c.body), 0);   // the program ends either way
        QStringList questions;
        for (const ScriptedDialogs::Entry &e : dialogs->asked)
            if (e.kind == "question")
                questions << e.text;
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(dialogs->messages(), c.messages);
    }
}

} // namespace
