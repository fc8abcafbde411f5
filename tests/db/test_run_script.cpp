// The README's run command and the production database it brings: a MariaDB
// of the user's own beside the program when the settings name no site server,
// made on first use and stopped when the program ends; nothing at all when a
// site server is set. A probe stands in for the window and uses the connection
// the settings file holds.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the one QCoreApplication on the first call and returns it after that. argc and argv are
// static because the application keeps referring to them for its whole life. Each fixture and Home
// calls this first, so QProcess, QSettings and the event handling in WaitFor have an application.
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
conf="${XDG_CONFIG_HOME:-$HOME/.config}/Modbus Tool/Modbus Tool.conf"
get() { awk -v k="$1" '/^\[/ { g = ($0 == "[ProductionDatabase]"); next } g && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$conf"; }
echo "pid=$(cat "$MT_LOCAL_DB_DIR_SEEN/mysqld.pid" 2>/dev/null)" >"$PROBE_OUT"
echo "uid=$(id -u)" >>"$PROBE_OUT"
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
    // O_CLOEXEC keeps this descriptor out of any child process the test starts while the file is
    // open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    // /proc files report a size of zero, so the text is read in chunks until read returns 0 or an
    // error. A process that ends mid-read gives whatever came before.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

// A process that runs; one that ended but is not yet reaped counts as gone.
bool RunningProcess(int pid)
{
    // Zero and negative ids count as not running without touching /proc. ProbeValue("pid").toInt()
    // gives 0 when the pid line was empty, so such a case lands here.
    if (pid <= 0)
        return false;
    // The state letter is taken after the last ") ", because the command name in parentheses may
    // itself contain ") ". For example, "123 (a) b) Z 1" finds the ") " before Z, so the process
    // counts as gone. An unreadable file gives npos and false.
    const std::string text = ProcFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(") ");
    return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// Returns the permission bits, setuid, setgid and sticky included (mask 07777), of the file stat
// reaches after following symlinks. A failed stat gives -1, so a missing file never equals an
// expected mode such as 0600 or 0700.
int Mode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Process ids of the running processes whose command line holds every word.
std::vector<int> ProcessesWith(const std::vector<QByteArray> &words)
{
    std::vector<int> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        // Only all-digit entries of /proc are processes; entries such as self and sys are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // cmdline separates arguments with NUL bytes. Turning them into blanks lets each word be
        // searched in one line, whichever argument holds it.
        const QByteArray line = QByteArray::fromStdString(ProcFile("/proc/" + name + "/cmdline")).replace('\0', ' ');
        // An empty command line never matches, not even with an empty word list. Kernel threads
        // and processes that ended during the read have empty command lines.
        bool all = !line.isEmpty();
        for (const QByteArray &word : words)
            all = all && line.contains(word);
        // RunningProcess leaves out zombies, so a server that ended but was not yet reaped is not
        // reported.
        if (all && RunningProcess(std::stoi(name)))
            found.push_back(std::stoi(name));
    }
    ::closedir(proc);
    return found;
}

// Files named NAME anywhere below DIR.
QStringList FilesNamed(const QString &dir, const QString &name)
{
    QStringList found;
    // Hidden is included so names with a leading dot are found too. QDir::Files also takes
    // symlinks to files. Full paths are returned.
    QDirIterator it(dir, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Waits while events are handled; whether the condition came true in time.
bool WaitFor(const std::function<bool()> &condition, int limitMs = 300000)
{
    // The condition is tested before the deadline, so one that is already true returns true even
    // with a limit of 0. Window::ProgramPid(0) relies on this to read once without waiting. The
    // default limit is five minutes.
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Handling events lets QProcess objects of this thread take in the end of their child, so
        // conditions that read QProcess::state see it change. The short sleep keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Kills what runs on the data of DIR (a server and the watcher beside it).
void KillLeftOvers(const QString &dir)
{
    // SIGKILL is used because a server or watcher left behind by a failed run cannot be relied on
    // to end when asked. Matching DIR/data catches any process whose command line names that
    // folder.
    for (const int pid : ProcessesWith({(dir + "/data").toLocal8Bit()}))
        ::kill(pid, SIGKILL);
    // Waits up to a minute for those processes to go before their socket folder is removed.
    WaitFor([&] { return ProcessesWith({(dir + "/data").toLocal8Bit()}).empty(); }, 60000);
    QFile socket(dir + "/socket");
    if (socket.open(QIODevice::ReadOnly)) {
        // The socket file holds the socket path the run command wrote, and its parent folder is
        // the one to remove. A folder is removed only if its path contains "/modbus-tool-db.", so
        // a garbled or unexpected entry removes nothing.
        const QString folder = QFileInfo(QString::fromLocal8Bit(socket.readAll().trimmed())).path();
        if (folder.contains("/modbus-tool-db."))
            QDir(folder).removeRecursively();
    }
}

// Fixture for single runs of the run script. Each test gets a temporary home, an environment that
// sends HOME and the XDG folders into it, and a probe script in place of the program. Subclasses
// override DataDir, ConfFile and Launch to change where and how the script runs.
class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(home.isValid());
        // The run command names its folders by their real paths.
        homeDir = QFileInfo(home.path()).canonicalFilePath();
        // Starts from the caller's environment, then points every folder the run command derives
        // paths from into the temporary home. MT_LOCAL_DB_DIR is removed so a value in the
        // caller's environment cannot choose the data folder.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", homeDir);
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        env.remove("MT_LOCAL_DB_DIR");
        // WriteProbe reads homeDir and DataDir, so it must come after homeDir is set. Tests that
        // empty the home and call SetUp again get a new probe and a new port this way.
        WriteProbe();
    }
    // The probe as the program, and what it needs to know.
    void WriteProbe()
    {
        const QString probe = homeDir + "/probe.sh";
        QFile f(probe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Probe);
        f.close();
        // MT_RUN_PROGRAM names the probe as the program the script runs, so the probe needs the
        // owner's execute bit.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        env.insert("MT_RUN_PROGRAM", probe);
        // bounded(40000) gives 0 to 39999, so the preferred port lies between 20000 and 59999.
        // Runs of the tests side by side are then unlikely to want the same port.
        env.insert("MT_LOCAL_DB_PORT", QString::number(20000 + QRandomGenerator::global()->bounded(40000)));
        // The probe reads mysqld.pid from this folder while the program runs. Tests that move the
        // data folder set it again to match.
        env.insert("MT_LOCAL_DB_DIR_SEEN", DataDir());
        // Each Run removes this file first, so its contents always come from the latest start.
        env.insert("PROBE_OUT", homeDir + "/probe.out");
    }
    void TearDown() override
    {
        // A server the script failed to stop, or its watcher, would outlive the test.
        KillLeftOvers(DataDir());
    }

    // The local database's folder where the script is to put it by default.
    virtual QString DataDir() const { return homeDir + "/data/modbus-tool/mariadb"; }
    // Matches XDG_CONFIG_HOME as SetUp sets it. Subclasses that leave XDG_CONFIG_HOME unset
    // override this with the default below HOME.
    virtual QString ConfFile() const { return homeDir + "/config/Modbus Tool/Modbus Tool.conf"; }
    // Starts the script in P with the environment ENV; with a program
    // blocked, in a mount namespace where a file that is not executable
    // lies over it.
    virtual void Launch(QProcess &p)
    {
        p.setProcessEnvironment(env);
        // MT_SOURCE_DIR must name the source tree; Launch does not check it.
        const QString script = qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh";
        // "--an-argument" lets tests check, through the probe's args= line, that the script hands
        // its arguments on to the program.
        if (blocked.isEmpty())
            p.start("bash", {script, "--an-argument"});
        else
            p.start("unshare", {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && exec bash \"$2\" --an-argument",
                                homeDir + "/not-executable", blocked, script});
    }
    // Blocks the server program NAME for the next runs; false where that
    // cannot be done here.
    bool Block(const QString &name)
    {
        // Bind mounts need root, so other users get false and the caller skips the test.
        if (::geteuid() != 0)
            return false;
        // Takes the first of these folders that holds NAME, in this order; the file found there is
        // the one mounted over.
        for (const char *d : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
            if (QFileInfo::exists(QString(d) + "/" + name)) {
                blocked = QString(d) + "/" + name;
                break;
            }
        QFile f(homeDir + "/not-executable");
        if (blocked.isEmpty() || !f.open(QIODevice::WriteOnly))
            return false;
        f.write("not a program\n");
        f.close();
        // Only the owner's read and write bits are set. With no execute bit, the file mounted over
        // the program cannot be run in its place.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Tries the block in a throwaway namespace. The result is true only if the mount works and
        // the path then tests as not executable. The trial's mount goes away with its namespace;
        // Launch mounts again for each run.
        return QProcess::execute("unshare", {"-m", "sh", "-c", "mount --bind \"$0\" \"$1\" && ! test -x \"$1\"",
                                             homeDir + "/not-executable", blocked}) == 0;
    }

    // Runs the script; its exit code.
    int Run(const QString &sql)
    {
        // The old output is removed first, so a run whose program never starts leaves ProbeOutput
        // empty instead of showing the previous run's lines.
        QFile::remove(homeDir + "/probe.out");
        // An empty string makes the probe exit after its pid, uid and args lines without
        // connecting.
        env.insert("PROBE_SQL", sql);
        QProcess p;
        // MergedChannels puts the script's error messages into output, where tests search them and
        // print them on failure.
        p.setProcessChannelMode(QProcess::MergedChannels);
        Launch(p);
        EXPECT_TRUE(p.waitForFinished(300000));
        output = QString::fromLocal8Bit(p.readAll());
        // A start that crashed or was killed gives -1, a value no normal exit code takes.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QString ProbeOutput() const
    {
        QFile f(homeDir + "/probe.out");
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    // Returns the text after "KEY=" on the first line that starts with it, or an empty string. For
    // example, "pid=4321" gives "4321" for pid. A missing pid file leaves "pid=", which gives ""
    // and, through toInt, 0.
    QString ProbeValue(const QString &key) const
    {
        for (const QString &line : ProbeOutput().split('\n'))
            if (line.startsWith(key + "="))
                return line.mid(key.size() + 1);
        return {};
    }

    QString Setting(const QString &key) const
    {
        // Reads the [ProductionDatabase] group as QSettings parses it. A missing key or missing
        // file gives an empty string.
        QSettings s(ConfFile(), QSettings::IniFormat);
        return s.value("ProductionDatabase/" + key).toString();
    }

    static bool Alive(int pid) { return RunningProcess(pid); }

    // The temporary home; it is removed with its contents when the fixture ends.
    QTemporaryDir home;
    // The canonical path of home, since the run command names its folders by their real paths.
    // Tests and subclasses extend it to make other homes.
    QString homeDir;
    QProcessEnvironment env;
    QString output;
    // The program that Block mounted over. An empty value makes Launch run the script directly.
    QString blocked;
};

TEST_F(RunScript, ALocalDatabaseIsMadeOnFirstUseFoundAgainAndStoppedWithTheProgram)
{
    // The home is new, so this run is the database's first use.
    ASSERT_FALSE(QFileInfo::exists(DataDir()));
    // The insert and the count go to one mariadb call, so the last line of probe.out is the count.
    const QString insert = "SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr, Notiz) VALUES (815, 'first')";
    ASSERT_EQ(Run(insert + "; SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(DataDir() + "/data")) << output.toStdString();
    EXPECT_EQ(ProbeValue("args"), "--an-argument");
    const QString first = ProbeOutput();
    // -N prints the bare count as the last line. "0" shows the table exists and is empty, while a
    // missing table would end with an error message.
    EXPECT_TRUE(first.endsWith("0\n")) << "the tables exist: " << first.toStdString();
    EXPECT_FALSE(first.contains("ERROR")) << first.toStdString();
    // The probe read this pid while the server ran; once the script has returned, that process
    // must be gone.
    const int pid1 = ProbeValue("pid").toInt();
    EXPECT_GT(pid1, 0);
    EXPECT_FALSE(Alive(pid1)) << "the server stops when the program ends";

    // The settings hold the connection the program takes.
    EXPECT_EQ(Setting("Host"), "127.0.0.1");
    EXPECT_EQ(Setting("User"), "verwaltung");
    EXPECT_EQ(Setting("Database"), "verwaltung");
    // The generated password must have at least 12 characters, differ from a fixed one, and never
    // appear in anything the script prints.
    const QString password = Setting("Password");
    const QString port = Setting("Port");
    EXPECT_GE(password.size(), 12);
    EXPECT_NE(password, "brisvel524");
    EXPECT_FALSE(output.contains(password)) << "the password is not shown";

    // The second start must find the first start's row, so the data outlived the server's stop. It
    // runs under a new server process with the same password and port.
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
        // Each round empties the home, remakes the settings folder and runs SetUp again, which
        // writes a new probe and chooses a new port.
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
        // The settings file's bytes before the run, compared with the bytes after it to show the
        // script wrote nothing into any group.
        const QByteArray before = [&] {
            QFile f(ConfFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // An empty statement: the probe only records its arguments and the pid file.
        ASSERT_EQ(Run(QString()), 0) << output.toStdString();
        EXPECT_EQ(ProbeValue("args"), "--an-argument") << "the program ran";
        // No pid value: no local server wrote a pid file.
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
    // The thread starts in the constructor. m_thread is declared last, so the flag, mutex and set
    // are built before watch runs.
    CommandLineWatcher() : m_thread([this] { watch(); }) {}
    // Joining in the destructor keeps the thread from outliving the members it uses.
    ~CommandLineWatcher() { stop(); }
    // A second call finds the thread no longer joinable and only sets the flag.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Returns a copy made under the lock, so it can be called while the thread still adds lines.
    std::set<QByteArray> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    // Scans /proc pass after pass until stopped, adding each non-empty command line. A process
    // that lives only between two passes is missed, so a short-lived one may not be caught.
    void watch()
    {
        while (!m_stop) {
            DIR *proc = ::opendir("/proc");
            // If /proc cannot be opened, the thread ends at once and seen() stays empty.
            if (!proc)
                return;
            while (const dirent *entry = ::readdir(proc)) {
                const std::string name = entry->d_name;
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const std::string text = ProcFile("/proc/" + name + "/cmdline");
                // Kernel threads and processes that ended during the read give empty text, which
                // is skipped.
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
    // A set, so a command line seen on many passes is stored once.
    std::set<QByteArray> m_seen;
    std::thread m_thread;
};

TEST_F(RunScript, ThePasswordIsOnNoCommandLineAndItsFilesAreTheUsersAlone)
{
    // Two rounds: a fresh home, and a home where a settings file already exists with mode 0644,
    // open to every user.
    for (const bool programWroteSettings : {false, true}) {
        SCOPED_TRACE(programWroteSettings ? "settings file already there, open to all" : "fresh home");
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        // SetUp again gives the emptied home a new probe and port.
        SetUp();
        if (programWroteSettings) {
            QDir().mkpath(QFileInfo(ConfFile()).path());
            {
                QSettings s(ConfFile(), QSettings::IniFormat);
                s.setValue("General/Language", 2);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(ConfFile()).constData(), 0644), 0);
        }
        // The watcher runs for the whole start, recording each command line the script, the server
        // and their helpers show.
        CommandLineWatcher watcher;
        ASSERT_EQ(Run("SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
        // Stopped before reading, so the set no longer changes.
        watcher.stop();
        EXPECT_TRUE(ProbeOutput().endsWith("0\n")) << ProbeOutput().toStdString();

        const QString password = Setting("Password");
        ASSERT_GE(password.size(), 12);
        const std::set<QByteArray> seen = watcher.seen();
        bool sawServer = false;
        for (const QByteArray &line : seen) {
            // Every command line seen is searched for the password's Latin-1 bytes.
            EXPECT_FALSE(line.contains(password.toLatin1())) << line.toStdString();
            // Seeing the server's own command line shows the watcher caught processes of this
            // start. Without it, the absence of the password would show little.
            sawServer = sawServer || (line.contains("mariadbd") && line.contains(DataDir().toLocal8Bit()));
        }
        EXPECT_TRUE(sawServer) << "the watcher saw the start: " << seen.size() << " command lines";

        // The settings end at 0600 even when they were 0644 before, and both data folders at 0700.
        EXPECT_EQ(Mode(ConfFile()), 0600);
        EXPECT_EQ(Mode(DataDir()), 0700);
        EXPECT_EQ(Mode(DataDir() + "/data"), 0700);
        if (programWroteSettings) {
            // The key written before the run is still there, so the script edited the file rather
            // than replacing it.
            EXPECT_EQ(QSettings(ConfFile(), QSettings::IniFormat).value("General/Language").toInt(), 2);
        }
    }
}

// One user of the machine: a home folder and settings of its own, and the
// window probe as the program.
class Home {
public:
    // Its home folder is SUB (a path of its own, e.g. one with a blank) in a
    // new folder.
    explicit Home(int preferredPort, const QString &sub = QString())
        : base(QFileInfo(dir.path()).canonicalFilePath() + sub), dataHome(base + "/data")
    {
        // App comes first so QSettings and QProcess have an application.
        App();
        // base may include a sub path such as "/a home", so it is made with its parents.
        QDir().mkpath(base);
        // The window probe lives in dir, outside base, so it is not part of the user's home.
        const QString probe = dir.filePath("window.sh");
        QFile f(probe);
        f.open(QIODevice::WriteOnly);
        f.write(WindowProbe);
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        // Every Home built with the same preferredPort asks the script for that same port, which
        // lets tests make users meet on one port.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", base);
        env.insert("XDG_CONFIG_HOME", base + "/config");
        env.insert("XDG_DATA_HOME", dataHome);
        env.insert("MT_RUN_PROGRAM", probe);
        env.insert("MT_LOCAL_DB_PORT", QString::number(preferredPort));
        env.remove("MT_LOCAL_DB_DIR");
    }
    // A server left behind by a failed test, or its watcher, would outlive it.
    ~Home() { KillLeftOvers(DataDir()); }

    // Follows dataHome, so a test that points dataHome at HOME's default changes this too.
    QString DataDir() const { return dataHome + "/modbus-tool/mariadb"; }
    QString Setting(const QString &key) const
    {
        QSettings s(base + "/config/Modbus Tool/Modbus Tool.conf", QSettings::IniFormat);
        return s.value("ProductionDatabase/" + key).toString();
    }
    // Returns 0 when the pid file is missing or holds no number.
    int ServerPid() const
    {
        QFile f(DataDir() + "/mysqld.pid");
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

    // Declared before base, so base can read dir's path in the initializer list.
    QTemporaryDir dir;
    QString base;     // the home folder, by its real path
    QString dataHome; // where the run command puts modbus-tool/mariadb
    QProcessEnvironment env;
};

// One start of the run command in a home, its program a window probe that
// stays until it is closed.
class Window {
public:
    // Each window has a folder of its own below the home's dir, holding the in FIFO and the out
    // file the probe writes.
    Window(Home &home, const QString &name) : m_dir(home.dir.filePath(name))
    {
        QDir().mkpath(m_dir);
        ::mkfifo(QFile::encodeName(m_dir + "/in").constData(), 0600);
        // Read and write: opening never waits for the window.
        m_in = ::open(QFile::encodeName(m_dir + "/in").constData(), O_RDWR);
        // WINDOW_DIR tells this window's probe where its FIFO and out file are.
        QProcessEnvironment env = home.env;
        env.insert("WINDOW_DIR", m_dir);
        m_run.setProcessEnvironment(env);
        m_run.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Window()
    {
        // ProgramPid(0) reads the out file once without waiting. A probe that still runs is sent
        // quit before anything is killed.
        if (RunningProcess(ProgramPid(0)))
            Quit();
        // A run command still going after that is killed and waited for, so no child outlives the
        // window. The FIFO is closed last.
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(60000);
        }
        if (m_in >= 0)
            ::close(m_in);
    }

    // Unlike RunScript::Launch, the window passes no arguments to the script.
    void Start() { m_run.start("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh"}); }
    // Sets a variable of this start's environment; a null VALUE removes it.
    void SetEnv(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_run.processEnvironment();
        if (value.isNull())
            env.remove(name);
        else
            env.insert(name, value);
        m_run.setProcessEnvironment(env);
    }
    // As from a login of its own (another terminal, tmux, a remote shell).
    void StartInOwnSession()
    {
        // setsid in the child makes the run command lead a new session and process group. Signals
        // to the test's group then miss it, and its group id equals its pid, which SignalGroup
        // relies on.
        m_run.setChildProcessModifier([] { ::setsid(); });
        Start();
    }
    // Sends SIG to the run command's whole process group, the program's included.
    void SignalGroup(int sig) { ::kill(-pid_t(m_run.processId()), sig); }

    struct Answer {
        // -1 means no answer came, since mariadb's exit status is never negative.
        int status = -1;
        QString text;
    };
    // The statement's answer over the settings' connection, as the window
    // has it at that moment.
    Answer Ask(const QString &sql)
    {
        // m_asked counts the same way as the probe's n, so the prefix picks this statement's line
        // from a file that also holds earlier answers. For example, the third Ask waits for a line
        // starting "answer 3 ".
        Send(sql);
        const QString prefix = QString("answer %1 ").arg(++m_asked);
        Answer a;
        WaitFor([&] {
            for (const QString &line : Lines())
                if (line.startsWith(prefix)) {
                    const QString rest = line.mid(prefix.size());
                    // The first word after the prefix is mariadb's exit status. The rest is its
                    // output, with newlines joined into " | " by the probe and columns separated
                    // by tabs under -B.
                    a.status = rest.section(' ', 0, 0).toInt();
                    a.text = rest.section(' ', 1);
                    return true;
                }
            // The run command ended before its program came up.
            return m_run.state() == QProcess::NotRunning && ProgramPid(0) <= 0;
        });
        // With no answer, the text carries the run command's output so the failure says why.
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
        // The pid is read before quit is sent, so the wait is for that very process. A pid of 0
        // ends the wait at once, since RunningProcess(0) is false.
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
    // ProgramPid waits for the probe to come up before it is killed.
    void KillProgram() { ::kill(ProgramPid(), SIGKILL); }
    // SIGHUP goes to the run command alone, not its group, so the program itself is not signalled.
    void HangUpRunCommand() { ::kill(pid_t(m_run.processId()), SIGHUP); }
    void KillRunCommand()
    {
        ::kill(pid_t(m_run.processId()), SIGKILL);
        // The wait lets the QProcess see the end, so its state turns NotRunning.
        m_run.waitForFinished(60000);
    }

    QString Output()
    {
        // readAll returns only what arrived since the last read, so the text is gathered in
        // m_output and each call returns everything so far.
        m_output += QString::fromLocal8Bit(m_run.readAll());
        return m_output;
    }

private:
    void Send(const QString &line)
    {
        // One line per statement, ended with a newline, as the probe reads line by line. A short
        // or failed write fails the test, and the ASSERT returns from Send only.
        const QByteArray bytes = line.toUtf8() + '\n';
        ASSERT_EQ(::write(m_in, bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    QStringList Lines() const
    {
        QFile f(m_dir + "/out");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList();
    }

    QString m_dir;
    // Opened read-write and kept open, so lines written before the probe opens its end wait in the
    // pipe instead of blocking or failing.
    int m_in = -1;
    QProcess m_run;
    // The number of statements Ask has sent. quit is not counted, as the probe exits on it without
    // numbering it.
    int m_asked = 0;
    QString m_output;
};

// The port and data folder of whichever server answers; ExpectOwnServer compares them with a home.
const QString WhichServer = "SELECT @@port, @@datadir";

// The same range as WriteProbe: 20000 to 59999.
int PreferredPort()
{
    return 20000 + QRandomGenerator::global()->bounded(40000);
}

// The answer names the server of this home, on the port its settings hold.
void ExpectOwnServer(const Window::Answer &a, const Home &home)
{
    ASSERT_EQ(a.status, 0) << a.text.toStdString();
    // The server's port must equal the port saved in the home's settings, so the settings and the
    // running server agree.
    EXPECT_EQ(a.text.section('\t', 0, 0), home.Setting("Port")) << a.text.toStdString();
    // The data folder is compared by prefix, so an answer with a trailing slash still matches.
    EXPECT_TRUE(a.text.section('\t', 1).startsWith(home.DataDir() + "/data")) << a.text.toStdString();
}

TEST(RunScriptUsers, ASecondUserOnTheFirstUsersPortMovesTheFirstOneOn)
{
    // Both homes prefer one port.
    const int port = PreferredPort();
    Home a(port), b(port);
    {
        // A's first window closes, so A's server stops and the port is free for B.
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

    // The pids are read while both servers run, then each must be gone once its window quits.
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

// Set-ups that overlap by chance failed now and then: several rounds of
// three users' first starts at once.
TEST(RunScriptUsers, TwoFirstStartsAtOnceBothGetTheirDatabase)
{
    // Four rounds, each with a fresh port and three new homes that all prefer it.
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int port = PreferredPort();
        // unique_ptr because Home holds a QTemporaryDir and Window a QProcess, neither of which
        // can be copied into a growing vector.
        std::vector<std::unique_ptr<Home>> homes;
        std::vector<std::unique_ptr<Window>> windows;
        for (const char *name : {"a", "b", "c"}) {
            homes.push_back(std::make_unique<Home>(port));
            windows.push_back(std::make_unique<Window>(*homes.back(), name));
        }
        // All three windows start before any is asked, so their set-ups overlap.
        for (auto &w : windows)
            w->Start();
        std::set<QString> ports;
        for (size_t i = 0; i < windows.size(); ++i) {
            ExpectOwnServer(windows[i]->Ask(WhichServer), *homes[i]);
            ports.insert(homes[i]->Setting("Port"));
        }
        // Three distinct saved ports. For example, three homes that all prefer one port must end
        // with three different ones.
        EXPECT_EQ(ports.size(), windows.size()) << "a port each";
        for (auto &w : windows)
            EXPECT_EQ(w->Quit(), 0) << w->Output().toStdString();
        // A failing round ends the loop, so later rounds add no further failures.
        if (HasFailure())
            break;
    }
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
    // The second window must find the first one's server rather than start its own.
    EXPECT_EQ(home.ServerPid(), server) << "one server for both";

    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    // The first window's quit must not stop a server the second still uses.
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
    // The run command reports its program's death by SIGKILL as 128 + 9 = 137, the shell
    // convention for a signal.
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
    // Its status is not checked, because the run command that would give it was killed.
    second.Quit();

    // No run command was left to stop it: with no window left, it ends by itself.
    EXPECT_TRUE(WaitFor([&] { return ProcessesWith({home.DataDir().toLocal8Bit()}).empty(); }));
    // A later start then brings up a new server and stops it as usual.
    Window fourth(home, "w4");
    fourth.Start();
    ExpectOwnServer(fourth.Ask(WhichServer), home);
    const int next = home.ServerPid();
    EXPECT_EQ(fourth.Quit(), 0) << fourth.Output().toStdString();
    EXPECT_FALSE(RunningProcess(next));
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

    // The run command ends with 128 + SIGHUP = 129 once the program has closed.
    EXPECT_EQ(window.Quit(), 128 + SIGHUP) << window.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server)) << "nothing is left once the program has ended";
}

// A login as users have it: nothing of the caller's environment, the login
// PATH of an ordinary Debian account (no /usr/sbin), a home folder of 120
// characters at its default places, and USER unset or naming someone else;
// run as this uid or as an unprivileged one of its own.
struct Login {
    const char *what;
    bool unprivileged;
    const char *user; // nullptr: unset
};
// gtest prints a parameter with this; printing only what keeps test output short.
void PrintTo(const Login &login, std::ostream *os) { *os << login.what; }

class RunScriptLogin : public RunScript, public ::testing::WithParamInterface<Login> {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(home.isValid());
        // Starts as this process's ids; the unprivileged case swaps in those of nobody.
        uid = ::getuid();
        gid = ::getgid();
        const QString source = qEnvironmentVariable("MT_SOURCE_DIR");
        if (GetParam().unprivileged) {
            // Only root can change to another uid.
            if (::geteuid() != 0)
                GTEST_SKIP() << "only root can run the script as another uid here";
            const passwd *pw = ::getpwnam("nobody");
            if (!pw)
                GTEST_SKIP() << "the machine has no user nobody";
            uid = pw->pw_uid;
            gid = pw->pw_gid;
            setpriv = QStandardPaths::findExecutable("setpriv");
            if (setpriv.isEmpty())
                GTEST_SKIP() << "setpriv is missing (util-linux)";
            // Checks, as that uid, that run.sh and the schema are readable, since the source tree
            // may lie where nobody cannot read it.
            if (QProcess::execute(setpriv, {"--reuid=" + QString::number(uid), "--regid=" + QString::number(gid),
                                            "--clear-groups", "test", "-r", source + "/scripts/run.sh", "-a", "-r",
                                            source + "/database/schema.sql"}) != 0)
                GTEST_SKIP() << "uid " << uid << " cannot read " << source.toStdString();
        }
        // 0755 on the temporary folder lets another uid pass through to its own home inside.
        ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
        homeDir = QFileInfo(home.path()).canonicalFilePath() + "/";
        // Pads homeDir with 'h' to exactly 120 characters. For example, a 20-character canonical
        // path plus "/" makes 21, so 99 h's are added.
        homeDir += QString(120 - homeDir.size(), 'h');
        ASSERT_EQ(homeDir.size(), 120);
        ASSERT_TRUE(QDir().mkpath(homeDir));
        // 0700, as a real home has; after the chown below, the chosen uid owns it.
        ASSERT_EQ(::chmod(QFile::encodeName(homeDir).constData(), 0700), 0);
        // An empty environment: only PATH, HOME and perhaps USER. XDG_CONFIG_HOME and
        // XDG_DATA_HOME are unset, so the script must use its defaults below HOME.
        env = QProcessEnvironment();
        env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
        env.insert("HOME", homeDir);
        if (GetParam().user)
            env.insert("USER", GetParam().user);
        // WriteProbe runs after HOME is set and adds the MT_ variables and PROBE_OUT to this bare
        // environment.
        WriteProbe();
        // The chosen uid must own the home and the probe to write probe.out and make its folders
        // there.
        for (const QString &path : {homeDir, homeDir + "/probe.sh"})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid), 0);
    }
    void TearDown() override { KillLeftOvers(DataDir()); }

    // Defaults below HOME, since the login environment has no XDG variables.
    QString DataDir() const override { return homeDir + "/.local/share/modbus-tool/mariadb"; }
    QString ConfFile() const override { return homeDir + "/.config/Modbus Tool/Modbus Tool.conf"; }
    // env -i clears the environment, so the listed NAME=VALUE pairs are all the script gets. Under
    // setpriv the ids change first and --clear-groups drops supplementary groups.
    void Launch(QProcess &p) override
    {
        QStringList args;
        if (GetParam().unprivileged)
            args << "--reuid=" + QString::number(uid) << "--regid=" + QString::number(gid) << "--clear-groups"
                 << "env";
        args << "-i" << env.toStringList() << "bash" << qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh";
        // Without a uid change, env itself is started directly.
        p.start(GetParam().unprivileged ? setpriv : QStandardPaths::findExecutable("env"), args);
    }

    uid_t uid = 0;
    gid_t gid = 0;
    QString setpriv;
};

TEST_P(RunScriptLogin, FirstAndSecondStartConnect)
{
    ASSERT_EQ(Run("SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr) VALUES (4711); "
                  "SELECT COUNT(*) FROM vellix"),
              0)
        << output.toStdString();
    // The probe reports the uid it ran as, which must be the chosen one.
    EXPECT_EQ(ProbeValue("uid"), QString::number(uid));
    // The leading newline makes "0" a whole line, not the end of, say, "10".
    EXPECT_TRUE(ProbeOutput().endsWith("\n0\n")) << ProbeOutput().toStdString();
    const int first = ProbeValue("pid").toInt();
    EXPECT_GT(first, 0);
    EXPECT_FALSE(RunningProcess(first));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(DataDir() + "/data").constData(), &st), 0);
    // The data folder belongs to the uid the script ran as.
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(Mode(DataDir() + "/data"), 0700);
    EXPECT_EQ(Mode(ConfFile()), 0600);
    const QString port = Setting("Port");

    ASSERT_EQ(Run("SELECT SerienNr FROM ostrel_relais"), 0) << output.toStdString();
    EXPECT_TRUE(ProbeOutput().endsWith("\n4711\n")) << ProbeOutput().toStdString();
    const int second = ProbeValue("pid").toInt();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_FALSE(RunningProcess(second));
    // The second start keeps the port the first one saved.
    EXPECT_EQ(Setting("Port"), port);
}

// Three logins. The name function gives each test its what text.
INSTANTIATE_TEST_SUITE_P(
    Logins, RunScriptLogin,
    ::testing::Values(Login{"ThisUidUserUnset", false, nullptr}, Login{"ThisUidUserNamesSomeoneElse", false, "someone-else"},
                      Login{"UnprivilegedUidUserUnset", true, nullptr}),
    [](const ::testing::TestParamInfo<Login> &info) { return std::string(info.param.what); });

// A first start whose whole process group is killed (a forced logout, a power
// loss) at a moment of its set-up; the next start heals.
struct CutOff {
    const char *what;
    std::vector<QByteArray> words; // of the process whose running marks the moment
    bool dataFiles;                // and the set-up has begun to write data files
    bool leftAtData = false;       // the half-made folder lies at data/, as earlier versions left it
};
void PrintTo(const CutOff &cut, std::ostream *os) { *os << cut.what; }

// The CutOff cases take the RunScript fixture as it is.
class RunScriptCutOff : public RunScript, public ::testing::WithParamInterface<CutOff> {};

TEST_P(RunScriptCutOff, TheNextStartConnectsWithAWholeDataFolder)
{
    // Cleared so the check below shows whether the program ran in this cut-off start.
    QFile::remove(homeDir + "/probe.out");
    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    // setpgid(0, 0) makes the run command lead its own group, so the kill below reaches it and all
    // it started, but not the test.
    first.setChildProcessModifier([] { ::setpgid(0, 0); });
    first.start("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/run.sh"});
    ASSERT_TRUE(first.waitForStarted());
    const pid_t group = pid_t(first.processId());
    // The data folder's path joins the words, so only processes on this test's folder mark the
    // moment.
    std::vector<QByteArray> words = GetParam().words;
    words.push_back(DataDir().toLocal8Bit());
    // Waits until a matching process runs and, if dataFiles is set, an ibdata1 exists somewhere
    // below the data folder, or until the run command has ended early.
    const bool caught = WaitFor([&] {
        return first.state() == QProcess::NotRunning ||
               (!ProcessesWith(words).empty() && (!GetParam().dataFiles || !FilesNamed(DataDir(), "ibdata1").isEmpty()));
    });
    // A run command that ended before the moment came fails here, with its output.
    ASSERT_TRUE(caught && first.state() == QProcess::Running)
        << "the moment came: " << QString::fromLocal8Bit(first.readAll()).toStdString();
    ASSERT_EQ(::kill(-group, SIGKILL), 0);
    first.waitForFinished(60000);
    // Waits until nothing runs on the folder, so the next start meets the half-made state and no
    // live server.
    ASSERT_TRUE(WaitFor([&] { return ProcessesWith({DataDir().toLocal8Bit()}).empty(); }));
    EXPECT_EQ(ProbeOutput(), "") << "the program never ran";
    // For leftAtData, the half-made ibdata1 must be the only one, and its folder is moved to
    // DATA/data if it lies elsewhere.
    if (GetParam().leftAtData) {
        const QStringList half = FilesNamed(DataDir(), "ibdata1");
        ASSERT_EQ(half.size(), 1);
        const QString folder = QFileInfo(half.front()).path();
        if (folder != DataDir() + "/data") {
            ASSERT_TRUE(QDir().rename(folder, DataDir() + "/data"));
        }
    }

    // The next start must build or repair a whole database and connect.
    ASSERT_EQ(Run("SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
    EXPECT_TRUE(ProbeOutput().endsWith("\n0\n")) << ProbeOutput().toStdString();
    // Exactly one ibdata1, at DATA/data, so no half-made copy is left beside it.
    EXPECT_EQ(FilesNamed(DataDir(), "ibdata1"), QStringList{DataDir() + "/data/ibdata1"});
    EXPECT_EQ(Mode(DataDir() + "/data"), 0700);
    const QString password = Setting("Password");
    // A generated password is in the settings after the healed start.
    EXPECT_GE(password.size(), 12);

    // And stays whole.
    ASSERT_EQ(Run("SELECT COUNT(*) FROM ostrel_relais"), 0) << output.toStdString();
    EXPECT_TRUE(ProbeOutput().endsWith("\n0\n")) << ProbeOutput().toStdString();
    // The third start keeps the password the healing start wrote.
    EXPECT_EQ(Setting("Password"), password);
}

// Three moments of the set-up. The name function gives each test its what text.
INSTANTIATE_TEST_SUITE_P(
    Moments, RunScriptCutOff,
    ::testing::Values(CutOff{"WhileTheSystemTablesAreMade", {"mariadbd", "--bootstrap"}, true},
                      CutOff{"WhileTheSystemTablesAreMadeInPlace", {"mariadbd", "--bootstrap"}, true, true},
                      CutOff{"WhileTheServerFirstStarts", {"mariadbd", "--pid-file="}, false}),
    [](const ::testing::TestParamInfo<CutOff> &info) { return std::string(info.param.what); });

// A start that fails says why in its own words only, not in those of every
// start before it.
TEST_F(RunScript, AFailedStartShowsOnlyItsOwnPartOfTheServersLog)
{
    // A first start makes the data folder and ibdata1.
    ASSERT_EQ(Run(QString()), 0) << output.toStdString();
    // A data file that no server can take.
    QFile ibdata(DataDir() + "/data/ibdata1");
    ASSERT_TRUE(ibdata.open(QIODevice::ReadWrite));
    // Overwrites the start of ibdata1 with a fixed byte, up to 1 MiB or the file's size, whichever
    // is less. For example, a 12 MiB file gets its first 1048576 bytes replaced.
    ASSERT_TRUE(ibdata.write(QByteArray(int(std::min<qint64>(ibdata.size(), 1 << 20)), '\x5a')) > 0);
    ibdata.close();
    // Counts the abort lines that a failed server start writes.
    const auto aborts = [](const QString &text) { return text.count("[ERROR] Aborting"); };
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("failed start " + std::to_string(start));
        EXPECT_NE(Run(QString()), 0);
        EXPECT_TRUE(output.contains("MariaDB did not start")) << output.toStdString();
        // Each failed start must show one abort, its own, even though the second start's log
        // already holds the first one.
        EXPECT_EQ(aborts(output), 1) << output.toStdString();
    }
    QFile log(DataDir() + "/error.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log file itself keeps both aborts.
    EXPECT_EQ(aborts(QString::fromLocal8Bit(log.readAll())), 2) << "the log keeps both";
}


// A live process of the user whose id an old pid file names (a session
// killed while the program ran, a reboot since): no start or stop takes it
// for the server.
enum class AfterStalePid { StopByHand, StartWithTheServerUnusable, FailedStart, Start };
void PrintTo(AfterStalePid what, std::ostream *os)
{
    // Names in the enum's order; int(what) indexes them.
    static const char *const names[] = {"StopByHand", "StartWithTheServerUnusable", "FailedStart", "Start"};
    *os << names[int(what)];
}
// The stale-pid cases take the RunScript fixture as it is.
class RunScriptStalePid : public RunScript, public ::testing::WithParamInterface<AfterStalePid> {};

TEST_P(RunScriptStalePid, TheProcessItNamesRunsOn)
{
    // A first start makes the data folder that the pid file goes into.
    ASSERT_EQ(Run(QString()), 0) << output.toStdString();
    QProcess bystander;
    // A sleep of this user stands as the live process that the stale pid file names.
    bystander.start("sleep", {"600"});
    ASSERT_TRUE(bystander.waitForStarted());
    const int pid = int(bystander.processId());
    // Writes the bystander's pid into mysqld.pid, as a server's pid file would hold it.
    const auto writePidFile = [&] {
        QFile f(DataDir() + "/mysqld.pid");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(pid) + "\n");
    };
    writePidFile();
    switch (GetParam()) {
    case AfterStalePid::StopByHand:
        // The helper script run by hand with stop must remove the stale pid file and leave the
        // bystander running.
        EXPECT_EQ(QProcess::execute("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/mariadb-server.sh",
                                             "stop", DataDir()}),
                  0);
        EXPECT_FALSE(QFileInfo::exists(DataDir() + "/mysqld.pid")) << "a stale pid file is removed";
        break;
    case AfterStalePid::StartWithTheServerUnusable:
        // The bystander is killed before skipping so it does not outlive the test.
        if (!Block("mariadbd")) {
            bystander.kill();
            bystander.waitForFinished();
            GTEST_SKIP() << "no mount namespace with mariadbd blocked could be made here (needs root)";
        }
        EXPECT_NE(Run(QString()), 0);
        // The start must name the blocked program and its path, and fail without signalling the
        // bystander.
        EXPECT_TRUE(output.contains("mariadbd (" + blocked + ") cannot be run here")) << output.toStdString();
        break;
    case AfterStalePid::FailedStart: {
        // A data file that no server can take: the server ends before it writes its pid file.
        QFile ibdata(DataDir() + "/data/ibdata1");
        ASSERT_TRUE(ibdata.open(QIODevice::ReadWrite));
        ASSERT_TRUE(ibdata.write(QByteArray(int(std::min<qint64>(ibdata.size(), 1 << 20)), '\x5a')) > 0);
        ibdata.close();
        // The failed start must name its log and leave the bystander alone.
        EXPECT_NE(Run(QString()), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("error.log")) << "names the log: " << output.toStdString();
        break;
    }
    case AfterStalePid::Start:
        ASSERT_EQ(Run("SELECT COUNT(*) FROM vellix"), 0) << output.toStdString();
        EXPECT_TRUE(ProbeOutput().endsWith("\n0\n")) << ProbeOutput().toStdString();
        // The pid the probe saw belongs to the real server, which the start stopped; the bystander
        // must still run.
        EXPECT_FALSE(RunningProcess(ProbeValue("pid").toInt())) << "the real server was stopped";
        break;
    }
    // Checked after each case: the process the pid file named was never signalled.
    EXPECT_TRUE(RunningProcess(pid)) << "the process the stale pid file named still runs";
    EXPECT_EQ(bystander.state(), QProcess::Running);
    bystander.kill();
    bystander.waitForFinished();
}

// Four cases, named through PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, RunScriptStalePid,
                         ::testing::Values(AfterStalePid::StopByHand, AfterStalePid::StartWithTheServerUnusable,
                                           AfterStalePid::FailedStart, AfterStalePid::Start),
                         [](const ::testing::TestParamInfo<AfterStalePid> &info) {
                             std::ostringstream os;
                             PrintTo(info.param, &os);
                             return os.str();
                         });

// The folder of the socket as the run command wrote it down.
QString SocketFolder(const Home &home)
{
    QFile f(home.DataDir() + "/socket");
    // Empty when the socket file is missing.
    return f.open(QIODevice::ReadOnly) ? QFileInfo(QString::fromLocal8Bit(f.readAll().trimmed())).path() : QString();
}

// The socket's folder lies in $XDG_RUNTIME_DIR, which goes with the user's
// last login while a window started from tmux or nohup runs on.
TEST(RunScriptUsers, AServerWhoseSocketIsGoneIsFoundAndUsed)
{
    Home home(PreferredPort());
    Window first(home, "w1");
    // Its own session, as from another login, so later signals to the test's group miss it.
    first.StartInOwnSession();
    ExpectOwnServer(first.Ask(WhichServer), home);
    const int server = home.ServerPid();
    const QString socketFolder = SocketFolder(home);
    ASSERT_TRUE(socketFolder.contains("/modbus-tool-db.")) << socketFolder.toStdString();
    // Removing the socket's folder stands in for XDG_RUNTIME_DIR going away while the window runs
    // on.
    ASSERT_TRUE(QDir(socketFolder).removeRecursively());

    QElapsedTimer took;
    took.start();
    Window second(home, "w2");
    second.StartInOwnSession();
    ExpectOwnServer(second.Ask(WhichServer), home);
    std::cout << "[ info ] the second start found the server and its window answered after "
              << took.elapsed() << " ms\n";
    // The second start must report the running server by its pid rather than start another.
    EXPECT_TRUE(second.Output().contains(QString("already runs (process %1").arg(server)))
        << second.Output().toStdString();
    EXPECT_EQ(home.ServerPid(), server) << "its pid file is kept";

    // Started by hand, the same.
    QProcess byHand;
    byHand.setProcessChannelMode(QProcess::MergedChannels);
    // The helper script started by hand with start must find the same server and exit 0.
    byHand.start("bash", {qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/mariadb-server.sh", "start", home.DataDir()});
    ASSERT_TRUE(byHand.waitForFinished(120000));
    EXPECT_EQ(byHand.exitCode(), 0) << byHand.readAll().toStdString();
    EXPECT_TRUE(byHand.readAll().contains("already runs")) << "says what runs";
    std::vector<int> servers;
    // Only processes whose executable is mariadbd count, so other processes that name the folder
    // are left out.
    for (const int pid : ProcessesWith({"--datadir=" + home.DataDir().toLocal8Bit() + "/data"}))
        if (QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith("/mariadbd"))
            servers.push_back(pid);
    EXPECT_EQ(servers, std::vector<int>{server}) << "one server";
    EXPECT_EQ(home.ServerPid(), server);
    ExpectOwnServer(first.Ask(WhichServer), home);

    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    ExpectOwnServer(second.Ask(WhichServer), home);
    EXPECT_EQ(second.Quit(), 0) << second.Output().toStdString();
    EXPECT_TRUE(WaitFor([&] { return ProcessesWith({home.DataDir().toLocal8Bit()}).empty(); }))
        << "no server and no watcher is left";
    QFile log(home.DataDir() + "/error.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // No second server met the data folder's lock.
    EXPECT_FALSE(log.readAll().contains("Can't lock")) << "no second server tried the data";
}

// Windows from two logins; the first one's process group gets a signal (a
// kill -- -PGID, a closed terminal's session).
class RunScriptGroupSignal : public ::testing::TestWithParam<int> {};

TEST_P(RunScriptGroupSignal, TheOtherWindowKeepsTheServerAndItsEndStopsIt)
{
    // App is called here because this suite has no fixture that does it.
    App();
    Home home(PreferredPort());
    Window first(home, "w1"), second(home, "w2");
    first.StartInOwnSession();
    ExpectOwnServer(first.Ask(WhichServer), home);
    const int server = home.ServerPid();
    second.StartInOwnSession();
    ExpectOwnServer(second.Ask(WhichServer), home);
    const QString socketFolder = SocketFolder(home);

    const int program = first.ProgramPid();
    // Signals every process of the first window's session, its program included.
    first.SignalGroup(GetParam());
    // The status is not checked; it depends on the signal.
    first.RunEnded();
    ASSERT_TRUE(WaitFor([&] { return !RunningProcess(program); }));
    EXPECT_TRUE(RunningProcess(server));
    ExpectOwnServer(second.Ask(WhichServer), home);
    // The socket of the server the second window uses must stay in place.
    EXPECT_TRUE(QFileInfo::exists(socketFolder + "/mysqld.sock")) << "its socket stays";

    EXPECT_EQ(second.Quit(), 0) << second.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server)) << "the last window stops it";

    // A lone window killed with its whole group: nobody is left to use the
    // server, and it ends by itself.
    Window lone(home, "w3");
    lone.StartInOwnSession();
    ExpectOwnServer(lone.Ask(WhichServer), home);
    // A lone window's whole group is signalled; no run command remains to stop the server.
    lone.SignalGroup(GetParam());
    lone.RunEnded();
    EXPECT_TRUE(WaitFor([&] { return ProcessesWith({home.DataDir().toLocal8Bit()}).empty(); }))
        << "no server and no watcher is left";
}

// SIGTERM and SIGKILL, named Term and Kill.
INSTANTIATE_TEST_SUITE_P(Signals, RunScriptGroupSignal, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Kill");
                         });

// Starts with and without XDG_DATA_HOME: the default folder and another.
class RunScriptFolders : public RunScript {
protected:
    // The default data folder below HOME, for tests that unset XDG_DATA_HOME.
    QString DataDir() const override { return homeDir + "/.local/share/modbus-tool/mariadb"; }
    void TearDown() override
    {
        // Also kills anything left on the other folder, which these tests reach through
        // XDG_DATA_HOME.
        RunScript::TearDown();
        KillLeftOvers(homeDir + "/elsewhere/modbus-tool/mariadb");
    }
};

// The data folder goes after a first start: removed to start afresh, or
// another one named by XDG_DATA_HOME set since.
class RunScriptDataGone : public RunScriptFolders, public ::testing::WithParamInterface<bool> {};

// The parameter chooses the way the folder goes: false removes it, true points XDG_DATA_HOME
// elsewhere.
TEST_P(RunScriptDataGone, TheNextStartMakesTheDatabaseAnew)
{
    // No XDG_DATA_HOME, so the first start uses the default folder.
    env.remove("XDG_DATA_HOME");
    const QString defaultDir = DataDir();
    // The probe must read the pid file from the folder actually used.
    env.insert("MT_LOCAL_DB_DIR_SEEN", defaultDir);
    ASSERT_EQ(Run("SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr) VALUES (815)"), 0)
        << output.toStdString();
    const QString password = Setting("Password");
    ASSERT_EQ(Setting("Host"), "127.0.0.1");
    QString dir = defaultDir;
    // true: XDG_DATA_HOME now names another folder, and the probe looks there. false: the default
    // folder is removed with everything in it.
    if (GetParam()) {
        dir = homeDir + "/elsewhere/modbus-tool/mariadb";
        env.insert("XDG_DATA_HOME", homeDir + "/elsewhere");
        env.insert("MT_LOCAL_DB_DIR_SEEN", dir);
    } else {
        ASSERT_TRUE(QDir(homeDir + "/.local/share/modbus-tool").removeRecursively());
    }
    ASSERT_EQ(Run("SELECT COUNT(*) FROM ostrel_relais"), 0) << output.toStdString();
    EXPECT_TRUE(ProbeOutput().endsWith("\n0\n")) << "a new, empty database: " << ProbeOutput().toStdString();
    // mysql_upgrade_info in the new data folder shows the system tables were made there.
    EXPECT_TRUE(QFileInfo::exists(dir + "/data/mysql_upgrade_info"));
    // The new database gets a password of its own.
    EXPECT_NE(Setting("Password"), password) << "a password of its own";
    EXPECT_EQ(Mode(dir + "/data"), 0700);
    EXPECT_EQ(Mode(ConfFile()), 0600);
    EXPECT_FALSE(RunningProcess(ProbeValue("pid").toInt()));
}

// Two ways, named FolderRemoved and XdgDataHomeSetSince.
INSTANTIATE_TEST_SUITE_P(Ways, RunScriptDataGone, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "XdgDataHomeSetSince" : "FolderRemoved");
                         });

TEST_F(RunScript, ALocalHostSetByHandIsUsedAsItIsAndSaysSo)
{
    QDir().mkpath(QFileInfo(ConfFile()).path());
    {
        QSettings s(ConfFile(), QSettings::IniFormat);
        s.setValue("ProductionDatabase/Host", "127.0.0.1");
        s.setValue("ProductionDatabase/Port", 3399);
    }
    ASSERT_EQ(Run(QString()), 0) << output.toStdString();
    EXPECT_EQ(ProbeValue("args"), "--an-argument") << "the program ran";
    // Exactly one line of output: the notice that no database is started.
    EXPECT_EQ(output.count('\n'), 1) << output.toStdString();
    EXPECT_TRUE(output.contains("no database is started")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data/modbus-tool/mariadb"))) << "nothing was made";
    EXPECT_EQ(Setting("Port"), "3399");
    // No password is written for a host set by hand.
    EXPECT_EQ(Setting("Password"), "");
}

TEST_F(RunScript, AFolderOfMtLocalDbDirHoldingADataFolderNotMadeHereIsRefused)
{
    const QString own = homeDir + "/own";
    // A data folder this set-up did not make, holding a file of the user's.
    ASSERT_TRUE(QDir().mkpath(own + "/data"));
    QFile notes(own + "/data/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("kept\n");
    notes.close();
    env.insert("MT_LOCAL_DB_DIR", own);
    env.insert("MT_LOCAL_DB_DIR_SEEN", own);
    EXPECT_NE(Run(QString()), 0);
    EXPECT_TRUE(output.contains(own + "/data is not a data folder that this set-up made")) << output.toStdString();
    EXPECT_EQ(ProbeOutput(), "") << "the program did not run";
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << "the file is kept";
    EXPECT_EQ(notes.readAll(), "kept\n");
    // After the refusal, only data/ is in the folder, so nothing of the set-up was made beside it.
    EXPECT_EQ(QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"data"});
    // No process runs on the refused folder.
    EXPECT_TRUE(ProcessesWith({own.toLocal8Bit()}).empty());
}

// The connection in the settings belongs to the folder it was made for: a
// start with the other folder connects to that one, with a password of its
// own, back and forth. The home's path has a blank and a comma.
TEST_F(RunScriptFolders, EachStartConnectsToTheDataOfItsOwnFolder)
{
    // The home's path gets a blank and a comma.
    homeDir += "/a home, of its own";
    ASSERT_TRUE(QDir().mkpath(homeDir));
    env.insert("HOME", homeDir);
    env.insert("XDG_CONFIG_HOME", homeDir + "/config");
    env.remove("XDG_DATA_HOME");
    // WriteProbe again, so the probe and its output are below the new home.
    WriteProbe();
    const QString defaultDir = DataDir(), elsewhere = homeDir + "/elsewhere/modbus-tool/mariadb";
    env.insert("MT_LOCAL_DB_DIR_SEEN", defaultDir);
    ASSERT_EQ(Run("SET SESSION sql_mode = ''; INSERT INTO ostrel_relais (SerienNr) VALUES (815)"), 0)
        << output.toStdString();
    // The settings record the folder the connection was made for.
    EXPECT_EQ(Setting("LocalDataDir"), defaultDir) << "the program's settings read the folder back";

    struct Start {
        bool withXdg;
        const char *rows; // in the folder's database
    };
    // Alternates between the two folders twice. Each start must switch the settings to that
    // folder's connection and see its rows: 0 in the other folder, 1 in the default one, which got
    // the row.
    for (const Start start : {Start{true, "0"}, Start{false, "1"}, Start{true, "0"}, Start{false, "1"}}) {
        const QString dir = start.withXdg ? elsewhere : defaultDir;
        SCOPED_TRACE(dir.toStdString());
        if (start.withXdg)
            env.insert("XDG_DATA_HOME", homeDir + "/elsewhere");
        else
            env.remove("XDG_DATA_HOME");
        env.insert("MT_LOCAL_DB_DIR_SEEN", dir);
        // The password before this start; each switch of folder must write a new one.
        const QString password = Setting("Password");
        ASSERT_EQ(Run("SELECT COUNT(*) FROM ostrel_relais"), 0) << output.toStdString();
        EXPECT_TRUE(ProbeOutput().endsWith(QString("\n%1\n").arg(start.rows))) << ProbeOutput().toStdString();
        EXPECT_FALSE(ProbeOutput().contains("denied")) << ProbeOutput().toStdString();
        // The script's output names the folder it used.
        EXPECT_TRUE(output.contains(dir)) << "says which folder: " << output.toStdString();
        EXPECT_EQ(Setting("LocalDataDir"), dir);
        EXPECT_NE(Setting("Password"), password);
        EXPECT_EQ(Setting("Host"), "127.0.0.1");
        EXPECT_EQ(Mode(ConfFile()), 0600);
        EXPECT_FALSE(RunningProcess(ProbeValue("pid").toInt()));
    }
}

// Every entry below DIR and DIR itself: its type and mode, and a file's checksum.
std::map<QString, QString> Tree(const QString &dir)
{
    std::map<QString, QString> tree;
    const auto note = [&](const QString &path) {
        struct stat st {};
        // lstat, so a symlink is recorded as itself and not as its target. Entries that vanish are
        // skipped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return;
        // Octal mode with type and permission bits. For example, a regular file of mode 0640 gives
        // "100640".
        QString entry = QString::number(st.st_mode, 8);
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            // Regular files also get a SHA-256 of their contents, or "unreadable".
            entry += f.open(QIODevice::ReadOnly) ? " " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()
                                                 : QString(" unreadable");
        }
        // Keyed by path relative to DIR, so two trees of one folder compare entry by entry.
        tree[QDir(dir).relativeFilePath(path)] = entry;
    };
    note(dir);
    // System brings in sockets, FIFOs and broken symlinks as well.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        note(it.next());
    return tree;
}

// A folder of the user's that MT_LOCAL_DB_DIR names and that holds what the
// set-up did not make.
enum class Foreign { WholeDataFolderMadeByHand, FilesNamedPortAndInstallLog };
// Gives the two cases readable names for their tests.
void PrintTo(Foreign what, std::ostream *os)
{
    *os << (what == Foreign::WholeDataFolderMadeByHand ? "WholeDataFolderMadeByHand" : "FilesNamedPortAndInstallLog");
}
// The foreign-folder cases take the RunScript fixture as it is.
class RunScriptForeignFolder : public RunScript, public ::testing::WithParamInterface<Foreign> {};

TEST_P(RunScriptForeignFolder, IsRefusedWithNothingInItChanged)
{
    const QString own = homeDir + "/own";
    ASSERT_TRUE(QDir().mkpath(own));
    // 0755, so the folder's mode is part of the tree that must not change.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    if (GetParam() == Foreign::WholeDataFolderMadeByHand) {
        // mariadb-install-db is searched in these folders as well, since it may lie outside PATH.
        const QString installer =
            QStandardPaths::findExecutable("mariadb-install-db", {"/usr/local/bin", "/usr/bin", "/usr/sbin", "/bin"});
        ASSERT_FALSE(installer.isEmpty());
        QStringList args{"--no-defaults", "--datadir=" + own + "/data", "--auth-root-authentication-method=socket",
                         "--skip-test-db"};
        // When run as root, the installer is told to use root.
        if (::geteuid() == 0)
            args << "--user=root";
        QProcess install;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(homeDir + "/install-tmp");
        // TMPDIR inside the home, so the installer's temporary files stay in the test's folder.
        e.insert("TMPDIR", homeDir + "/install-tmp");
        install.setProcessEnvironment(e);
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(installer, args);
        ASSERT_TRUE(install.waitForFinished(600000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
        ASSERT_TRUE(QFileInfo::exists(own + "/data/mysql_upgrade_info"));
    } else {
        // Files with names the set-up might use, made by the user with mode 0640.
        for (const QString name : {"port", "install.log"}) {
            QFile f(own + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name == "port" ? "3306\n" : "the user's own log\n");
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(f.fileName()).constData(), 0640), 0);
        }
    }
    // A snapshot of every entry's type, mode and checksum before the run.
    const auto before = Tree(own);
    env.insert("MT_LOCAL_DB_DIR", own);
    env.insert("MT_LOCAL_DB_DIR_SEEN", own);
    EXPECT_NE(Run(QString()), 0);
    EXPECT_TRUE(output.contains(own)) << output.toStdString();
    EXPECT_TRUE(output.contains("MT_LOCAL_DB_DIR")) << "says how to go on: " << output.toStdString();
    EXPECT_EQ(ProbeOutput(), "") << "the program did not run";
    // The same snapshot after the refused start: no file, mode or content changed.
    EXPECT_TRUE(Tree(own) == before) << "the folder's files and modes are as they were";
    EXPECT_TRUE(ProcessesWith({own.toLocal8Bit()}).empty());
    // No settings file was written.
    EXPECT_FALSE(QFileInfo::exists(ConfFile())) << "no connection was written";
}

INSTANTIATE_TEST_SUITE_P(Contents, RunScriptForeignFolder,
                         ::testing::Values(Foreign::WholeDataFolderMadeByHand, Foreign::FilesNamedPortAndInstallLog),
                         [](const ::testing::TestParamInfo<Foreign> &info) {
                             std::ostringstream os;
                             PrintTo(info.param, &os);
                             return os.str();
                         });

// After a first start, the user names this machine otherwise than the run
// command wrote it (its server listens on 127.0.0.1 alone).
TEST_F(RunScript, AnotherNameOfThisMachineIsASetByHandHost)
{
    ASSERT_EQ(Run(QString()), 0) << output.toStdString();
    // The machine's own name is tried as well; it is skipped if empty.
    const QString machine = QSysInfo::machineHostName();
    for (const QString &host : QStringList{"::1", "localhost", machine}) {
        if (host.isEmpty())
            continue;
        SCOPED_TRACE(host.toStdString());
        {
            QSettings s(ConfFile(), QSettings::IniFormat);
            s.setValue("ProductionDatabase/Host", host);
        }
        const QByteArray settings = [&] {
            QFile f(ConfFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The log's size before the start; an unchanged size shows no server was started.
        const qint64 logged = QFileInfo(DataDir() + "/error.log").size();
        ASSERT_EQ(Run(QString()), 0) << output.toStdString();
        EXPECT_EQ(ProbeValue("args"), "--an-argument") << "the program ran";
        EXPECT_EQ(output.count('\n'), 1) << output.toStdString();
        // The output quotes the host as set.
        EXPECT_TRUE(output.contains("(Host=" + host + ")")) << output.toStdString();
        EXPECT_TRUE(output.contains("no database is started")) << output.toStdString();
        EXPECT_EQ(QFileInfo(DataDir() + "/error.log").size(), logged) << "no server was started";
        QFile f(ConfFile());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), settings) << "the settings stay as set";
    }
}

// The mariadbd processes whose data folder is DIR/data, however spelt.
std::vector<int> ServersOn(const QString &dir)
{
    std::vector<int> servers;
    // canonicalFilePath resolves symlinks, "." and doubled slashes, so differently spelt paths
    // compare equal. It is empty for a missing path.
    const QString data = QFileInfo(dir + "/data").canonicalFilePath();
    // Any process with a --datadir= argument is a candidate; only those running mariadbd are kept.
    for (const int pid : ProcessesWith({"--datadir="})) {
        if (!QFileInfo(QString("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith("/mariadbd"))
            continue;
        const QByteArray line = QByteArray::fromStdString(ProcFile("/proc/" + std::to_string(pid) + "/cmdline"));
        // Arguments are split on NUL. mid(10) drops the 10 characters of "--datadir=", leaving the
        // path to compare.
        for (const QByteArray &arg : line.split('\0'))
            if (arg.startsWith("--datadir=") &&
                QFileInfo(QString::fromLocal8Bit(arg.mid(10))).canonicalFilePath() == data)
                servers.push_back(pid);
    }
    return servers;
}

// Starts WINDOW, which answers from the server of HOME; that server's id.
int StartWithServer(Window &window, const Home &home)
{
    // Starts the window, checks that it answers from HOME's server, and returns that server's pid.
    window.Start();
    ExpectOwnServer(window.Ask(WhichServer), home);
    return home.ServerPid();
}

// A second window whose environment spells the same data folder otherwise.
struct Spelling {
    const char *what;
    const char *variable; // HOME or XDG_DATA_HOME
    const char *second;   // its value for the second window; %1 the home folder
    const char *link;     // a symlink made in the home folder, to "."
};
void PrintTo(const Spelling &spelling, std::ostream *os) { *os << spelling.what; }
// Parameter: a variable and the other spelling of the same folder given to the second window.
class RunScriptSpelling : public ::testing::TestWithParam<Spelling> {};

TEST_P(RunScriptSpelling, TheSecondWindowUsesTheFirstOnesServer)
{
    Home home(PreferredPort());
    const QString variable = GetParam().variable;
    // For HOME, XDG_DATA_HOME is dropped and dataHome follows HOME's default, so DataDir names the
    // folder the script uses.
    if (variable == "HOME") {
        home.env.remove("XDG_DATA_HOME");
        home.dataHome = home.base + "/.local/share";
    }
    if (GetParam().link) {
        // A symlink in the home pointing to ".", so base/here leads back to base.
        ASSERT_TRUE(QFile::link(".", home.base + "/" + GetParam().link));
    }
    Window first(home, "w1"), second(home, "w2");
    const int server = StartWithServer(first, home);
    ASSERT_GT(server, 0);
    const QString socket = SocketFolder(home) + "/mysqld.sock";
    ASSERT_TRUE(QFileInfo::exists(socket));

    // %1 becomes the home folder. For example, HomeEndingInASlash gives base + "/".
    second.SetEnv(variable, QString(GetParam().second).arg(home.base));
    second.Start();
    ExpectOwnServer(second.Ask(WhichServer), home);
    EXPECT_TRUE(second.Output().contains(QString("already runs (process %1").arg(server)))
        << second.Output().toStdString();
    // The second start keeps the first window's pid file, socket and server.
    EXPECT_EQ(home.ServerPid(), server) << "the first window's pid file is kept";
    EXPECT_EQ(SocketFolder(home) + "/mysqld.sock", socket);
    EXPECT_TRUE(QFileInfo::exists(socket)) << "and its socket";
    // Exactly one mariadbd runs on the data folder, whatever the spelling.
    EXPECT_EQ(ServersOn(home.DataDir()), std::vector<int>{server}) << "one server";
    ExpectOwnServer(first.Ask(WhichServer), home);

    EXPECT_EQ(second.Quit(), 0) << second.Output().toStdString();
    EXPECT_TRUE(RunningProcess(server)) << "the first window keeps it";
    ExpectOwnServer(first.Ask(WhichServer), home);
    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server));
    QFile log(home.DataDir() + "/error.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // No second server tried to lock the data.
    EXPECT_FALSE(log.readAll().contains("Unable to lock")) << "no second server tried the data";
}

// Five spellings of one folder.
INSTANTIATE_TEST_SUITE_P(
    Spellings, RunScriptSpelling,
    ::testing::Values(Spelling{"HomeEndingInASlash", "HOME", "%1/", nullptr},
                      Spelling{"HomeThroughASymlink", "HOME", "%1/here", "here"},
                      Spelling{"XdgDataHomeWithADoubleSlash", "XDG_DATA_HOME", "%1//data", nullptr},
                      Spelling{"XdgDataHomeWithADotFolder", "XDG_DATA_HOME", "%1/./data/", nullptr},
                      Spelling{"XdgDataHomeThroughASymlink", "XDG_DATA_HOME", "%1/here/data", "here"}),
    [](const ::testing::TestParamInfo<Spelling> &info) { return std::string(info.param.what); });

// A window runs on the default folder when another start names another one:
// the settings keep the running window's connection.
TEST(RunScriptUsers, AStartWithAnotherFolderLeavesARunningWindowItsConnection)
{
    Home home(PreferredPort());
    Window first(home, "w1");
    const int server = StartWithServer(first, home);
    ASSERT_GT(server, 0);
    // The running window's password, which the refused start must leave in the settings.
    const QString password = home.Setting("Password");
    const QString elsewhere = home.base + "/elsewhere";

    Window second(home, "w2");
    // Only this start's data folder differs.
    second.SetEnv("XDG_DATA_HOME", elsewhere);
    second.Start();
    // The start is refused because another folder's server runs.
    EXPECT_NE(second.RunEnded(), 0);
    // The refusal names the folder whose server runs.
    EXPECT_TRUE(second.Output().contains(home.DataDir() + ", whose server runs")) << second.Output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/modbus-tool/mariadb")) << "nothing was made";
    EXPECT_EQ(home.Setting("Password"), password);
    ExpectOwnServer(first.Ask(WhichServer), home);
    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server));
}

// The stop command printed for a server that never answers, run as printed
// from a home folder with a blank in its path.
TEST(RunScriptUsers, TheStopCommandAsPrintedEndsAStoppedServer)
{
    // The home's path has a blank, which the printed command must quote.
    Home home(PreferredPort(), "/a home");
    Window first(home, "w1");
    const int server = StartWithServer(first, home);
    ASSERT_GT(server, 0);
    // SIGSTOP freezes the server, so it never answers.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);

    Window second(home, "w2");
    second.Start();
    EXPECT_NE(second.RunEnded(), 0);
    const QString said = second.Output();
    QString command;
    const QStringList lines = said.split('\n');
    // The command is the line after one ending "Stop it with"; if several such lines appear, the
    // last wins.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].endsWith("Stop it with"))
            command = lines[i + 1].trimmed();
    // The failed start must have printed a stop command.
    ASSERT_FALSE(command.isEmpty()) << said.toStdString();
    EXPECT_TRUE(RunningProcess(server)) << "the second start left it alone";

    QProcess stop;
    stop.setProcessChannelMode(QProcess::MergedChannels);
    // Run from outside the home, so the printed command must hold a full path.
    stop.setWorkingDirectory(home.dir.path());
    QElapsedTimer took;
    took.start();
    // bash -c runs the text exactly as printed, quoting included.
    stop.start("bash", {"-c", command});
    ASSERT_TRUE(stop.waitForFinished(300000));
    std::cout << "[ info ] the stop command took " << took.elapsed() << " ms\n";
    EXPECT_EQ(stop.exitCode(), 0) << command.toStdString() << ": " << stop.readAll().toStdString();
    EXPECT_FALSE(RunningProcess(server)) << command.toStdString();
    EXPECT_TRUE(ServersOn(home.DataDir()).empty());
    // The first window still ends with status 0.
    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
}

// The data folder is removed while a window uses its server: a start says
// so before it makes anything, and leaves that server to the window.
TEST(RunScriptUsers, AStartAfterTheDataFolderWasRemovedLeavesTheRunningServerAlone)
{
    Home home(PreferredPort());
    Window first(home, "w1");
    const int server = StartWithServer(first, home);
    ASSERT_GT(server, 0);
    const QString socketFolder = SocketFolder(home);
    ASSERT_TRUE(socketFolder.contains("/modbus-tool-db.")) << socketFolder.toStdString();
    // The data folder goes while the first window's server still runs.
    ASSERT_TRUE(QDir(home.DataDir()).removeRecursively());

    Window second(home, "w2");
    second.Start();
    EXPECT_NE(second.RunEnded(), 0);
    const QString said = second.Output();
    // The refusal names the missing folder and the pid of the server that runs.
    EXPECT_TRUE(said.contains(home.DataDir() + "/data is gone")) << said.toStdString();
    EXPECT_TRUE(said.contains(QString("process %1").arg(server))) << said.toStdString();
    // The refused start made nothing, not even the data folder again.
    EXPECT_FALSE(QFileInfo::exists(home.DataDir())) << "nothing was made";
    EXPECT_TRUE(RunningProcess(server));
    EXPECT_EQ(first.Ask("SELECT 1").status, 0) << "the window keeps its server";
    EXPECT_EQ(first.Quit(), 0) << first.Output().toStdString();
    EXPECT_FALSE(RunningProcess(server));
    // The socket's folder goes once the server stops.
    EXPECT_TRUE(WaitFor([&] { return !QFileInfo::exists(socketFolder); })) << "its socket's folder goes with it";
}

// Runs COMMAND (bash and its arguments) as an account with no sudo and a
// PATH whose dpkg-query reports PACKAGE as not installed; its output and
// exit code. Skips where no such account can be had.
struct Missing {
    QString output;
    // -1 when the run did not finish in time or did not end normally.
    int code = -1;
};

class RunScriptPackages : public RunScript {
protected:
    void SetUp() override
    {
        RunScript::SetUp();
        // As root, the commands run as nobody, an account without sudo.
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("nobody");
            setpriv = QStandardPaths::findExecutable("setpriv");
            if (!pw || setpriv.isEmpty())
                GTEST_SKIP() << "no user nobody or no setpriv to run as an account without sudo";
            uid = pw->pw_uid;
            gid = pw->pw_gid;
            if (QProcess::execute(setpriv, {"--reuid=" + QString::number(uid), "--regid=" + QString::number(gid),
                                            "--clear-groups", "test", "-r",
                                            qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/test.sh"}) != 0)
                GTEST_SKIP() << "nobody cannot read the source folder";
            // 0777, so nobody can enter the temporary folder and write in the home inside.
            ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        } else if (QFileInfo::exists("/usr/bin/sudo")) {
            // Non-root accounts are skipped wherever sudo exists.
            GTEST_SKIP() << "this account may have sudo, which would install the package";
        }
        const QString bin = homeDir + "/bin";
        QDir().mkpath(bin);
        QFile fake(bin + "/dpkg-query");
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // Calls the real dpkg-query and drops lines that start with the missing package's name and
        // a blank, so that package looks not installed.
        fake.write("#!/bin/sh\n"
                   "/usr/bin/dpkg-query \"$@\" | grep -v \"^$MT_MISSING_PACKAGE \"\n");
        fake.close();
        // Readable and executable for all, so nobody can run it too.
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                            QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // The home's bin comes first, so the fake dpkg-query is found before the real one.
        env.insert("PATH", bin + ":/usr/local/bin:/usr/bin:/bin");
        // A site server: the run command starts the program without a database.
        QDir().mkpath(QFileInfo(ConfFile()).path());
        QSettings(ConfFile(), QSettings::IniFormat).setValue("ProductionDatabase/Host", "db.site.example");
        // Hands the home, probe and settings to the account that will run; for a non-root run, uid
        // is the caller's own.
        for (const QString &path : {homeDir, homeDir + "/probe.sh", QFileInfo(ConfFile()).path(), ConfFile()})
            ::chown(QFile::encodeName(path).constData(), uid, gid);
    }
    Missing RunMissing(const QString &script, const QString &package)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment e = env;
        e.insert("MT_MISSING_PACKAGE", package);
        p.setProcessEnvironment(e);
        // No terminal: sudo, if any, cannot ask for a password.
        p.setChildProcessModifier([] { ::setsid(); });
        const QString path = qEnvironmentVariable("MT_SOURCE_DIR") + "/scripts/" + script;
        // As root, setpriv changes to nobody's ids before bash starts.
        if (::geteuid() == 0)
            p.start(setpriv, {"--reuid=" + QString::number(uid), "--regid=" + QString::number(gid), "--clear-groups",
                              "bash", path});
        else
            p.start("bash", {path});
        Missing m;
        // On a timeout, output stays empty and code stays -1.
        if (!p.waitForFinished(300000))
            return m;
        m.output = QString::fromLocal8Bit(p.readAll());
        m.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return m;
    }

    QString setpriv;
    // The caller's own ids unless SetUp chose nobody's.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
};

TEST_F(RunScriptPackages, OnlyTheTestCommandAsksForThePackagesOfTheTests)
{
    // Packages only the tests need. The run command must start the program without them, and the
    // test command must name each one as missing.
    for (const QString package : {"xdotool", "openbox", "metacity", "xvfb", "x11-utils"}) {
        SCOPED_TRACE(package.toStdString());
        QFile::remove(homeDir + "/probe.out");
        const Missing run = RunMissing("run.sh", package);
        EXPECT_EQ(run.code, 0) << run.output.toStdString();
        // The program ran, with no arguments from the run command.
        EXPECT_EQ(ProbeValue("args"), "") << "the program ran";
        EXPECT_TRUE(QFileInfo::exists(homeDir + "/probe.out")) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains("missing")) << run.output.toStdString();

        const Missing test = RunMissing("test.sh", package);
        EXPECT_NE(test.code, 0) << test.output.toStdString();
        EXPECT_TRUE(test.output.contains("These Debian packages are missing: " + package)) << test.output.toStdString();
    }
    // One the program needs is asked for by the run command.
    const Missing run = RunMissing("run.sh", "libqt6sql6-mysql");
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.output.contains("These Debian packages are missing: libqt6sql6-mysql")) << run.output.toStdString();
}

// Each server program present but unusable (not executable here), in a
// mount namespace of the test's own.
class RunScriptUnusable : public RunScript, public ::testing::WithParamInterface<const char *> {
protected:
    // Skips unless Block made the program unrunnable in a namespace of this test's own.
    void SetUp() override
    {
        RunScript::SetUp();
        if (!Block(GetParam()))
            GTEST_SKIP() << "no mount namespace with the program blocked could be made here (needs root)";
    }
};

// The parameter is the server program that is blocked.
TEST_P(RunScriptUnusable, AFirstStartNamesThePackageAndLeavesNothing)
{
    EXPECT_NE(Run(QString()), 0);
    // The output names the program and the path where it was found.
    EXPECT_TRUE(output.contains(QString("%1 (%2) cannot be run here").arg(GetParam(), blocked)))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Debian package mariadb-")) << output.toStdString();
    // The failure is reported in the script's words, not the shell's or the server's.
    EXPECT_FALSE(output.contains("Permission denied")) << output.toStdString();
    EXPECT_FALSE(output.contains("FATAL")) << output.toStdString();
    EXPECT_EQ(ProbeOutput(), "") << "the program did not run";
    // Nothing was made in the data home, and no settings were written.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data"))) << "nothing was made";
    EXPECT_FALSE(QFileInfo::exists(ConfFile()));
}

INSTANTIATE_TEST_SUITE_P(Programs, RunScriptUnusable,
                         ::testing::Values("mariadbd", "mariadb-install-db", "mariadb", "mariadb-admin"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             // Test names may not contain '-', so it becomes '_'. For example,
                             // mariadb-install-db gives mariadb_install_db.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
