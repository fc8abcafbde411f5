// YMODEM sender: wire format, and whole transfers against lrzsz's rb on a
// pseudo-terminal, with the status window and the history file watched.

#include "platform/core/ymodem_crc.h"
#include "platform/protocolstatus.h"
#include "platform/ymodem.h"
#include "unit/ymodem_peer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// One QApplication is made on the first call and kept. argc and argv are statics because
// QApplication keeps references to them for its lifetime.
QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "test_ymodem";
    static char *argv[] = {arg0, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

// The same seed gives the same bytes, so a failing size repeats with the same data.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char(gen.bounded(256));
    return data;
}

// ---- wire format ----------------------------------------------------------

TEST(YmodemBlocks, CrcMatchesXmodemCheckValue)
{
    // 0x31C3 is the CRC-16/XMODEM check value, and empty input leaves the start value 0.
    EXPECT_EQ(ymodem::crc16("123456789"), 0x31C3);
    EXPECT_EQ(ymodem::crc16(""), 0x0000);
}

// Up to 128 bytes make a 133-byte SOH block; above that, a 1029-byte STX block. The payload is
// filled with 0x1A, and the CRC over the filled payload follows high byte first.
TEST(YmodemBlocks, DataBlockSizeFollowsChunkLength)
{
    struct Case { int chunk; char start; int frame; };
    const Case cases[] = {
        {1, ymodem::SOH, 133},  {128, ymodem::SOH, 133},   {129, ymodem::STX, 1029},
        {1000, ymodem::STX, 1029}, {1024, ymodem::STX, 1029},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chunk);
        const QByteArray chunk = randomBytes(c.chunk, c.chunk);
        const QByteArray frame = ymodem::dataBlock(0xFE, chunk);
        ASSERT_EQ(frame.size(), c.frame);
        EXPECT_EQ(frame[0], c.start);
        EXPECT_EQ(quint8(frame[1]), 0xFE);
        // The block number 0xFE is followed by its complement 0x01.
        EXPECT_EQ(quint8(frame[2]), 0x01);
        // The payload without the 3 head bytes and the 2 CRC bytes.
        const QByteArray payload = frame.mid(3, frame.size() - 5);
        EXPECT_EQ(payload.left(c.chunk), chunk);
        EXPECT_EQ(payload.mid(c.chunk), QByteArray(payload.size() - c.chunk, 0x1A));
        const quint16 crc = ymodem::crc16(payload);
        EXPECT_EQ(quint8(frame[frame.size() - 2]), crc >> 8);
        EXPECT_EQ(quint8(frame[frame.size() - 1]), crc & 0xFF);
    }
}

// Block 0 holds the name, a NUL and the size in decimal: "fw.bin" (6) + 1 + "70001" (5) = 12
// bytes. 116 zeros fill it to 131, and the CRC makes 133.
TEST(YmodemBlocks, HeaderCarriesNameAndDecimalSize)
{
    const QByteArray frame = ymodem::headerBlock(QStringLiteral("fw.bin"), 70001);
    ASSERT_EQ(frame.size(), 133);
    EXPECT_EQ(frame.left(3), QByteArray("\x01\x00\xFF", 3));
    const QByteArray expected = QByteArray("fw.bin\0" "70001", 12);
    EXPECT_EQ(frame.mid(3, 12), expected);
    EXPECT_EQ(frame.mid(15, 116), QByteArray(116, '\0'));

    // A name that does not fit the short block moves to a long one.
    const QByteArray longHeader = ymodem::headerBlock(QString(200, QLatin1Char('a')), 5);
    // A 200-character name needs the 1024-byte payload.
    EXPECT_EQ(longHeader.size(), 1029);
    EXPECT_EQ(longHeader[0], ymodem::STX);

    // The end of the batch is a block 0 with an all-zero payload. Only the first 131 bytes are
    // compared, leaving out the CRC.
    const QByteArray end = ymodem::endOfBatchBlock();
    EXPECT_EQ(end.mid(0, 131), QByteArray("\x01\x00\xFF", 3) + QByteArray(128, '\0'));
}

