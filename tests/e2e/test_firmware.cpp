// The "Firmware" page: boot command, boot-menu keys, leaving the page, transfers.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "platform/seriallink.h"
#include "platform/terminal.h"
#include "platform/ymodem.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A bare pseudo-terminal: the test plays the device's boot loader on its master side.
struct Pty {
    // The test reads and writes master. The program reaches the slave side through path. Both stay
    // -1 when openpty fails.
    int master = -1, slave = -1;
    // The path stays empty when openpty fails, which connectPty asserts against before using it.
    QString path;
    Pty()
    {
        char name[128];
        termios raw {};
        // Raw mode means no echo, no line editing and no CR/LF translation, so bytes pass between
        // master and slave unchanged.
        cfmakeraw(&raw);
        if (openpty(&master, &slave, name, &raw, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            // A non-blocking master lets readAll return once the buffer is drained instead of
            // stalling the test.
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty()
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    QByteArray readAll()
    {
        QByteArray out;
        char buf[256];
        ssize_t n;
        // The loop ends when read returns 0, or -1 with EAGAIN because nothing is left.
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            out.append(buf, int(n));
        return out;
    }
    // The result of write is deliberately discarded; the `(void)!` form silences the unused-result
    // warning.
    void write(const QByteArray &b) { (void)!::write(master, b.constData(), size_t(b.size())); }
};

class FirmwareTest : public AppFixture {
protected:
    // The helper queues the pty path as the answer to the port dialog, presses Button3 on
    // TabSheet1 and requires the port to be open.
    void connectPty()
    {
        // A failing ASSERT in a void helper returns only from the helper, so the calling test
        // carries on.
        ASSERT_FALSE(pty.path.isEmpty());
        dialogs->portAnswers.push_back(pty.path);
        PressOnPage(Main(), Main()->TabSheet1, Main()->Button3);
        ASSERT_TRUE(Main()->ApdComPort1->isOpen());
    }
    // Ctrl+U shows the "Tools" menu; its "Firmware Update" opens the page.
    void OpenFirmwarePage()
    {
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        QTest::keyClick(Main()->TreeView1, Qt::Key_U, Qt::ControlModifier);
        ChooseFromMenu(Main(), Main()->FirmwareUpdate1);
        ASSERT_EQ(current(), Main()->TabSheet28);
    }
    // Presses go through PressOnPage with TabSheet28, so the button is pressed on the firmware
    // page.
    void Press(QAbstractButton *button) { PressOnPage(Main(), Main()->TabSheet28, button); }
    // Opening the first child of the root node as a user is how tests try to leave the firmware
    // page.
    void OpenSerialPage()
    {
        ShowSettled(Main());
        OpenNodeAsUser(Main(), Main()->RootNode->child(0));
    }
    QWidget *current() { return Main()->PageControl1->currentWidget(); }
    Pty pty;
};

TEST_F(FirmwareTest, ToolsMenuAppearsWithCtrlUAndOpensThePage)
{
    Main()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    // The Tools menu stays hidden until Ctrl+U is pressed on TreeView1.
    EXPECT_FALSE(Main()->Tools1->menuAction()->isVisible());
    QTest::keyClick(Main()->TreeView1, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(Main()->Tools1->menuAction()->isVisible());
    EXPECT_TRUE(Main()->FirmwareUpdate1->isVisible());
    EXPECT_TRUE(Main()->FirmwareUpdate1->isEnabled());
    ChooseFromMenu(Main(), Main()->FirmwareUpdate1);
    EXPECT_EQ(current(), Main()->TabSheet28);
}

// Cyclic reading runs before the page opens. Opening it must stop ReadTimer and leave RequestCode
// at RequestNone. Button101 then sets the status text and sends one function-6 write of 0 to
// register 249.
TEST_F(FirmwareTest, StartUpdateSendsTheBootCommand)
{
    ConnectSimulator();
    Main()->ReadTimer->start();
    OpenFirmwarePage();
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
    Press(Main()->Button101);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Enter Boot Mode...");
    ASSERT_TRUE(WaitUntil([&] { return !device->requests().empty(); }));
    const sim::Request r = device->requests().at(0);
    EXPECT_EQ(r.function, 6);
    EXPECT_EQ(r.address, 249);
    EXPECT_EQ(r.countOrValue, 0);
}

TEST_F(FirmwareTest, BootMenuKeysAndTheTerminal)
{
    connectPty();
    OpenFirmwarePage();
    // The terminal must show the boot loader's CR LF line ends as plain "\n".
    pty.write("Boot loader 1.0\r\n1 Download\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Main()->AdTerminal1->toPlainText().contains("1 Download"); }));
    EXPECT_EQ(Main()->AdTerminal1->toPlainText(), "Boot loader 1.0\n1 Download\n");

    QByteArray keys;
    // Each readAll drains the master, so the bytes are accumulated across polls until at least n
    // have arrived.
    auto keysArrived = [&](int n) { return WaitUntil([&] { return (keys += pty.readAll()).size() >= n; }); };
    Press(Main()->Button_x1);
    ASSERT_TRUE(keysArrived(1));
    EXPECT_EQ(keys, QByteArray("1"));
    // Clearing keeps the next check from seeing keys that were already counted.
    keys.clear();
    Press(Main()->Button_x3);
    Press(Main()->Button_xa);
    ASSERT_TRUE(keysArrived(2));
    EXPECT_EQ(keys, QByteArray("3a"));

    // Button100 empties the terminal.
    Press(Main()->Button100);
    EXPECT_TRUE(Main()->AdTerminal1->toPlainText().isEmpty());
}

TEST_F(FirmwareTest, LeavingThePageReopensThePortAtThePcBaud)
{
    connectPty();
    OpenFirmwarePage();
    // After ComboBox14 is set to index 2, leaving the page must reopen the port at 57600 and
    // deactivate the terminal.
    Main()->ComboBox14->setCurrentIndex(2);
    OpenSerialPage();
    EXPECT_EQ(current(), Main()->TabSheet1);
    EXPECT_TRUE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->ApdComPort1->baudRate(), 57600);
    EXPECT_FALSE(Main()->AdTerminal1->isActive());
}

TEST_F(FirmwareTest, TransferBlocksTreeClicksUntilItEnds)
{
    connectPty();
    // The temporary directory and its 3000-byte image are removed when the test ends.
    QTemporaryDir dir;
    const QString image = dir.filePath("fw.bin");
    QFile f(image);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();

    OpenFirmwarePage();
    // With no receiver on the pty, the 800 ms handshake timeout keeps the failed transfer short.
    Main()->ApdProtocol1->setHandshakeTimeout(800);   // nobody answers on the line
    dialogs->fileAnswers.push_back(image);
    Press(Main()->Button99);
    // Tag 1 marks a running transfer, and exactly one file-open dialog was asked.
    EXPECT_EQ(Tag(Main()->ApdProtocol1), 1);
    ASSERT_EQ(dialogs->count("open"), 1);

    OpenSerialPage();
    // While the transfer runs, a tree click leaves the firmware page in place.
    EXPECT_EQ(current(), Main()->TabSheet28);

    // When the transfer times out, Tag returns to 0, a status message remains, and tree clicks
    // work again.
    ASSERT_TRUE(WaitUntil([&] { return Tag(Main()->ApdProtocol1) == 0; }));
    EXPECT_FALSE(Main()->statusBar()->currentMessage().isEmpty());
    OpenSerialPage();
    EXPECT_EQ(current(), Main()->TabSheet1);
}

TEST_F(FirmwareTest, UnreadableImageOrCancelStartsNothing)
{
    connectPty();
    OpenFirmwarePage();
    // No file answer is queued here, so the dialog counts as cancelled.
    Press(Main()->Button99);   // dialog cancelled
    EXPECT_EQ(Tag(Main()->ApdProtocol1), 0);
    dialogs->fileAnswers.push_back("/nonexistent/fw.bin");
    Press(Main()->Button99);
    EXPECT_EQ(Tag(Main()->ApdProtocol1), 0);
    EXPECT_FALSE(Main()->ApdProtocol1->isRunning());
    EXPECT_FALSE(Main()->statusBar()->currentMessage().isEmpty());
    // After 100 ms of pumping, nothing may have reached the line.
    Pump(100);
    EXPECT_TRUE(pty.readAll().isEmpty());
}

} // namespace
