// SIGTERM, SIGINT and SIGHUP end the program as its close box does: a
// calibration switches the sensor back first, the office converter goes with
// its whole process group, also while it starts, and the run folder and the
// office profile are removed.
#include "e2e/test_lf_production_fixture.h"

#include "app/RunLock.h"
#include "platform/core/end_signals.h"
#include "platform/dialogs.h"
#include "program/Ending.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Signal {
    int number;
    const char *name;
};
const Signal kEndSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

constexpr char kChildVariable[] = "MT_END_SIGNAL_CHILD";
constexpr char kSwitching[] = "SWITCHING";

std::string Joined(const std::vector<int> &values)
{
    std::ostringstream out;
    for (int v : values)
        out << v << ' ';
    return out.str();
}

std::vector<int> Numbers(const QByteArray &output, const char *mark)
{
    std::vector<int> out;
    const QByteArray key = QByteArray(mark) + '=';
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith(key))
            for (const QByteArray &n : line.mid(key.size()).simplified().split(' '))
                if (!n.isEmpty())
                    out.push_back(n.toInt());
    return out;
}

class EndSignalsTest : public LfProductionFixture {
protected:
    // A calibration whose four checks pass.
    void PassingCalibration()
    {
        LfResistorNames = kNames;
        ClearTestValues();
        LfCalibrationPoints = {500, 1000, 2000, 5, 10, 20, 1000, 2000, 4000, 10, 20, 40};
        LfSetpoints = {651.52f, 9.258f, 1300.0f, 18.0f};
        MaxToleranz = 3.0f;
        SetCounts(Counts({5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
    }
};

// Run by the test below as a program of its own: a calibration that stops
// after its second resistor switch until a signal arrives ("wait"), or that
// shows the program's own message box there ("box"). The program's end is
// the application's event loop returning, as in main().
TEST_F(EndSignalsTest, ChildCalibration)
{
    const QByteArray mode = qgetenv(kChildVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by ASignalDuringACalibrationSwitchesTheSensorBackThenTheProgramEnds";
    InstallProgramEnding();
    Start(310, {{208, 2}}, "TabSheet46");
    PassingCalibration();
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (ResistorSwitches().size() < 2)
            return;
        during.stop();
        std::cout << kSwitching << std::endl;
        if (mode == "box") {
            // The program's own box, as a run shows when the sensor did not answer.
            // Opened from here, beside the run, it would be refused: past the refusal, as the run opens it.
            Dialogs::setProvider(nullptr);
            Dialogs::provider().message(Main(), QStringLiteral("Der Sensor hat auf eine Messung nicht geantwortet."),
                                        QString());
            Dialogs::setProvider(dialogs);
        } else {
            // Until the signal has asked the run to end.
            ASSERT_TRUE(WaitUntil([] { return RunLock::Ending(); }, 60000)) << "no signal came";
        }
    });
    during.start(5);
    ClickAsUser(Wizard()->Button260);
    ASSERT_TRUE(Wizard()->Button262->isEnabled());
    ClickAsUser(Wizard()->Button262);

    QApplication::exec();

    std::cout << "SWITCHES=" << Joined(ResistorSwitches()) << std::endl;
    std::cout << "RANGE=" << Joined(SingleWrites(208)) << std::endl;
    const sim::Request last = device->requests().back();
    std::cout << "LAST=" << int(last.function) << ' ' << last.address << std::endl;
    std::cout << "VISIBLE=" << Main()->isVisible() << std::endl;
    std::cout << "MESSAGES=" << dialogs->messages().size() << std::endl;
}

TEST_F(EndSignalsTest, ASignalDuringACalibrationSwitchesTheSensorBackThenTheProgramEnds)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    struct Case {
        Signal signal;
        const char *mode;
    };
    const Case cases[] = {{kEndSignals[0], "wait"}, {kEndSignals[1], "wait"}, {kEndSignals[2], "wait"},
                          {kEndSignals[0], "box"}};
    QProcess runs[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, cases[i].mode);
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        runs[i].setProcessEnvironment(env);
        runs[i].start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EndSignalsTest.ChildCalibration"});
        ASSERT_TRUE(runs[i].waitForStarted());
    }
    QByteArray outputs[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].signal.name) + " " + cases[i].mode);
        QProcess &run = runs[i];
        while (!outputs[i].contains(kSwitching)) {
            ASSERT_TRUE(run.state() == QProcess::Running || run.bytesAvailable() > 0)
                << outputs[i].toStdString() << run.readAllStandardError().toStdString();
            run.waitForReadyRead(1000);
            outputs[i] += run.readAllStandardOutput();
        }
        ASSERT_EQ(::kill(pid_t(run.processId()), cases[i].signal.number), 0);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].signal.name) + " " + cases[i].mode);
        QProcess &run = runs[i];
        ASSERT_TRUE(run.waitForFinished(kWaitMs * 6));
        const QByteArray out = outputs[i] + run.readAllStandardOutput();
        const std::string said = out.toStdString() + run.readAllStandardError().toStdString();
        // Not killed: the program ended by its own close path.
        ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(run.exitCode(), 0) << said;
        ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << said;

        // The resistors switched until the signal, then every one off, and the
        // sensor's own range went back last.
        const std::vector<int> switches = Numbers(out, "SWITCHES");
        ASSERT_GE(switches.size(), 3u) << said;
        ASSERT_LT(switches.size(), kAllResistors.size()) << said;
        EXPECT_TRUE(std::equal(switches.begin(), switches.end() - 1, kAllResistors.begin())) << said;
        EXPECT_EQ(switches.back(), 0x9200) << said;
        const std::vector<int> range = Numbers(out, "RANGE");
        ASSERT_GE(range.size(), 2u) << said;
        EXPECT_EQ(range.front(), 0);
        EXPECT_EQ(range.back(), 2);
        EXPECT_EQ(Numbers(out, "LAST"), (std::vector<int>{6, 208})) << said;
        EXPECT_EQ(Numbers(out, "VISIBLE"), std::vector<int>{0});
        EXPECT_EQ(Numbers(out, "MESSAGES"), std::vector<int>{0}) << said;
    }
}

