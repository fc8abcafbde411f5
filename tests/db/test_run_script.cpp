// The README's run command and the production database it brings: a MariaDB
// of the user's own beside the program when the settings name no site server,
// made on first use and stopped when the program ends; nothing at all when a
// site server is set. A probe stands in for the window and uses the connection
// the settings file holds.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QCoreApplication &App()
{
    static int argc = 1;
    static char arg0[] = "test-run-script";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs $PROBE_SQL over the settings' connection, as the program would connect,
// and notes the local server's process id beside the result.
const char *const Probe = R"probe(#!/usr/bin/env bash
conf="$XDG_CONFIG_HOME/Modbus Tool/Modbus Tool.conf"
get() { awk -v k="$1" '/^\[/ { g = ($0 == "[ProductionDatabase]"); next } g && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$conf"; }
echo "pid=$(cat "$MT_LOCAL_DB_DIR_SEEN/mysqld.pid" 2>/dev/null)" >"$PROBE_OUT"
echo "args=$*" >>"$PROBE_OUT"
[ -n "$PROBE_SQL" ] || exit 0
MYSQL_PWD="$(get Password)" mariadb --no-defaults --protocol=TCP -h "$(get Host)" -P "$(get Port)" -u "$(get User)" \
  "$(get Database)" -N -e "$PROBE_SQL" >>"$PROBE_OUT" 2>&1
)probe";

// A window that stays open: answers each statement written to $WINDOW_DIR/in
// over the settings' connection, read afresh each time, with "answer N STATUS
// TEXT" in $WINDOW_DIR/out; "quit" closes it.
const char *const WindowProbe = R"probe(#!/usr/bin/env bash
conf="$XDG_CONFIG_HOME/Modbus Tool/Modbus Tool.conf"
get() { awk -v k="$1" '/^\[/ { g = ($0 == "[ProductionDatabase]"); next } g && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$conf"; }
out="$WINDOW_DIR/out"
echo "pid $$" >>"$out"
exec 3<>"$WINDOW_DIR/in"
n=0
while IFS= read -r line <&3; do
  [ "$line" = quit ] && exit 0
  n=$((n + 1))
  text="$(MYSQL_PWD="$(get Password)" mariadb --no-defaults --protocol=TCP -h "$(get Host)" -P "$(get Port)" \
    -u "$(get User)" "$(get Database)" -N -B -e "$line" 2>&1)"
  status=$?
  printf 'answer %d %d %s\n' "$n" "$status" "${text//$'\n'/ | }" >>"$out"
done
)probe";

// A file of /proc; empty once its process is gone, even while it is read.
std::string ProcFile(const std::string &path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

// A process that runs; one that ended but is not yet reaped counts as gone.
bool RunningProcess(int pid)
{
    if (pid <= 0)
        return false;
    const std::string text = ProcFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(") ");
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Waits while events are handled; whether the condition came true in time.
bool WaitFor(const std::function<bool()> &condition, int limitMs = 300000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(home.isValid());
        const QString probe = home.filePath("probe.sh");
        QFile f(probe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Probe);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.insert("MT_RUN_PROGRAM", probe);
        env.insert("MT_LOCAL_DB_PORT", QString::number(20000 + QRandomGenerator::global()->bounded(40000)));
        env.insert("MT_LOCAL_DB_DIR_SEEN", DataDir());
        env.insert("PROBE_OUT", home.filePath("probe.out"));
        env.remove("MT_LOCAL_DB_DIR");
    }
    void TearDown() override
    {
        // A server the script failed to stop would outlive the test.
        bool ok = false;
        const int pid = ProbeValue("pid").toInt(&ok);
        if (!ok || pid <= 0)
            return;
        QFile cmdline(QString("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(DataDir().toLocal8Bit()))
            ::kill(pid, SIGKILL);
    }

    // The local database's folder where the script is to put it by default.
    QString DataDir() const { return home.filePath("data/modbus-tool/mariadb"); }
    QString ConfFile() const { return home.filePath("config/Modbus Tool/Modbus Tool.conf"); }

    // Runs the script; its exit code.
    int Run(const QString &sql)
    {
        QFile::remove(home.filePath("probe.out"));
        env.insert("PROBE_SQL", sql);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh", "--an-argument"});
        EXPECT_TRUE(p.waitForFinished(300000));
        output = QString::fromLocal8Bit(p.readAll());
        return p.exitCode();
    }

    QString ProbeOutput() const
    {
        QFile f(home.filePath("probe.out"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    QString ProbeValue(const QString &key) const
    {
        for (const QString &line : ProbeOutput().split('\n'))
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        return {};
    }

    QString Setting(const QString &key) const
    {
        QSettings s(ConfFile(), QSettings::IniFormat);
        return s.value("ProductionDatabase/" + key).toString();
    }

    static bool Alive(int pid) { return RunningProcess(pid); }

    QTemporaryDir home;
    QProcessEnvironment env;
    QString output;
};

TEST_F(RunScript, ALocalDatabaseIsMadeOnFirstUseFoundAgainAndStoppedWithTheProgram)
{
    ASSERT_FALSE(QFileInfo::exists(DataDir()));
    const QString insert = "SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr, Notiz) VALUES (815, 'first')";
    ASSERT_EQ(Run(insert + "; SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(DataDir() + "/data")) << output.toStdString();
    EXPECT_EQ(ProbeValue("args"), "--an-argument");
    const QString first = ProbeOutput();
    EXPECT_TRUE(first.endsWith("0\n")) << "the tables exist: " << first.toStdString();
    EXPECT_FALSE(first.contains("ERROR")) << first.toStdString();
    const int pid1 = ProbeValue("pid").toInt();
    EXPECT_GT(pid1, 0);
    EXPECT_FALSE(Alive(pid1)) << "the server stops when the program ends";

    // The settings hold the connection the program takes.
    EXPECT_EQ(Setting("Host"), "127.0.0.1");
    EXPECT_EQ(Setting("User"), "verwaltung");
    EXPECT_EQ(Setting("Database"), "verwaltung");
    const QString password = Setting("Password");
    const QString port = Setting("Port");
    EXPECT_GE(password.size(), 12);
    EXPECT_NE(password, "brisvel524");
    EXPECT_FALSE(output.contains(password)) << "the password is not shown";

    ASSERT_EQ(Run("SELECT SerienNr, Notiz FROM ostrel_relais"), 0) << output.toStdString();
    EXPECT_TRUE(ProbeOutput().contains("815\tfirst")) << ProbeOutput().toStdString();
    const int pid2 = ProbeValue("pid").toInt();
    EXPECT_GT(pid2, 0);
    EXPECT_NE(pid2, pid1);
    EXPECT_FALSE(Alive(pid2));
    EXPECT_EQ(Setting("Password"), password);
    EXPECT_EQ(Setting("Port"), port);

    // The program's account reads and inserts, nothing more.
    EXPECT_NE(Run("DROP TABLE ostrel_relais"), 0) << "the program's exit status comes through";
    EXPECT_TRUE(ProbeOutput().contains("denied")) << ProbeOutput().toStdString();
    EXPECT_FALSE(Alive(ProbeValue("pid").toInt()));
}

TEST_F(RunScript, ASiteServerIsUsedAsItIs)
{
    for (const QString host : {"db.site.example", "127.0.0.1"}) {
        SCOPED_TRACE(host.toStdString());
        QDir(home.path()).removeRecursively();
        QDir().mkpath(QFileInfo(ConfFile()).path());
        QDir().mkpath(home.path());
        SetUp();
        {
            QSettings s(ConfFile(), QSettings::IniFormat);
            s.setValue("General/Language", 2);
            s.setValue("ProductionDatabase/Host", host);
            s.setValue("ProductionDatabase/Port", 3307);
            s.setValue("ProductionDatabase/Password", "site secret");
        }
        const QByteArray before = [&] {
            QFile f(ConfFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_EQ(Run(QString()), 0) << output.toStdString();
        EXPECT_EQ(ProbeValue("args"), "--an-argument") << "the program ran";
        EXPECT_EQ(ProbeValue("pid"), "");
        EXPECT_FALSE(QFileInfo::exists(home.filePath("data/modbus-tool"))) << "nothing was made";
        QFile f(ConfFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the settings stay as the site set them";
    }
}

// Every command line that shows while it runs, read over and over from
// /proc/*/cmdline as another user's ps would.
class CommandLineWatcher {
public:
    CommandLineWatcher() : m_thread([this] { watch(); }) {}
    ~CommandLineWatcher() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::set<QByteArray> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    void watch()
    {
        while (!m_stop) {
            DIR *proc = ::opendir("/proc");
            if (!proc)
                return;
            while (const dirent *entry = ::readdir(proc)) {
                const std::string name = entry->d_name;
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const std::string text = ProcFile("/proc/" + name + "/cmdline");
                if (text.empty())
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.insert(QByteArray::fromStdString(text).replace('\0', ' '));
            }
            ::closedir(proc);
        }
    }
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::set<QByteArray> m_seen;
    std::thread m_thread;
};

TEST_F(RunScript, ThePasswordIsOnNoCommandLineAndItsFilesAreTheUsersAlone)
{
    for (const bool programWroteSettings : {false, true}) {
        SCOPED_TRACE(programWroteSettings ? "settings file already there, open to all" : "fresh home");
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        SetUp();
        if (programWroteSettings) {
            QDir().mkpath(QFileInfo(ConfFile()).path());
            {
                QSettings s(ConfFile(), QSettings::IniFormat);
                s.setValue("General/Language", 2);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(ConfFile()).constData(), 0644), 0);
        }
        CommandLineWatcher watcher;
        ASSERT_EQ(Run("SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
        watcher.stop();
        EXPECT_TRUE(ProbeOutput().endsWith("0\n")) << ProbeOutput().toStdString();

        const QString password = Setting("Password");
        ASSERT_GE(password.size(), 12);
        const std::set<QByteArray> seen = watcher.seen();
        bool sawServer = false;
        for (const QByteArray &line : seen) {
            EXPECT_FALSE(line.contains(password.toLatin1())) << line.toStdString();
            sawServer = sawServer || (line.contains("mariadbd") && line.contains(DataDir().toLocal8Bit()));
        }
        EXPECT_TRUE(sawServer) << "the watcher saw the start: " << seen.size() << " command lines";

        EXPECT_EQ(Mode(ConfFile()), 0600);
        EXPECT_EQ(Mode(DataDir()), 0700);
        EXPECT_EQ(Mode(DataDir() + "/data"), 0700);
        if (programWroteSettings) {
            EXPECT_EQ(QSettings(ConfFile(), QSettings::IniFormat).value("General/Language").toInt(), 2);
        }
    }
}

// One user of the machine: a home folder and settings of its own, and the
// window probe as the program.
class Home {
public:
    explicit Home(int preferredPort)
    {
        App();
        const QString probe = dir.filePath("window.sh");
        QFile f(probe);
        f.open(QIODevice::WriteOnly);
        f.write(WindowProbe);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("MT_RUN_PROGRAM", probe);
        env.insert("MT_LOCAL_DB_PORT", QString::number(preferredPort));
        env.remove("MT_LOCAL_DB_DIR");
    }
    ~Home()
    {
        // A server left behind by a failed test would outlive it.
        const int pid = ServerPid();
        QFile cmdline(QString("/proc/%1/cmdline").arg(pid));
        if (pid > 0 && cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(DataDir().toLocal8Bit()))
            ::kill(pid, SIGKILL);
    }

    QString DataDir() const { return dir.filePath("data/modbus-tool/mariadb"); }
    QString Setting(const QString &key) const
    {
        QSettings s(dir.filePath("config/Modbus Tool/Modbus Tool.conf"), QSettings::IniFormat);
        return s.value("ProductionDatabase/" + key).toString();
    }
    int ServerPid() const
    {
        QFile f(DataDir() + "/mysqld.pid");
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
};

// One start of the run command in a home, its program a window probe that
// stays until it is closed.
class Window {
public:
    Window(Home &home, const QString &name) : m_dir(home.dir.filePath(name))
    {
        QDir().mkpath(m_dir);
        ::mkfifo(QFile::encodeName(m_dir + "/in").constData(), 0600);
        // Read and write: opening never waits for the window.
        m_in = ::open(QFile::encodeName(m_dir + "/in").constData(), O_RDWR);
        QProcessEnvironment env = home.env;
        env.insert("WINDOW_DIR", m_dir);
        m_run.setProcessEnvironment(env);
        m_run.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Window()
    {
        if (RunningProcess(ProgramPid(0)))
            Quit();
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(60000);
        }
        if (m_in >= 0)
            ::close(m_in);
    }

    void Start() { m_run.start("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh"}); }

    struct Answer {
        int status = -1;
        QString text;
    };
    // The statement's answer over the settings' connection, as the window
    // has it at that moment.
    Answer Ask(const QString &sql)
    {
        Send(sql);
        const QString prefix = QString("answer %1 ").arg(++m_asked);
        Answer a;
        WaitFor([&] {
            for (const QString &line : Lines())
                if (line.startsWith(prefix)) {
                    const QString rest = line.mid(prefix.size());
                    a.status = rest.section(' ', 0, 0).toInt();
                    a.text = rest.section(' ', 1);
                    return true;
                }
            // The run command ended before its program came up.
            return m_run.state() == QProcess::NotRunning && ProgramPid(0) <= 0;
        });
        if (a.status < 0)
            a.text = "no answer; the run command said: " + Output();
        return a;
    }

    // The program's process id once it runs.
    int ProgramPid(int waitMs = 300000)
    {
        int pid = 0;
        WaitFor(
            [&] {
                for (const QString &line : Lines())
                    if (line.startsWith("pid "))
                        pid = line.mid(4).toInt();
                return pid > 0 || m_run.state() == QProcess::NotRunning;
            },
            waitMs);
        return pid;
    }

    // Closes the window; the run command's exit status (-1 when it was not
    // there to end).
    int Quit()
    {
        const int pid = ProgramPid(0);
        Send("quit");
        WaitFor([&] { return !RunningProcess(pid); });
        return RunEnded();
    }
    // The run command's exit status once it ended.
    int RunEnded()
    {
        if (m_run.state() != QProcess::NotRunning && !m_run.waitForFinished(300000))
            return -2;
        return m_run.exitStatus() == QProcess::NormalExit ? m_run.exitCode() : -1;
    }
    void KillProgram() { ::kill(ProgramPid(), SIGKILL); }
    void HangUpRunCommand() { ::kill(pid_t(m_run.processId()), SIGHUP); }
    void KillRunCommand()
    {
        ::kill(pid_t(m_run.processId()), SIGKILL);
        m_run.waitForFinished(60000);
    }

    QString Output()
    {
        m_output += QString::fromLocal8Bit(m_run.readAll());
        return m_output;
    }

private:
    void Send(const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        ASSERT_EQ(::write(m_in, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    QStringList Lines() const
    {
        QFile f(m_dir + "/out");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList();
    }

    QString m_dir;
    int m_in = -1;
    QProcess m_run;
    int m_asked = 0;
    QString m_output;
};

const QString WhichServer = "SELECT @@port, @@datadir";

int PreferredPort()
{
    return 20000 + QRandomGenerator::global()->bounded(40000);
}

// The answer names the server of this home, on the port its settings hold.
void ExpectOwnServer(const Window::Answer &a, const Home &home)
{
    ASSERT_EQ(a.status, 0) << a.text.toStdString();
    EXPECT_EQ(a.text.section('\t', 0, 0), home.Setting("Port")) << a.text.toStdString();
    EXPECT_TRUE(a.text.section('\t', 1).startsWith(home.DataDir() + "/data")) << a.text.toStdString();
}

TEST(RunScriptUsers, ASecondUserOnTheFirstUsersPortMovesTheFirstOneOn)
{
    const int port = PreferredPort();
    Home a(port), b(port);
    {
        Window first(a, "a1");
        first.Start();
        ExpectOwnServer(first.Ask(WhichServer), a);
        EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    }
    const QString portOfA = a.Setting("Port");

    Window windowB(b, "b1");
    windowB.Start();
    ExpectOwnServer(windowB.Ask(WhichServer), b);
    ASSERT_EQ(b.Setting("Port"), portOfA) << "both first starts take the preferred port";

    // A's saved port is B's now: A moves, and its settings follow.
    Window windowA(a, "a2");
    windowA.Start();
    ExpectOwnServer(windowA.Ask(WhichServer), a);
    EXPECT_NE(a.Setting("Port"), portOfA);
    EXPECT_EQ(b.Setting("Port"), portOfA);
    ExpectOwnServer(windowB.Ask(WhichServer), b);

    // Each has its own rows.
    EXPECT_EQ(windowA.Ask("SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr) VALUES (815)").status, 0);
    EXPECT_EQ(windowA.Ask("SELECT COUNT(*) FROM ostrel_relais").text, "1");
    EXPECT_EQ(windowB.Ask("SELECT COUNT(*) FROM ostrel_relais").text, "0");

    const int serverA = a.ServerPid(), serverB = b.ServerPid();
    EXPECT_EQ(windowA.Quit(), 0) << windowA.Output().toStdString();
    EXPECT_EQ(windowB.Quit(), 0) << windowB.Output().toStdString();
    EXPECT_FALSE(RunningProcess(serverA));
    EXPECT_FALSE(RunningProcess(serverB));

    // The next start finds the moved port.
    Window again(a, "a3");
    again.Start();
    ExpectOwnServer(again.Ask("SELECT @@port, @@datadir"), a);
    EXPECT_EQ(again.Ask("SELECT COUNT(*) FROM ostrel_relais").text, "1");
    EXPECT_EQ(again.Quit(), 0);
}

TEST(RunScriptUsers, TwoFirstStartsAtOnceBothGetTheirDatabase)
{
    const int port = PreferredPort();
    Home a(port), b(port);
    Window windowA(a, "a"), windowB(b, "b");
    windowA.Start();
    windowB.Start();
    ExpectOwnServer(windowA.Ask(WhichServer), a);
    ExpectOwnServer(windowB.Ask(WhichServer), b);
    EXPECT_NE(a.Setting("Port"), b.Setting("Port"));
    EXPECT_EQ(windowA.Quit(), 0) << windowA.Output().toStdString();
    EXPECT_EQ(windowB.Quit(), 0) << windowB.Output().toStdString();
}

TEST(RunScriptUsers, TheServerRunsUntilTheLastWindowOfTheUserCloses)
{
    Home home(PreferredPort());
    Window first(home, "w1"), second(home, "w2");
    first.Start();
    ExpectOwnServer(first.Ask(WhichServer), home);
    const int server = home.ServerPid();
    second.Start();
    ExpectOwnServer(second.Ask(WhichServer), home);
    EXPECT_EQ(home.ServerPid(), server) << "one server for both";

    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    EXPECT_TRUE(RunningProcess(server));
    ExpectOwnServer(second.Ask(WhichServer), home);

    EXPECT_EQ(second.Quit(), 0) << second.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server)) << "the last window stops it";
}

TEST(RunScriptUsers, AKilledProgramOrRunCommandNeitherStopsNorStrandsTheServer)
{
    Home home(PreferredPort());
    Window first(home, "w1"), second(home, "w2");
    first.Start();
    ExpectOwnServer(first.Ask(WhichServer), home);
    second.Start();
    ExpectOwnServer(second.Ask(WhichServer), home);
    const int server = home.ServerPid();

    // The first program dies of a signal: its run command ends, the second
    // window keeps the server.
    first.KillProgram();
    EXPECT_EQ(first.RunEnded(), 128 + SIGKILL);
    EXPECT_TRUE(RunningProcess(server));
    ExpectOwnServer(second.Ask(WhichServer), home);

    // The second run command dies, its program lives on and still counts:
    // a third window that comes and goes leaves the server to it.
    second.KillRunCommand();
    {
        Window third(home, "w3");
        third.Start();
        ExpectOwnServer(third.Ask(WhichServer), home);
        EXPECT_EQ(third.Quit(), 0) << third.Output().toStdString();
    }
    EXPECT_TRUE(RunningProcess(server));
    ExpectOwnServer(second.Ask(WhichServer), home);
    second.Quit();

    // Nothing was left that could stop it; the next window that ends does.
    Window fourth(home, "w4");
    fourth.Start();
    ExpectOwnServer(fourth.Ask(WhichServer), home);
    EXPECT_EQ(home.ServerPid(), server);
    EXPECT_EQ(fourth.Quit(), 0) << fourth.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server));
}

TEST(RunScriptUsers, AHangupLetsTheProgramCloseThenStopsTheServer)
{
    Home home(PreferredPort());
    Window window(home, "w1");
    window.Start();
    ExpectOwnServer(window.Ask(WhichServer), home);
    const int server = home.ServerPid();

    // A logout hangs up the run command; the program closes in its own time
    // and keeps its database meanwhile.
    window.HangUpRunCommand();
    ExpectOwnServer(window.Ask(WhichServer), home);
    EXPECT_TRUE(RunningProcess(server));

    EXPECT_EQ(window.Quit(), 128 + SIGHUP) << window.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server)) << "nothing is left once the program has ended";
}

} // namespace