// ---- transfers on a pseudo-terminal ---------------------------------------

class YmodemTransfer : public ::testing::Test
{
protected:
    // Before the fixture's widgets exist.
    static void SetUpTestSuite() { app(); }

    // Order: the scratch folder and rb's recv folder, the pty pair, the port on its slave side,
    // then the sender on that port with its history file, and the window last, watching the
    // sender.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("recv")));
        ASSERT_TRUE(pty.open());
        port.setPortName(pty.slavePath);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << qPrintable(port.errorString());
        sender.setDevice(&port);
        sender.setHistoryFile(tmp.filePath(QStringLiteral("history.log")));
        window.setSender(&sender);
    }

    QString recvDir() const { return tmp.filePath(QStringLiteral("recv")); }

    // Uses EXPECT because ASSERT cannot return a value. The QFile closes at the end of scope, so
    // the data is on disk before the sender opens it.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }

    // rb gets the pty master as its terminal, the receive folder, and a log in rb.log, which
    // failure messages show. extraArgs come after the batch options.
    void startRb(const QStringList &extraArgs = {})
    {
        ASSERT_TRUE(peer.start(QStringLiteral("rb"), QStringList{"--ymodem", "-b"} + extraArgs,
                               pty.master, recvDir(), tmp.filePath(QStringLiteral("rb.log"))))
            << qPrintable(rb().errorString());
    }

    // A missing file gives a marker that never equals test data, not even the empty file of size
    // 0.
    QByteArray received(const QString &name) const
    {
        QFile f(QDir(recvDir()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Splits on '\n' and drops the empty piece after a final newline, so each record keeps its
    // '\r' at the end.
    QList<QByteArray> historyLines() const
    {
        QFile f(sender.historyFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QString rbLog() const
    {
        QFile f(tmp.filePath(QStringLiteral("rb.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // A missing widget gives a "<no name>" text, which fails the comparison and names the widget
    // instead of crashing.
    QString label(const char *name) const
    {
        auto *l = window.findChild<QLabel *>(QLatin1String(name));
        return l ? l->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }

    // Members are destroyed in reverse order: peer first, then the window before the sender it
    // watches, the port before the pty, and the folder last.
    QTemporaryDir tmp;
    PtyPair pty;
    QSerialPort port;
    YmodemSender sender;
    ProtocolStatus window;
    LrzszPeer peer;  // rb, when a test runs one

    QProcess &rb() { return peer.process(); }
    // True at once if rb has already ended; otherwise it waits up to ms.
    bool rbEnded(int ms) { return rb().state() == QProcess::NotRunning || rb().waitForFinished(ms); }
};

// The parameter is the file size.
class YmodemToRb : public YmodemTransfer, public ::testing::WithParamInterface<int>
{
};

// Sizes around the block boundaries: empty, one short block, exactly one long
// block, a long block plus a short tail, a tail just too big for a short
// block, and a file of many blocks.
TEST_P(YmodemToRb, FileArrivesIntact)
{
    // The seed differs for each size.
    const int size = GetParam();
    const QByteArray data = randomBytes(size, 1000 + size);
    const QString path = writeFile(QStringLiteral("image%1.bin").arg(size), data);

    // The boot loader's menu is still in the port when the transfer starts.
    pty.writeMaster("Boot loader\r\n1 Download\r\n3 Execute\r\n");
    // The spies are attached before start, so signals sent during start are counted.
    QSignalSpy progress(&sender, &YmodemSender::progress);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    startRb();
    ASSERT_TRUE(sender.start(path)) << qPrintable(sender.status());
    EXPECT_TRUE(sender.isRunning());
    EXPECT_TRUE(window.isVisible());

    // finished may already have come during earlier event processing; only otherwise does the test
    // wait up to 30 s.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30000)) << qPrintable(rbLog());
    // finished carries the success flag and then the status text.
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << qPrintable(finished.at(0).at(1).toString());
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("Transfer complete"));
    ASSERT_TRUE(rbEnded(10000));
    EXPECT_EQ(rb().exitCode(), 0) << qPrintable(rbLog());
    // The comparison sits inside EXPECT_TRUE so a mismatch does not print both arrays.
    EXPECT_TRUE(received(QFileInfo(path).fileName()) == data) << qPrintable(rbLog());

    // At the end both byte counts equal the size, and blocks is size rounded up to whole 1024-byte
    // blocks: 1124 gives 2, 70001 gives 69, and 0 gives 0. The last value, errors, is 0.
    const QList<QVariant> last = progress.last();
    const int blocks = (size + 1023) / 1024;
    EXPECT_EQ(last.at(0).toLongLong(), size);
    EXPECT_EQ(last.at(1).toLongLong(), size);
    EXPECT_EQ(last.at(2).toInt(), blocks);
    EXPECT_EQ(last.at(3).toInt(), 0);
    // The bytes sent never go down from one emission to the next.
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress.at(i - 1).at(0).toLongLong(), progress.at(i).at(0).toLongLong());

    auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(label("fileSizeLabel"), QString::number(size));
    EXPECT_EQ(label("bytesTransferredLabel"), QString::number(size));
    EXPECT_EQ(label("blocksLabel"), QString::number(blocks));
    EXPECT_EQ(label("errorsLabel"), QStringLiteral("0"));
    EXPECT_EQ(label("statusLabel"), QStringLiteral("Transfer complete"));
    EXPECT_TRUE(label("fileNameLabel").endsWith(QFileInfo(path).fileName()));
    // After the end the cancel button reads "Close".
    EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(),
              QStringLiteral("Close"));

    // One line per transfer, ending in '\r' before the newline, with the name, "size N;", the
    // result and "sent N".
    const QList<QByteArray> lines = historyLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_TRUE(lines[0].contains(QFileInfo(path).fileName().toLatin1()));
    EXPECT_TRUE(lines[0].contains("size " + QByteArray::number(size) + ";"));
    EXPECT_TRUE(lines[0].contains("OK (Transfer complete)"));
    EXPECT_TRUE(lines[0].contains("sent " + QByteArray::number(size) + "\r"));

    // The port's input is the terminal's again.
    EXPECT_FALSE(sender.isRunning());
    // The old bytes are cleared first, so the single "3" written after the end must reach the
    // port's reader.
    port.readAll();
    pty.writeMaster("3");
    ASSERT_TRUE(port.bytesAvailable() > 0 || port.waitForReadyRead(2000));
    EXPECT_EQ(port.readAll(), QByteArray("3"));
}

// Sizes: 0; 100 (one short block); 1024 (exactly one long block); 1124 (a long block and a
// 100-byte tail); 1153 (a 129-byte tail, too big for a short block); 70001 (many blocks).
INSTANTIATE_TEST_SUITE_P(Sizes, YmodemToRb, ::testing::Values(0, 100, 1024, 1124, 1153, 70001));

TEST_F(YmodemTransfer, RejectedBlocksAreResent)
{
    const QByteArray data = randomBytes(70001, 7);
    const QString path = writeFile(QStringLiteral("noisy.bin"), data);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    // rb corrupts its own reception every 20000 bytes and answers with NAK.
    startRb({QStringLiteral("--errors"), QStringLiteral("20000")});
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.wait(30000)) << qPrintable(rbLog());
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << qPrintable(finished.at(0).at(1).toString());
    ASSERT_TRUE(rbEnded(10000));
    EXPECT_TRUE(received(QStringLiteral("noisy.bin")) == data) << qPrintable(rbLog());
    // Errors fall at 20000, 40000 and 60000 of 70001 bytes, so at least three blocks are resent.
    EXPECT_GE(sender.errors(), 3);
    EXPECT_EQ(label("errorsLabel"), QString::number(sender.errors()));
}

// rb acknowledges the first EOT at once; many boot loaders NAK it and ask
// again, and they repeat 'C' until block 0 arrives. No real receiver here does
// that, so a script answers on the pty.
TEST_F(YmodemTransfer, BootLoaderStyleReceiver)
{
    const QByteArray data = randomBytes(100, 17);
    const QString path = writeFile(QStringLiteral("fw.bin"), data);
    const QByteArray eot(1, ymodem::EOT);
    // Each expected frame and the answer to it.
    const QList<QPair<QByteArray, QByteArray>> script = {
        {ymodem::headerBlock(QStringLiteral("fw.bin"), 100), "\x06" "C"},
        {ymodem::dataBlock(1, data), "\x06"},
        {eot, "\x15"},
        {eot, "\x06" "C"},
        {ymodem::endOfBatchBlock(), "\x06"},
    };
    // wire gathers all the sender writes, consumed marks the end of the frames already matched,
    // and step is the next script entry.
    QByteArray wire;
    qsizetype consumed = 0;
    int step = 0;
    QSocketNotifier notifier(pty.master, QSocketNotifier::Read);
    // Each read appends to wire. The loop answers every complete expected frame in order, so a
    // frame split over reads waits for its rest, and several frames in one read are all answered.
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = ::read(pty.master, buf, sizeof buf);
        if (n > 0)
            wire.append(buf, n);
        while (step < script.size() && wire.mid(consumed, script[step].first.size()) == script[step].first) {
            consumed += script[step].first.size();
            pty.writeMaster(script[step].second);
            ++step;
        }
    });

    // A 2000 ms response timeout.
    sender.setResponseTimeout(2000);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    pty.writeMaster("CCC");  // requests that queued up while nobody sent
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << qPrintable(finished.at(0).at(1).toString());
    // All five exchanges took place.
    EXPECT_EQ(step, script.size());
    QByteArray expected;
    for (const auto &[frame, answer] : script)
        expected += frame;
    EXPECT_EQ(wire, expected);  // one block 0 for the three 'C's, EOT twice
    EXPECT_EQ(sender.errors(), 0);
}

TEST_F(YmodemTransfer, SilentReceiverEndsWithFailure)
{
    // Name with an accented letter: the history stays 8-bit text.
    const QString path = writeFile(QStringLiteral("f\u00EDrmware.bin"), randomBytes(5000, 3));
    // A 400 ms handshake timeout. The check at 350 ms below allows for timer slack.
    sender.setHandshakeTimeout(400);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GE(clock.elapsed(), 350);   // the handshake time-out, not the first sign of silence
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    const QString status = finished.at(0).at(1).toString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("No answer from the receiver"))) << qPrintable(status);
    EXPECT_EQ(sender.status(), status);
    EXPECT_EQ(label("statusLabel"), status);
    EXPECT_TRUE(pty.drainMaster().isEmpty());  // nothing sent without a 'C'

    const QList<QByteArray> lines = historyLines();
    ASSERT_EQ(lines.size(), 1);
    // The accented letter is written as the single byte 0xED.
    EXPECT_TRUE(lines[0].contains("f\xEDrmware.bin; size 5000; Failed (No answer")) << lines[0].constData();
    EXPECT_TRUE(lines[0].endsWith("sent 0\r"));
}

