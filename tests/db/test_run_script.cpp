// The README's run command and the production database it brings: a MariaDB
// of the user's own beside the program when the settings name no site server,
// made on first use and stopped when the program ends; nothing at all when a
// site server is set. A probe stands in for the window and uses the connection
// the settings file holds.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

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
mariadb --no-defaults --protocol=TCP -h "$(get Host)" -P "$(get Port)" -u "$(get User)" -p"$(get Password)" \
  "$(get Database)" -N -e "$PROBE_SQL" >>"$PROBE_OUT" 2>&1
)probe";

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

    static bool Alive(int pid) { return pid > 0 && ::kill(pid, 0) == 0; }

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

} // namespace
