// The test command's check of /tmp: what the suite made and left is named,
// what a living process still serves is not, however it is served.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 60000;

// What `tmp-check.sh since` names as left, against a list of nothing.
QStringList NamedAsLeft()
{
    QTemporaryDir lists(qEnvironmentVariable("MT_BINARY_DIR") + QStringLiteral("/tmp-check-XXXXXX"));
    const QString before = lists.filePath(QStringLiteral("before.txt"));
    QFile(before).open(QIODevice::WriteOnly);
    QProcess check;
    check.start(QStringLiteral("bash"),
                {qEnvironmentVariable("MT_SOURCE_DIR") + QStringLiteral("/scripts/tmp-check.sh"), QStringLiteral("since"),
                 before});
    if (!check.waitForFinished(kWaitMs * 5))
        return {QStringLiteral("(the check did not end)")};
    QStringList named;
    const QByteArray prefix = "left in /tmp by the tests: ";
    for (const QByteArray &line : check.readAllStandardError().split('\n'))
        if (line.startsWith(prefix))
            named << QString::fromLocal8Bit(line.mid(prefix.size()));
    return named;
}

// How a process is put into a network namespace of its own here, empty
// when none can be made.
QStringList OtherNetworkNamespace()
{
    for (const QStringList &prefix : {QStringList{"unshare", "--net", "--"},
                                      QStringList{"unshare", "--user", "--map-root-user", "--net", "--"}}) {
        QProcess probe;
        probe.start(prefix[0], prefix.mid(1) << QStringLiteral("true"));
        if (probe.waitForFinished(kWaitMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return prefix;
    }
    return {};
}

// A process that binds a unix socket to `path` and waits for its input to end.
std::unique_ptr<QProcess> Binder(const QString &path, const QStringList &prefix)
{
    auto run = std::make_unique<QProcess>();
    const QStringList command = QStringList(prefix)
                                << "/usr/bin/python3" << "-c"
                                << "import socket, sys\n"
                                   "s = socket.socket(socket.AF_UNIX)\n"
                                   "s.bind(sys.argv[1])\n"
                                   "print('bound', flush=True)\n"
                                   "sys.stdin.read()\n"
                                << path;
    run->start(command[0], command.mid(1));
    if (!run->waitForStarted(kWaitMs))
        return run;
    while (run->state() == QProcess::Running && !run->canReadLine())
        run->waitForReadyRead(1000);
    return run;
}

} // namespace

// A pipe counts as served while a process of the user has it bound, in this
// network namespace or another; one whose process ended is left.
TEST(TmpCheck, APipeBoundInAnyNetworkNamespaceOfTheUserIsNotLeft)
{
    const QStringList elsewhere = OtherNetworkNamespace();
    struct Case {
        const char *name;
        bool otherNamespace;
        bool ended;  // the binding process ended: its file stays unbound
    };
    const Case cases[] = {{"bound here", false, false},
                          {"bound in another network namespace", true, false},
                          {"its process ended", false, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherNamespace && elsewhere.isEmpty()) {
            std::cout << "not run: no network namespace can be made here (unshare)" << std::endl;
            continue;
        }
        // Under a name the program's own clean-up of office pipes leaves alone.
        const QString path = QStringLiteral("/tmp/OSL_PIPE_%1_check-%2-%3").arg(::getuid()).arg(::getpid()).arg(++n);
        QFile::remove(path);
        // Also when a check below fails.
        const std::unique_ptr<const QString, void (*)(const QString *)> removed(&path, [](const QString *p) {
            QFile::remove(*p);
        });
        const std::unique_ptr<QProcess> binder = Binder(path, c.otherNamespace ? elsewhere : QStringList());
        ASSERT_TRUE(binder->canReadLine()) << binder->readAllStandardError().toStdString();
        if (c.ended) {
            binder->closeWriteChannel();
            ASSERT_TRUE(binder->waitForFinished(kWaitMs));
        }
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_EQ(NamedAsLeft().contains(path), c.ended);
        binder->closeWriteChannel();
        binder->waitForFinished(kWaitMs);
    }
}

// A scratch database folder counts as served while its server (mariadbd,
// with its data folder there) runs; a process that only names the folder's
// data folder serves nothing.
TEST(TmpCheck, AScratchDatabaseFolderIsLeftOnlyOnceItsServerEnded)
{
    const QString living = QDir::cleanPath(qEnvironmentVariable("MT_DB_SERVER_DIR"));
    if (!living.startsWith(QStringLiteral("/tmp/mt-db.")))
        GTEST_SKIP() << "run beside the scratch server scripts/with-db.sh starts in /tmp";
    QTemporaryDir dead(QStringLiteral("/tmp/mt-db.XXXXXX"));
    ASSERT_TRUE(dead.isValid());
    ASSERT_TRUE(QDir(dead.path()).mkpath(QStringLiteral("data")));
    QProcess naming;
    naming.start(QStringLiteral("sh"), {"-c", "read -r line", "sh", "--datadir=" + dead.filePath(QStringLiteral("data"))});
    ASSERT_TRUE(naming.waitForStarted(kWaitMs));

    const QStringList named = NamedAsLeft();
    EXPECT_FALSE(named.contains(living)) << named.join(' ').toStdString();
    EXPECT_TRUE(named.contains(dead.path())) << named.join(' ').toStdString();
    naming.closeWriteChannel();
    naming.waitForFinished(kWaitMs);
}