// ---------------------------------------------------------------- a closing that hangs

constexpr char kStuckVariable[] = "MT_END_SIGNAL_STUCK";

// Run by the test below: its UI thread never comes back from the close path.
TEST(EndSignalsStuck, ChildStuck)
{
    const QString marker = qEnvironmentVariable(kStuckVariable);
    if (marker.isEmpty())
        GTEST_SKIP() << "run by AClosingThatHangsIsEndedByForceAfterItsBound";
    TestApp();
    EndSignals::Install([](int) { std::this_thread::sleep_for(std::chrono::hours(1)); },
                        [path = marker.toStdString()] { std::fopen(path.c_str(), "w"); }, 500);
    std::cout << "INSTALLED" << std::endl;
    QApplication::exec();
}

// A second signal does not cut the closing short; a closing that never
// ends is ended by force: what would outlive the program goes first.
TEST(EndSignalsStuck, AClosingThatHangsIsEndedByForceAfterItsBound)
{
    if (qEnvironmentVariableIsSet(kStuckVariable))
        GTEST_SKIP();
    QTemporaryDir temp;
    const QString marker = temp.filePath("forced");
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kStuckVariable, marker);
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EndSignalsStuck.ChildStuck"});
    ASSERT_TRUE(run.waitForStarted());
    QByteArray out;
    while (!out.contains("INSTALLED")) {
        ASSERT_EQ(run.state(), QProcess::Running) << out.toStdString();
        run.waitForReadyRead(1000);
        out += run.readAllStandardOutput();
    }
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGTERM), 0);
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGINT), 0);
    ASSERT_TRUE(run.waitForFinished(kWaitMs * 3));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(QFile::exists(marker));
}

// ---------------------------------------------------------------- the program itself

struct ProcessInfo {
    qint64 pid = 0, parent = 0, group = 0;
    QByteArray name;
    char state = '?';
};

std::vector<ProcessInfo> Processes()
{
    std::vector<ProcessInfo> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 3)
            continue;
        out.push_back({pid, fields[1].toLongLong(), fields[2].toLongLong(), line.mid(open + 1, close - open - 1),
                       fields[0].isEmpty() ? '?' : fields[0][0]});
    }
    return out;
}

// The living (not dead, not yet reaped) processes of a group.
std::vector<ProcessInfo> GroupMembers(qint64 group)
{
    std::vector<ProcessInfo> out;
    for (const ProcessInfo &p : Processes())
        if (p.group == group && p.state != 'Z' && p.state != 'X')
            out.push_back(p);
    return out;
}

std::string Names(const std::vector<ProcessInfo> &processes)
{
    std::string out;
    for (const ProcessInfo &p : processes)
        out += p.name.toStdString() + "(" + std::to_string(p.pid) + ") ";
    return out;
}

// The program as the operator starts it, in a temporary folder of its own.
// Right after its window shows, it starts the office converter: a helper
// that leads a process group of its own, with the office in that group.
TEST(ProgramEndTest, ASignalRightAfterTheWindowShowsLeavesNoOfficeAndNoFolder)
{
    TestApp();
    const QString program = qEnvironmentVariable("MT_BINARY_DIR") + QStringLiteral("/modbus-tool");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    struct Case {
        Signal signal;
        bool officeRuns;  // signalled once the office runs, else once the helper does
    };
    const Case cases[] = {{kEndSignals[0], false}, {kEndSignals[0], true}, {kEndSignals[1], true},
                          {kEndSignals[2], true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.signal.name) + (c.officeRuns ? " with the office" : " with the helper"));
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        QDir(temp.path()).mkpath("config");
        QDir(temp.path()).mkpath("work");
        QDir(temp.path()).mkpath("runtime");
        QFile::setPermissions(temp.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp.path());
        env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess run;
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(temp.filePath("work"));
        run.start(program, {});
        ASSERT_TRUE(run.waitForStarted());
        const qint64 pid = run.processId();

        qint64 group = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const ProcessInfo &p : Processes())
                    if (p.parent == pid && p.group == p.pid)
                        group = p.pid;
                return group != 0;
            },
            kWaitMs * 3))
            << run.readAllStandardError().toStdString();
        if (c.officeRuns) {
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (const ProcessInfo &p : GroupMembers(group))
                        if (p.name == "soffice.bin")
                            return true;
                    return false;
                },
                kWaitMs * 6))
                << Names(GroupMembers(group));
        }
        const std::vector<ProcessInfo> before = GroupMembers(group);
        ASSERT_EQ(::kill(pid_t(pid), c.signal.number), 0);

        ASSERT_TRUE(run.waitForFinished(kWaitMs * 3));
        const std::string said = run.readAllStandardError().toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(run.exitCode(), 0) << said;
        EXPECT_TRUE(GroupMembers(group).empty())
            << "left: " << Names(GroupMembers(group)) << " of " << Names(before);
        // Neither the run folder nor the profile, nor what the office put there.
        QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.removeAll("config");
        left.removeAll("work");
        left.removeAll("runtime");
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

} // namespace
