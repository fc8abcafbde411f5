// Throughput of our YMODEM sender into lrzsz's rb, next to lrzsz's own sb into
// rb, over the same kind of pseudo-terminal.
// Usage: ymodem_bench [bytes] [runs]   (default 1048576 bytes, 3 runs)

#include "platform/ymodem.h"
#include "unit/ymodem_peer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The lrzsz receive options: YMODEM, binary mode, quiet. Both senders face rb with these same
// options, so only the sending side differs between them.
const QStringList kRbArgs{QStringLiteral("--ymodem"), QStringLiteral("-b"), QStringLiteral("-q")};

// Compares the whole contents in memory. It is also false when either file cannot be opened, as
// when rb stored nothing under the expected name.
bool sameFile(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

// Seconds for one transfer, or a negative value on failure.
double runOurs(const QString &file, const QString &recvDir, const QString &log)
{
    // Each run gets its own pseudo-terminal pair, so no bytes left over from an earlier run reach
    // this one.
    PtyPair pty;
    if (!pty.open())
        return -1;
    QSerialPort port(pty.slavePath);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    // Our sender drives the slave side through the QSerialPort, while rb is attached to the master
    // side.
    YmodemSender sender(&port);
    sender.setHandshakeTimeout(10000);
    bool ok = false;
    QEventLoop loop;
    // The finished signal ends the event loop. `ok` keeps its success flag, but the run still
    // counts only if rb also exits with code 0.
    QObject::connect(&sender, &YmodemSender::finished, &loop, [&](bool success, const QString &status) {
        ok = success;
        if (!success)
            std::fprintf(stderr, "sender: %s\n", qPrintable(status));
        loop.quit();
    });

    // The clock starts before rb is launched, so rb's start-up and handshake pauses count in the
    // time. It stops when the sender reports finished. rb's exit is awaited afterwards, outside
    // the measurement, so the received file is complete before main compares it.
    QElapsedTimer clock;
    clock.start();
    LrzszPeer rb;
    if (!rb.start(QStringLiteral("rb"), kRbArgs, pty.master, recvDir, log) || !sender.start(file))
        return -1;
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    rb.process().waitForFinished(10000);
    return ok && rb.process().exitCode() == 0 ? seconds : -1;
}

double runSb(const QString &file, const QString &recvDir, const QString &log)
{
    PtyPair pty;
    if (!pty.open())
        return -1;
    // sb sits on the pty slave where our sender's port would be; rb is
    // relayed exactly as for our sender.
    QElapsedTimer clock;
    clock.start();
    LrzszPeer rb;
    QProcess sb;
    if (!rb.start(QStringLiteral("rb"), kRbArgs, pty.master, recvDir, log))
        return -1;
    // -k asks sb for 1024-byte blocks. sb runs in the file's own folder and writes its log beside
    // rb's, with ".sb" appended to the name.
    startLrzsz(sb, QStringLiteral("sb"),
               {QStringLiteral("--ymodem"), QStringLiteral("-k"), QStringLiteral("-b"), QStringLiteral("-q"), file},
               pty.slave, QFileInfo(file).absolutePath(), log + QStringLiteral(".sb"));
    // sb gets up to 120 s and rb 10 s more. The time is read only after both have ended, so rb's
    // exit is inside this measurement.
    if (!sb.waitForFinished(120000) || !rb.process().waitForFinished(10000))
        return -1;
    const double seconds = clock.nsecsElapsed() / 1e9;
    return rb.process().exitCode() == 0 && sb.exitCode() == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0. Size 0 writes an empty file, and a run count of 0 runs
    // nothing and prints no rates.
    const qint64 size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024 * 1024;
    const int runs = argc > 2 ? QByteArray(argv[2]).toInt() : 3;

    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("bench.bin"));
    {
        QByteArray data(size, Qt::Uninitialized);
        // The fixed seed makes every run of both senders send the same bytes. bounded(256) gives
        // each byte a value from 0 to 255.
        QRandomGenerator gen(42);
        for (qint64 i = 0; i < size; ++i)
            data[i] = char(gen.bounded(256));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != size)
            return 2;
    }

    struct Sender { const char *name; double (*run)(const QString &, const QString &, const QString &); };
    const Sender senders[] = {{"YmodemSender -> rb --ymodem", runOurs}, {"sb --ymodem -> rb --ymodem", runSb}};
    std::printf("file: %lld bytes, %d runs each, pseudo-terminal\n", static_cast<long long>(size), runs);
    std::printf("(rb pauses about 3 s per file in its handshakes; small files measure mostly that)\n");
    int status = 0;
    for (const Sender &s : senders) {
        double best = 0, total = 0;
        int good = 0;
        for (int r = 0; r < runs; ++r) {
            // The first letter of the sender's name keeps the folders apart: run 0 writes to
            // "recv-Y-0" for ours and "recv-s-0" for sb.
            const QString recvDir = tmp.filePath(QStringLiteral("recv-%1-%2").arg(s.name[0]).arg(r));
            QDir().mkpath(recvDir);
            const double seconds = s.run(file, recvDir, recvDir + QStringLiteral(".log"));
            // A run function returns -1 on failure, which this test catches. A received file that
            // differs from the source also fails the run. Either way the run is reported, the exit
            // status becomes 1, and the remaining runs still go ahead.
            if (seconds <= 0 || !sameFile(file, recvDir + QStringLiteral("/bench.bin"))) {
                std::fprintf(stderr, "%s: run %d failed (log %s.log)\n", s.name, r, qPrintable(recvDir));
                status = 1;
                continue;
            }
            // The rate is computed per run, and the printed mean is the mean of these rates. For
            // example, 1048576 bytes in 4 s gives 262144 bytes/s.
            const double rate = size / seconds;
            best = qMax(best, rate);
            total += rate;
            ++good;
        }
        // A sender whose runs all failed prints no line; the failures have already set `status` to
        // 1.
        if (good)
            std::printf("%-30s mean %12.0f bytes/s   best %12.0f bytes/s\n", s.name, total / good, best);
    }
    return status;
}
