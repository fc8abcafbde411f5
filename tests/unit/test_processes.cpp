// When a process counts as ended: what the program waits for before it
// removes what an ended office leaves behind.
#include "platform/core/processes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

char LeaderState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
}

template <typename F>
bool WaitUntil(F done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

int g_release = -1;

void *Waiter(void *)
{
    char c;
    (void)::read(g_release, &c, 1);
    ::_exit(0);
}

} // namespace

// The first thread of a process ends while another still runs: the process
// shows as a zombie but holds its files until the other has ended.
TEST(Processes, AProcessWhoseFirstThreadEndedRunsUntilItsLastThreadHasEnded)
{
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(release[1]);
        g_release = release[0];
        pthread_t thread;
        if (pthread_create(&thread, nullptr, Waiter, nullptr) != 0)
            ::_exit(1);
        // Only this thread ends (pthread_exit would unwind through the test's frames).
        ::syscall(SYS_exit, 0);
    }
    ::close(release[0]);
    ASSERT_TRUE(WaitUntil([&] { return LeaderState(child) == 'Z'; })) << "state " << LeaderState(child);
    ASSERT_TRUE(WaitUntil([&] { return ::getpgid(child) == child; }));

    EXPECT_FALSE(ProcessEnded(child));
    EXPECT_TRUE(ProcessGroupRunning(child));

    ASSERT_EQ(::write(release[1], "x", 1), 1);
    // Not reaped yet: a zombie with no thread left has ended.
    EXPECT_TRUE(WaitUntil([&] { return ProcessEnded(child); }));
    EXPECT_FALSE(ProcessGroupRunning(child));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ProcessEnded(child));
    EXPECT_FALSE(ProcessGroupRunning(child));
    ::close(release[1]);
}

TEST(Processes, ARunningProcessAndItsGroupRun)
{
    EXPECT_FALSE(ProcessEnded(::getpid()));
    EXPECT_TRUE(ProcessGroupRunning(::getpgrp()));
}

// A socket bound by a process of the user in another network namespace (the
// same files) is not in this process's /proc/net/unix, yet is bound: an
// office pipe it serves is not dead.
TEST(Processes, ASocketBoundInAnotherNetworkNamespaceOfTheUserCountsAsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    QProcess other;
    other.start(QStringLiteral("unshare"),
                {"--net", "--", "/usr/bin/python3", "-c",
                 "import socket, sys, time\n"
                 "s = socket.socket(socket.AF_UNIX)\n"
                 "s.bind(sys.argv[1]); s.listen()\n"
                 "print('bound', flush=True)\n"
                 "time.sleep(1000)\n",
                 QFile::decodeName(path)});
    ASSERT_TRUE(other.waitForStarted());
    while (!other.readAllStandardOutput().contains("bound") && other.state() == QProcess::Running)
        other.waitForReadyRead(1000);
    if (other.state() != QProcess::Running)
        GTEST_SKIP() << "no network namespace may be made here: " << other.readAllStandardError().toStdString();

    QFile table(QStringLiteral("/proc/net/unix"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_FALSE(table.readAll().contains(" " + path + "\n")) << "bound in this namespace after all";
    EXPECT_TRUE(BoundSocketPaths().contains(path));

    other.kill();
    ASSERT_TRUE(other.waitForFinished());
    EXPECT_FALSE(BoundSocketPaths().contains(path));
}
