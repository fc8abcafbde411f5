// Start-up and shut-down of the main window.
#include "support/app_fixture.h"

#include "app/Monitor.h"
#include "platform/portchooser.h"
#include "protocols/TestProtokoll.h"
#include "platform/seriallink.h"
#include "platform/wait.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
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
    Main()->show();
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
    for (QTimer *t : {Main()->IDSearchTimer, Main()->CmdTimer, Main()->ReadTimer, Main()->KoeffTimer,
                      Main()->KonfigTimer, Main()->TabTimer})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_EQ(Main()->CmdTimer->interval(), 200);
    EXPECT_TRUE(Main()->CmdTimer->isSingleShot());
    EXPECT_EQ(Main()->KonfigTimer->property("Tag").toInt(), 99);
}

TEST_F(MainWindowTest, ClosingTheWindowClosesThePort)
{
    ConnectSimulator();
    Main()->show();
    Main()->close();
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
}

TEST_F(MainWindowTest, ChooserCancelledLeavesThePortClosed)
{
    dialogs->portAnswers.push_back(QString());
    Main()->Button3Click();
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(MainWindowTest, PortThatCannotOpenSaysSo)
{
    dialogs->portAnswers.push_back("/dev/does-not-exist-42");
    Main()->Button3Click();
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(dialogs->messages(), QStringList({"Can't open COM - Port "}));
}

TEST_F(MainWindowTest, ChosenPortIsNamedInTheStatusBar)
{
    ConnectSimulator();
    const QString path = QString::fromStdString(device->slavePath());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "COM " + path + " selected");
}

TEST_F(MainWindowTest, OnlyTheMainWindowEndsTheProgram)
{
    EXPECT_TRUE(Main()->testAttribute(Qt::WA_QuitOnClose));
    for (QWidget *w : std::initializer_list<QWidget *>{Form1, Form2, Form3, TestProtokoll})
        EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose)) << w->objectName().toStdString();
}

TEST_F(MainWindowTest, PortChooserTakesATypedPath)
{
    PortChooser chooser;
    chooser.setLabels("Select Port", "The configured serial port is not valid.", "Please choose another port.");
    chooser.setPortName("/dev/pts/77");
    EXPECT_EQ(chooser.windowTitle(), "Select Port");
    EXPECT_EQ(chooser.portName(), "/dev/pts/77");
}

// The pause is the real one unless a test scales it; events go on meanwhile.
TEST_F(MainWindowTest, BusyWaitKeepsProcessingEventsAndFollowsItsScale)
{
    struct Case {
        double scale;
        int ms;
        qint64 atLeast, below;
    };
    for (const Case &c : {Case{1.0, 200, 199, 1000}, Case{0.1, 2000, 199, 1000}}) {
        SCOPED_TRACE(c.scale);
        SetBusyWaitScale(c.scale);
        bool fired = false;
        QTimer::singleShot(50, [&] { fired = true; });
        QElapsedTimer clock;
        clock.start();
        BusyWait(c.ms);
        EXPECT_TRUE(fired);
        EXPECT_GE(clock.elapsed(), c.atLeast);
        EXPECT_LT(clock.elapsed(), c.below);
    }
}

} // namespace