TEST_F(YmodemTransfer, HistoryThatCannotBeWrittenIsShown)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), randomBytes(100, 4));
    // The folder does not exist, so the history write fails and the status gains a note in
    // parentheses.
    sender.setHistoryFile(QStringLiteral("/nonexistent-folder/APRO.HIS"));
    sender.setHandshakeTimeout(200);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.wait(3000));
    const QString status = finished.at(0).at(1).toString();
    EXPECT_TRUE(status.startsWith(QStringLiteral("No answer from the receiver"))) << qPrintable(status);
    EXPECT_TRUE(status.endsWith(QStringLiteral("(history not written to /nonexistent-folder/APRO.HIS)")))
        << qPrintable(status);
    EXPECT_EQ(label("statusLabel"), status);
}

TEST_F(YmodemTransfer, UnansweredBlockIsResentThenGivenUp)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), randomBytes(3000, 5));
    // Waits of 80 ms with 3 retries: the header goes out 4 times, and each unanswered wait counts
    // one error, 4 in all.
    sender.setResponseTimeout(80);
    sender.setMaxRetries(3);
    QSignalSpy finished(&sender, &YmodemSender::finished);
    ASSERT_TRUE(sender.start(path));
    // Written after start.
    pty.writeMaster("C");  // asks once, then never answers
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(finished.at(0).at(1).toString().startsWith(QStringLiteral("Too many errors")));
    EXPECT_EQ(sender.errors(), 4);

    const QByteArray header = ymodem::headerBlock(QStringLiteral("fw.bin"), 3000);
    EXPECT_EQ(pty.drainMaster(), header.repeated(4));  // the first send and 3 retries
}

TEST_F(YmodemTransfer, ReceiverCancelStopsTheTransfer)
{
    // The file is large enough that the transfer is still running when block 3 is reported.
    const QString path = writeFile(QStringLiteral("big.bin"), randomBytes(400000, 11));
    QSignalSpy finished(&sender, &YmodemSender::finished);
    // rb cancels with a row of CANs when it is terminated.
    QObject::connect(&sender, &YmodemSender::progress, &sender, [this](qint64, qint64, int block, int) {
        if (block == 3)
            ::kill(pid_t(rb().processId()), SIGTERM);
    });
    startRb();
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("Cancelled by the receiver"));
    // The transfer stops before the whole file is sent.
    EXPECT_LT(sender.bytesSent(), 400000);
}

TEST_F(YmodemTransfer, CancelTellsTheReceiver)
{
    const QString path = writeFile(QStringLiteral("big.bin"), randomBytes(400000, 13));
    QSignalSpy finished(&sender, &YmodemSender::finished);
    // Cancelling inside the block-2 progress handler leaves blocksSent at 2, so no further block
    // is sent.
    QObject::connect(&sender, &YmodemSender::progress, &sender, [this](qint64, qint64, int block, int) {
        if (block == 2)
            sender.cancel();
    });
    startRb();
    ASSERT_TRUE(sender.start(path));
    ASSERT_TRUE(finished.count() == 1 || finished.wait(15000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(sender.blocksSent(), 2);
    // rb stops on the CANs long before its own timeouts would end it.
    ASSERT_TRUE(rbEnded(5000)) << qPrintable(rbLog());
    // rb ends with a nonzero code after the cancel.
    EXPECT_NE(rb().exitCode(), 0);
    ASSERT_EQ(historyLines().size(), 1);
    EXPECT_TRUE(historyLines()[0].contains("Failed (Cancelled)"));
}

TEST_F(YmodemTransfer, StartFailsWhenTheFileCannotBeRead)
{
    // All permissions are cleared, so opening fails unless the test runs as root.
    const QString unreadable = writeFile(QStringLiteral("locked.bin"), "x");
    QFile::setPermissions(unreadable, {});
    const bool root = ::geteuid() == 0;

    struct Case { QString path; bool skip; };
    // Three ways to fail: a missing file, a folder, and an unreadable file.
    const Case cases[] = {
        {tmp.filePath(QStringLiteral("missing.bin")), false},
        {recvDir(), false},
        {unreadable, root},  // root reads anything
    };
    QSignalSpy finished(&sender, &YmodemSender::finished);
    for (const Case &c : cases) {
        if (c.skip)
            continue;
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_FALSE(sender.start(c.path));
        EXPECT_FALSE(sender.isRunning());
        EXPECT_TRUE(sender.status().startsWith(QStringLiteral("Cannot read file"))) << qPrintable(sender.status());
    }
    // A failed start emits no finished signal and writes no history.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(historyLines().isEmpty());

    // The port stays the terminal's.
    pty.writeMaster("C");
    ASSERT_TRUE(port.waitForReadyRead(2000));
    EXPECT_EQ(port.readAll(), QByteArray("C"));
    // The sender wrote nothing in answer to the 'C'.
    EXPECT_TRUE(pty.drainMaster().isEmpty());
}

TEST_F(YmodemTransfer, StartFailsOnAClosedPort)
{
    const QString path = writeFile(QStringLiteral("fw.bin"), "data");
    port.close();
    // A closed port makes start return false and sets the status to "Port not open".
    EXPECT_FALSE(sender.start(path));
    EXPECT_EQ(sender.status(), QStringLiteral("Port not open"));
}

}  // namespace
