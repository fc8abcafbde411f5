// SIGTERM, SIGINT and SIGHUP end the program as its close box does: a
// calibration switches the sensor back first, the office converter goes with
// its whole process group, also while it starts, and the run folder and the
// office profile are removed.
#include "e2e/test_lf_production_fixture.h"

#include "docs/docx_builder.h"

#include "app/RunLock.h"
#include "devices/conductivity/Nasstest.h"
#include "gui/protocol_window_fixture.h"
#include "platform/core/end_signals.h"
#include "platform/core/processes.h"
#include "platform/dialogs.h"
#include "platform/wait.h"
#include "program/Ending.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/pdf_converter.h"
#include "protocols/core/test_values.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/stat.h>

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

// This test binary again, as a program of its own that runs `test` with the
// variable set.
// `temp`, when given, is its temporary folder: what a child ended by force
// leaves there goes with the caller's.
void StartChild(QProcess &run, const char *variable, const QByteArray &value, const char *test,
                const QString &temp = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    if (!temp.isEmpty())
        env.insert("TMPDIR", temp);
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
}

class EndSignalsTest : public LfProductionFixture {
protected:
    // What a child run sent and showed, once its program has ended.
    void ReportTheEnd()
    {
        std::cout << "RANGE=" << Joined(SingleWrites(208)) << std::endl;
        std::cout << "SERIAL=" << Joined(SingleWrites(2)) << std::endl;
        std::cout << "LAST=";
        if (!device->requests().empty())
            std::cout << int(device->requests().back().function) << ' ' << device->requests().back().address;
        std::cout << std::endl;
        std::cout << "VISIBLE=" << Main()->isVisible() << std::endl;
        std::cout << "MESSAGES=" << dialogs->messages().size() << std::endl;
    }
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
    ReportTheEnd();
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
        StartChild(runs[i], kChildVariable, cases[i].mode, "EndSignalsTest.ChildCalibration");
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

// ---------------------------------------------------------------- a modal window open

constexpr char kDialogVariable[] = "MT_END_SIGNAL_DIALOG";
constexpr char kOpen[] = "OPEN";

// Run by the test below: the operator opens a modal window, then waits. The
// program's end is the application's event loop returning, as in main().
TEST_F(EndSignalsTest, ChildDialog)
{
    const QByteArray mode = qgetenv(kDialogVariable);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by ASignalWithAModalWindowOpenEndsItAsItsCancelDoes";
    InstallProgramEnding();
    // When the signal may come: a modal window of the kind the mode opens is on top.
    std::function<bool(QWidget *modal)> ready;
    std::function<void()> open;
    if (mode.startsWith("wet")) {
        // A calibration whose coefficient question is answered Cancel, then "Nass Test".
        Start(310, {{208, 2}}, "TabSheet46");
        PassingCalibration();
        dialogs->questionAnswers = {false};
        ready = [](QWidget *modal) { return modal == Nasstest; };
        if (mode == "wet-box") {
            // "übernehmen..." with nothing measured: the program's own box over the dialog.
            ready = [](QWidget *modal) { return qobject_cast<QMessageBox *>(modal) != nullptr; };
            WhenModal(Nasstest, [this] {
                Dialogs::setProvider(nullptr);
                ClickAsUser(Nasstest->Button8);
                Dialogs::setProvider(dialogs);
            }, [] {});
        } else if (mode == "wet-switch") {
            // While the dialog switches the sensor to the mS range, with its
            // pauses as the operator sees them, so that the signal comes first.
            ready = [](QWidget *modal) { return modal == Nasstest && !Nasstest->RadioButton1->isEnabled(); };
            WhenModal(Nasstest, [] {
                SetBusyWaitScale(1.0);
                ClickAsUser(Nasstest->RadioButton2);
                SetBusyWaitScale(kTestBusyWaitScale);
            }, [] {});
        }
        open = [this] {
            ClickAsUser(Wizard()->Button260);
            ClickAsUser(Wizard()->Button262);
            ASSERT_TRUE(Wizard()->Button264->isEnabled());
            ClickAsUser(Wizard()->Button264);
        };
    } else if (mode == "manual") {
        // The manual entry over the protocol window, both modal.
        Start(300, {{208, 1}}, "TabSheet29");
        ready = [](QWidget *modal) { return modal == ManEingabe; };
        open = [this] {
            WhenModal(TestProtokoll, [this] {
                ClickAsUser(TestProtokoll->RadioButton9);
                ClickAsUser(TestProtokoll->Button10);
            }, [] {});
            ClickAsUser(Lf()->Button248);
        };
    } else if (mode == "serial") {
        // The serial step's question, as the program's own box.
        Start(310, {{2, 99}}, "TabSheet46");
        ready = [](QWidget *modal) { return qobject_cast<QMessageBox *>(modal) != nullptr; };
        open = [this] {
            ClickAsUser(Wizard()->Button260);
            TypeAsUser(Wizard()->Edit200, "1234");
            Dialogs::setProvider(nullptr);
            ClickAsUser(Wizard()->Button257);
            Dialogs::setProvider(dialogs);
        };
    }
    ASSERT_TRUE(open) << mode.toStdString();
    QTimer opened;
    QObject::connect(&opened, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !ready(modal))
            return;
        opened.stop();
        std::cout << kOpen << " RANGE=" << Joined(SingleWrites(208)) << std::endl;
        std::cout << kOpen << " MESSAGES=" << dialogs->messages().size() << std::endl;
    });
    opened.start(5);
    QTimer::singleShot(0, open);

    QApplication::exec();

    ReportTheEnd();
}

// Each modal window a run or a step opens ends as its Cancel ends it, the top
// one first, with the sensor still on the line; then the program ends within
// seconds. The wet test and the manual entry put the sensor's own range back
// (also over a box of theirs, also after a range switch they were making),
// the serial step's question writes nothing.
TEST_F(EndSignalsTest, ASignalWithAModalWindowOpenEndsItAsItsCancelDoes)
{
    if (qEnvironmentVariableIsSet(kDialogVariable))
        GTEST_SKIP();
    struct Case {
        const char *mode;
        Signal signal;
        std::vector<int> rangeAdded;  // writes to 208 after the signal
    };
    const Case cases[] = {{"wet", kEndSignals[0], {2}},
                          {"wet", kEndSignals[1], {2}},
                          {"wet", kEndSignals[2], {2}},
                          {"wet-box", kEndSignals[0], {2}},
                          // The switch is carried out first: the sensor is not left in the mS range.
                          {"wet-switch", kEndSignals[0], {1, 2}},
                          // The manual entry's Cancel, then the protocol window's Close.
                          {"manual", kEndSignals[0], {1, 1}},
                          {"serial", kEndSignals[0], {}}};
    QProcess runs[std::size(cases)];
    constexpr size_t kCases = std::size(cases);
    QByteArray outs[kCases];
    QElapsedTimer endings[kCases];
    qint64 took[kCases];
    // Each is signalled as soon as its window is open, and timed to its end.
    for (size_t i = 0; i < kCases; ++i) {
        took[i] = -1;
        QProcess &run = runs[i];
        QObject::connect(&run, &QProcess::readyReadStandardOutput, &run, [&, i] {
            outs[i] += runs[i].readAllStandardOutput();
            // Both lines of the mark whole.
            if (endings[i].isValid() || outs[i].count(kOpen) < 2 || !outs[i].endsWith('\n'))
                return;
            endings[i].start();
            ::kill(pid_t(runs[i].processId()), cases[i].signal.number);
        });
        QObject::connect(&run, &QProcess::finished, &run, [&, i] {
            if (endings[i].isValid())
                took[i] = endings[i].elapsed();
        });
        StartChild(run, kDialogVariable, cases[i].mode, "EndSignalsTest.ChildDialog");
        ASSERT_TRUE(run.waitForStarted());
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::all_of(std::begin(runs), std::end(runs),
                               [](const QProcess &run) { return run.state() == QProcess::NotRunning; });
        },
        kWaitMs * 12));
    for (size_t i = 0; i < kCases; ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string(c.signal.name) + " " + c.mode);
        QProcess &run = runs[i];
        const QByteArray out = outs[i] + run.readAllStandardOutput();
        const std::string said = out.toStdString() + run.readAllStandardError().toStdString();
        ASSERT_TRUE(endings[i].isValid()) << "never open: " << said;
        ASSERT_NE(took[i], -1) << said;
        ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
        // By its close path, not at the forced end (which exits with 128 + the signal's number).
        EXPECT_EQ(run.exitCode(), 0) << said << " after " << took[i] << " ms";
        ASSERT_TRUE(out.contains("[  PASSED  ] 1 test")) << said;

        QByteArray opened;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith(kOpen))
                opened += line.mid(qsizetype(std::strlen(kOpen)) + 1) + '\n';
        std::vector<int> range = Numbers(opened, "RANGE");
        range.insert(range.end(), c.rangeAdded.begin(), c.rangeAdded.end());
        EXPECT_EQ(Numbers(out.mid(out.lastIndexOf("\nRANGE=") + 1), "RANGE"), range) << said;
        if (!c.rangeAdded.empty()) {
            EXPECT_EQ(Numbers(out, "LAST"), (std::vector<int>{6, 208})) << said;
        }
        EXPECT_TRUE(Numbers(out, "SERIAL").empty()) << said;
        EXPECT_EQ(Numbers(out, "VISIBLE"), std::vector<int>{0});
        // No message of its own, none about the ending.
        EXPECT_EQ(Numbers(out, "MESSAGES"), Numbers(opened, "MESSAGES")) << said;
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
    EndSignals::Install(
        [](int) {
            std::cout << "CLOSING" << std::endl;
            std::this_thread::sleep_for(std::chrono::hours(1));
        },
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
    StartChild(run, kStuckVariable, marker.toLocal8Bit(), "EndSignalsStuck.ChildStuck", temp.path());
    ASSERT_TRUE(run.waitForStarted());
    QByteArray out;
    while (!out.contains("INSTALLED")) {
        ASSERT_EQ(run.state(), QProcess::Running) << out.toStdString();
        run.waitForReadyRead(1000);
        out += run.readAllStandardOutput();
    }
    ASSERT_EQ(::kill(pid_t(run.processId()), SIGTERM), 0);
    // The second once the closing goes on: sent together, the lower number would come first.
    while (!out.contains("CLOSING")) {
        ASSERT_EQ(run.state(), QProcess::Running) << out.toStdString();
        run.waitForReadyRead(1000);
        out += run.readAllStandardOutput();
    }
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
        out.push_back({pid, fields[1].toLongLong(), fields[2].toLongLong(), line.mid(open + 1, close - open - 1)});
    }
    return out;
}

// The processes of a group that have not ended (a zombie whose other threads
// still run has not).
std::vector<ProcessInfo> GroupMembers(qint64 group)
{
    std::vector<ProcessInfo> out;
    for (const ProcessInfo &p : Processes())
        if (p.group == group && !ProcessEnded(p.pid))
            out.push_back(p);
    return out;
}

// The processes not ended whose command line names `path` (an office's profile).
std::vector<ProcessInfo> ProcessesNaming(const QString &path)
{
    std::vector<ProcessInfo> out;
    for (const ProcessInfo &p : Processes()) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.pid));
        if (cmdline.open(QIODevice::ReadOnly) && QUrl::fromPercentEncoding(cmdline.readAll()).contains(path)
            && !ProcessEnded(p.pid))
            out.push_back(p);
    }
    return out;
}

// The pipe in /tmp through which a converter's helper talks to its office:
// there once the office takes requests.
QStringList ConverterPipes(qint64 group)
{
    return QDir("/tmp").entryList({QStringLiteral("OSL_PIPE_%1_modbus-tool-%2-*").arg(::getuid()).arg(group)},
                                  QDir::AllEntries | QDir::System | QDir::Hidden);
}

std::string Names(const std::vector<ProcessInfo> &processes)
{
    std::string out;
    for (const ProcessInfo &p : processes)
        out += p.name.toStdString() + "(" + std::to_string(p.pid) + ") ";
    return out;
}

// The program as the operator starts it, with a temporary folder of its own
// (its TMPDIR), from `work`.
class Program {
public:
    explicit Program(const QTemporaryDir &temp)
    {
        QDir(temp.path()).mkpath("config");
        QDir(temp.path()).mkpath("work");
        QDir(temp.path()).mkpath("runtime");
        QFile::setPermissions(temp.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", temp.path());
        env.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(temp.filePath("work"));
    }
    static QString Path() { return qEnvironmentVariable("MT_BINARY_DIR") + QStringLiteral("/modbus-tool"); }
    void Start(std::function<void()> modifier = {})
    {
        if (modifier)
            run.setChildProcessModifier(modifier);
        run.start(Path(), {});
        ASSERT_TRUE(run.waitForStarted());
    }
    // Started with `tmp` in place of the machine's /tmp (a mount namespace of
    // its own), so that what it leaves there is seen apart from other programs.
    void StartWithTmp(const QString &tmp)
    {
        run.start(QStringLiteral("unshare"),
                  {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                   "mount --bind \"$0\" /tmp && exec \"$1\"", tmp, Path()});
        ASSERT_TRUE(run.waitForStarted());
    }
    // The office converter's group: its helper, a child of the program that leads a group.
    qint64 ConverterGroup() const
    {
        for (const ProcessInfo &p : Processes())
            if (p.parent == run.processId() && p.group == p.pid)
                return p.pid;
        return 0;
    }
    bool OfficeRuns(qint64 group) const
    {
        for (const ProcessInfo &p : GroupMembers(group))
            if (p.name == "soffice.bin")
                return true;
        return false;
    }
    QProcess run;
};

// What the programs left in the temporary folder, besides the test's own folders.
QStringList Left(const QTemporaryDir &temp)
{
    QStringList left = QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("config");
    left.removeAll("work");
    left.removeAll("runtime");
    return left;
}

// Right after its window shows, the program starts the office converter: a
// helper that leads a process group of its own, with the office in that group.
TEST(ProgramEndTest, ASignalRightAfterTheWindowShowsLeavesNoOfficeAndNoFolder)
{
    TestApp();
    ASSERT_TRUE(QFile::exists(Program::Path())) << Program::Path().toStdString();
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
        Program program(temp);
        QProcess &run = program.run;
        program.Start();
        const qint64 pid = run.processId();

        qint64 group = 0;
        ASSERT_TRUE(WaitUntil([&] { return (group = program.ConverterGroup()) != 0; }, kWaitMs * 3))
            << run.readAllStandardError().toStdString();
        if (c.officeRuns) {
            ASSERT_TRUE(WaitUntil([&] { return program.OfficeRuns(group); }, kWaitMs * 6))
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
        EXPECT_TRUE(Left(temp).isEmpty()) << Left(temp).join(' ').toStdString();
    }
}

// A signal at the program's first instant, before it made anything: one that
// was pending when it started (whoever started it held it blocked). It ends
// by its close path and leaves nothing.
TEST(ProgramEndTest, ASignalBeforeTheProgramMadeAnythingLeavesNothing)
{
    TestApp();
    for (const Signal &signal : kEndSignals) {
        SCOPED_TRACE(signal.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        Program program(temp);
        program.Start([number = signal.number] {
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, number);
            ::sigprocmask(SIG_BLOCK, &one, nullptr);
            ::raise(number);
        });
        ASSERT_TRUE(program.run.waitForFinished(kWaitMs * 3)) << "the program never saw the signal";
        const std::string said = program.run.readAllStandardError().toStdString();
        EXPECT_EQ(program.run.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(program.run.exitCode(), 0) << said;
        EXPECT_TRUE(Left(temp).isEmpty()) << Left(temp).join(' ').toStdString();
    }
}

// A program killed with SIGKILL (the out-of-memory killer, a session ending
// what is left) takes its office with it within seconds, also when the
// converter's helper is killed with it; what stays is its folder, which the
// next start removes. A running program keeps its folder and its office.
TEST(ProgramEndTest, AKilledProgramLeavesNoOfficeAndTheNextStartRemovesItsFolder)
{
    TestApp();
    struct Case {
        const char *name;
        bool helperToo;  // the converter's helper killed with the program
    };
    const Case cases[] = {{"the program killed", false}, {"the program and the converter's helper killed", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        // Each started once the one before has made its folder and its office runs.
        Program living(temp), killed(temp), next(temp);
        QStringList folders;
        QElapsedTimer killedAt;
        qint64 groups[3] = {0, 0, 0};
        Program *programs[3] = {&living, &killed, &next};
        for (int k = 0; k < 3; ++k) {
            Program &p = *programs[k];
            if (k == 2) {
                // Nothing of the killed program's converter is left within 10 s, with no start in between.
                const QString profile = temp.filePath(folders[1] + "/office");
                const auto converterLeft = [&] {
                    std::vector<ProcessInfo> left = GroupMembers(groups[1]);
                    for (const ProcessInfo &p : ProcessesNaming(profile))
                        if (p.group != groups[1])
                            left.push_back(p);
                    return left;
                };
                ASSERT_TRUE(WaitUntil([&] { return converterLeft().empty(); }, 10000))
                    << "left: " << Names(converterLeft());
                std::cout << c.name << ": the converter ended " << killedAt.elapsed() << " ms after the SIGKILL"
                          << std::endl;
                QStringList before = Left(temp), made = folders;
                before.sort();
                made.sort();
                EXPECT_EQ(before, made) << "the killed program's folder stays until the next start";
            }
            p.Start();
            ASSERT_TRUE(WaitUntil([&] { return (groups[k] = p.ConverterGroup()) != 0; }, kWaitMs * 3))
                << p.run.readAllStandardError().toStdString();
            ASSERT_TRUE(WaitUntil([&] { return p.OfficeRuns(groups[k]); }, kWaitMs * 6)) << Names(GroupMembers(groups[k]));
            // Killed once warm: past its first start, which its launcher repeats.
            ASSERT_TRUE(WaitUntil([&] { return !ConverterPipes(groups[k]).isEmpty(); }, kWaitMs * 6));
            QStringList now = Left(temp);
            for (const QString &f : folders)
                now.removeAll(f);
            if (k < 2) {
                ASSERT_EQ(now.size(), 1) << now.join(' ').toStdString();
                folders << now;
            }
            if (k == 1) {
                killedAt.start();
                ASSERT_EQ(::kill(pid_t(killed.run.processId()), SIGKILL), 0);
                if (c.helperToo) {
                    ASSERT_EQ(::kill(pid_t(groups[1]), SIGKILL), 0);
                }
                ASSERT_TRUE(killed.run.waitForFinished(kWaitMs));
            }
        }
        // The next start removed the killed program's folder and ended what still used it.
        EXPECT_TRUE(GroupMembers(groups[1]).empty()) << "left: " << Names(GroupMembers(groups[1]));
        const QStringList after = Left(temp);
        EXPECT_TRUE(after.contains(folders[0])) << after.join(' ').toStdString();
        EXPECT_FALSE(after.contains(folders[1])) << after.join(' ').toStdString();
        EXPECT_EQ(after.size(), 2) << after.join(' ').toStdString();
        EXPECT_TRUE(living.OfficeRuns(groups[0]));

        for (Program *p : {&living, &next}) {
            ASSERT_EQ(::kill(pid_t(p->run.processId()), SIGTERM), 0);
            ASSERT_TRUE(p->run.waitForFinished(kWaitMs * 3));
            EXPECT_EQ(p->run.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->run.exitCode(), 0) << p->run.readAllStandardError().toStdString();
        }
        for (qint64 group : groups)
            EXPECT_TRUE(GroupMembers(group).empty()) << "left: " << Names(GroupMembers(group));
        EXPECT_TRUE(Left(temp).isEmpty()) << Left(temp).join(' ').toStdString();
    }
}

// A start that finds the folder of a killed program ends only that program's
// office (the office's own executable, with a command line naming the
// folder's profile as the installation to use), never a process that merely
// names the folder or is no office; the folder stays while
// a process of the user works in it or has a file of it open, and a later
// start removes it. A second program keeps its folder, office and pipes.
TEST(ProgramEndTest, AStartEndsOnlyTheKilledProgramsOfficeAndKeepsAFolderInUse)
{
    TestApp();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    Program living(temp);
    living.Start();
    qint64 livingGroup = 0;
    ASSERT_TRUE(WaitUntil([&] { return (livingGroup = living.ConverterGroup()) != 0; }, kWaitMs * 3));
    ASSERT_TRUE(WaitUntil([&] { return living.OfficeRuns(livingGroup); }, kWaitMs * 6));
    const QString livingFolder = Left(temp).value(0);
    const auto pipesOfLiving = [&] { return ConverterPipes(livingGroup); };
    ASSERT_TRUE(WaitUntil([&] { return !pipesOfLiving().isEmpty(); }, kWaitMs * 6));

    // A killed program's folder, as it leaves it: its lock file unlocked.
    const QString dead = temp.filePath("modbus-tool-Kd3xQz");
    ASSERT_TRUE(QDir().mkpath(dead + "/office") && QDir().mkpath(dead + "/charts"));
    for (const char *file : {"alive", "notes.txt"}) {
        QFile f(dead + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Bystander {
        const char *name;
        QString program;
        QStringList arguments;
        QString variable, value;  // set in its environment
        QString workIn;
        bool ended;               // by the start
        bool usesFolder;
    };
    // The office's installation argument as the program writes it, and with
    // every '-' of the path %-encoded: the same folder to a URL's reader.
    const QString installation =
        "-env:UserInstallation=" + QUrl::fromLocalFile(dead + "/office").toString(QUrl::FullyEncoded);
    const QString encodedInstallation = "-env:UserInstallation=file://"
                                        + QString::fromLatin1(QUrl::toPercentEncoding(dead + "/office", "/"))
                                              .replace("-", "%2D");
    ASSERT_NE(installation, encodedInstallation);
    const Bystander bystanders[] = {
        // Its office, with its profile as the installation argument: all that proves it was the program's.
        {"the killed program's office", "soffice",
         {installation, "--headless", "--norestore", "--nologo"}, {}, {}, {}, true, false},
        {"a file of the folder in its arguments", "tail", {"-f", dead + "/notes.txt"}, {}, {}, {}, false, true},
        {"PWD=folder", "sleep", {"1000000"}, "PWD", dead, {}, false, false},
        {"OLDPWD=folder", "sleep", {"1000000"}, "OLDPWD", dead, {}, false, false},
        {"a longer path containing the folder's", "tail", {"-F", "/srv/backup" + dead + "/notes.txt"}, {}, {}, {}, false,
         false},
        {"working in the folder", "sleep", {"1000000"}, {}, {}, dead + "/charts", false, true},
        // No office, though they carry its argument: only an office is ended as one.
        {"a shell loop with the office's installation argument", "sh",
         {"-c", "while read -r line; do :; done", "loop", installation}, {}, {}, {}, false, false},
        {"a shell loop with it %-encoded", "sh", {"-c", "while read -r line; do :; done", "loop", encodedInstallation},
         {}, {}, {}, false, false},
        {"a script with it", "python3", {"-c", "import sys; sys.stdin.read()", installation, "--headless"}, {}, {},
         {}, false, false},
    };
    constexpr size_t kCount = std::size(bystanders);
    QProcess runs[kCount];
    for (size_t i = 0; i < kCount; ++i) {
        const Bystander &b = bystanders[i];
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!b.variable.isEmpty())
            env.insert(b.variable, b.value);
        // What a killed office leaves in its temporary folder goes with the profile, as the program has it.
        env.insert("TMPDIR", dead + "/office");
        runs[i].setProcessEnvironment(env);
        runs[i].setWorkingDirectory(b.workIn.isEmpty() ? temp.filePath("work") : b.workIn);
        // Apart from the test's group, as a user's processes are.
        runs[i].setChildProcessModifier([] { ::setsid(); });
        runs[i].start(b.program, b.arguments);
        ASSERT_TRUE(runs[i].waitForStarted()) << b.name;
    }
    // The office runs itself, not only its launcher.
    const auto officeOfDead = [&] {
        std::vector<ProcessInfo> office;
        for (const ProcessInfo &p : ProcessesNaming(dead + "/office"))
            if (std::none_of(std::begin(runs) + 1, std::end(runs), [&](const QProcess &r) { return r.processId() == p.pid; }))
                office.push_back(p);
        return office;
    };
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<ProcessInfo> running = officeOfDead();
        return std::any_of(running.begin(), running.end(), [](const ProcessInfo &p) { return p.name == "soffice.bin"; });
    }, kWaitMs * 6)) << Names(officeOfDead());

    Program next(temp), later(temp);
    const auto startAndWait = [&](Program &p) {
        p.Start();
        qint64 group = 0;
        // The start's clean-up is done once its converter runs.
        ASSERT_TRUE(WaitUntil([&] { return (group = p.ConverterGroup()) != 0; }, kWaitMs * 3));
        ASSERT_TRUE(WaitUntil([&] { return p.OfficeRuns(group); }, kWaitMs * 6));
    };
    startAndWait(next);
    EXPECT_TRUE(officeOfDead().empty()) << Names(officeOfDead());
    for (size_t i = 1; i < kCount; ++i)
        EXPECT_EQ(runs[i].state(), QProcess::Running) << bystanders[i].name;
    EXPECT_TRUE(living.OfficeRuns(livingGroup));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(livingFolder)));
    EXPECT_FALSE(pipesOfLiving().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dead + "/notes.txt")) << "removed while still used";

    // Once nothing uses it, a later start removes it.
    for (size_t i = 1; i < kCount; ++i) {
        if (bystanders[i].usesFolder) {
            runs[i].kill();
            ASSERT_TRUE(runs[i].waitForFinished());
        }
    }
    startAndWait(later);
    EXPECT_FALSE(QFileInfo::exists(dead));
    for (size_t i = 1; i < kCount; ++i) {
        if (!bystanders[i].usesFolder) {
            EXPECT_EQ(runs[i].state(), QProcess::Running) << bystanders[i].name;
        }
    }
    EXPECT_TRUE(living.OfficeRuns(livingGroup));
    EXPECT_TRUE(QFileInfo::exists(temp.filePath(livingFolder)));
    EXPECT_FALSE(pipesOfLiving().isEmpty());

    for (QProcess &run : runs) {
        run.kill();
        run.waitForFinished();
    }
    for (Program *p : {&living, &next, &later}) {
        ASSERT_EQ(::kill(pid_t(p->run.processId()), SIGTERM), 0);
        ASSERT_TRUE(p->run.waitForFinished(kWaitMs * 3));
        EXPECT_EQ(p->run.exitCode(), 0) << p->run.readAllStandardError().toStdString();
    }
    EXPECT_TRUE(Left(temp).isEmpty()) << Left(temp).join(' ').toStdString();
}

// ---------------------------------------------------------------- the office started for one conversion

constexpr char kColdVariable[] = "MT_END_COLD_CHILD";

// Run by the test below as a program of its own: documents converted with
// the office started for each, one after the other, until it is killed.
TEST(ProgramEndTest, ChildColdConversions)
{
    if (!qEnvironmentVariableIsSet(kColdVariable))
        GTEST_SKIP() << "run by AKilledOneOffConversionTakesItsOfficeAndTheNextStartItsFiles";
    // Nothing of the test's own set-up: killed, it would leave that behind.
    int argc = 1;
    char name[] = "modbus-tool";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const PdfConverterSettings settings = DefaultPdfConverter();
    std::cout << "PROFILE=" << settings.profileFolder.toStdString() << std::endl;
    const QByteArray docx = docx::Package(docx::Para(docx::Run(docx::Text("Seriennummer 40123"))));
    for (;;)
        ConvertToPdfCold(docx, settings);
}

// The files and folders under `folder` (at any depth) named as LibreOffice
// names its temporary folders.
QStringList OfficeTemporaries(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("lu*.tmp")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// Where the office's bridge is missing, the program starts the office for
// each conversion. Killed in the middle of one, the program takes that
// office with it within seconds, and what the office put into its temporary
// folder lies in the program's run folder, which the next start removes.
TEST(ProgramEndTest, AKilledOneOffConversionTakesItsOfficeAndTheNextStartItsFiles)
{
    if (qEnvironmentVariableIsSet(kColdVariable))
        GTEST_SKIP();
    TestApp();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir(temp.path()).mkpath("work");
    QProcess child;
    child.setWorkingDirectory(temp.filePath("work"));
    StartChild(child, kColdVariable, "1", "ProgramEndTest.ChildColdConversions", temp.path());
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    QString profile;
    ASSERT_TRUE(WaitUntil([&] {
        out += child.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("PROFILE=/") && out.contains(line + '\n'))
                profile = QString::fromLocal8Bit(line.mid(8));
        return !profile.isEmpty() || child.state() != QProcess::Running;
    }, kWaitMs * 3)) << out.toStdString();
    ASSERT_FALSE(profile.isEmpty()) << out.toStdString() << child.readAllStandardError().toStdString();
    ASSERT_TRUE(profile.startsWith(temp.path() + "/")) << profile.toStdString();

    const auto offices = [&] {
        std::vector<ProcessInfo> out;
        for (const ProcessInfo &p : ProcessesNaming(profile))
            if (p.name == "soffice.bin")
                out.push_back(p);
        return out;
    };
    // Held in the middle of its work: an office that runs and has made its
    // temporary folder, stopped so that it cannot finish meanwhile.
    qint64 held = 0;
    ASSERT_TRUE(WaitUntil([&] {
        held = 0;
        const std::vector<ProcessInfo> running = offices();
        if (running.empty() || OfficeTemporaries(temp.path()).isEmpty())
            return false;
        ::kill(pid_t(running.front().pid), SIGSTOP);
        if (ProcessEnded(running.front().pid))
            return false;
        held = running.front().pid;
        return true;
    }, kWaitMs * 12)) << child.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(kWaitMs));

    const bool officeEnded = WaitUntil([&] { return ProcessesNaming(profile).empty(); }, 10000);
    const std::vector<ProcessInfo> left = ProcessesNaming(profile);
    // The test's own folder: what names it was started for this test.
    for (const ProcessInfo &p : left)
        ::kill(pid_t(p.pid), SIGKILL);
    EXPECT_TRUE(officeEnded) << "left: " << Names(left) << " (held: " << held << ")";
    EXPECT_FALSE(OfficeTemporaries(temp.path()).isEmpty()) << "a killed office cleans up nothing";

    Program next(temp);
    next.Start();
    qint64 group = 0;
    // The start's clean-up is done once its converter runs.
    ASSERT_TRUE(WaitUntil([&] { return (group = next.ConverterGroup()) != 0; }, kWaitMs * 3));
    const QString deadFolder = QFileInfo(profile).absolutePath();
    EXPECT_FALSE(QFileInfo::exists(deadFolder));
    // Besides those of the new program's own office, in its run folder.
    QStringList ofOthers;
    for (const QString &found : OfficeTemporaries(temp.path())) {
        const QString top = found.mid(temp.path().size() + 1).section('/', 0, 0);
        if (!top.startsWith("modbus-tool-") || temp.filePath(top) == deadFolder)
            ofOthers << found;
    }
    EXPECT_TRUE(ofOthers.isEmpty()) << ofOthers.join(' ').toStdString();
    ASSERT_EQ(::kill(pid_t(next.run.processId()), SIGTERM), 0);
    ASSERT_TRUE(next.run.waitForFinished(kWaitMs * 3));
    EXPECT_EQ(next.run.exitCode(), 0) << next.run.readAllStandardError().toStdString();
    EXPECT_TRUE(OfficeTemporaries(temp.path()).isEmpty()) << OfficeTemporaries(temp.path()).join(' ').toStdString();
    EXPECT_TRUE(Left(temp).isEmpty()) << Left(temp).join(' ').toStdString();
}

// LibreOffice puts its pipes into /tmp whatever TMPDIR says and removes them
// only when it ends in order. An office ended with its program leaves none;
// one killed with its program leaves them until the next start.
TEST(ProgramEndTest, NoOfficePipeStaysInTmp)
{
    TestApp();
    {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {"--mount", "--propagation", "private", "--", "true"});
        if (!probe.waitForFinished(kWaitMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "no mount namespace may be made here (needs root): "
                         << probe.readAllStandardError().toStdString();
    }
    struct Case {
        const char *name;
        int signal;
    };
    const Case cases[] = {{"ended by SIGTERM", SIGTERM}, {"killed, then a start that ends", SIGKILL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outside /tmp: inside the program's namespace that is another folder.
        QTemporaryDir temp(qEnvironmentVariable("MT_BINARY_DIR") + QStringLiteral("/end-test-XXXXXX"));
        ASSERT_TRUE(temp.isValid());
        if (temp.path().startsWith(QStringLiteral("/tmp/")))
            GTEST_SKIP() << "the build folder lies in /tmp";
        const QString tmp = temp.filePath("slash-tmp");
        ASSERT_TRUE(QDir().mkpath(tmp));
        ::chmod(QFile::encodeName(tmp).constData(), 01777);
        const auto inTmp = [&] {
            return QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const auto pipes = [&] { return inTmp().filter(QStringLiteral("OSL_PIPE_")); };

        Program first(temp);
        first.StartWithTmp(tmp);
        qint64 group = 0;
        ASSERT_TRUE(WaitUntil([&] { return (group = first.ConverterGroup()) != 0; }, kWaitMs * 3))
            << first.run.readAllStandardError().toStdString();
        // Both the office's own pipe and the one its helper talks through.
        ASSERT_TRUE(WaitUntil([&] { return pipes().size() >= 2; }, kWaitMs * 6)) << inTmp().join(' ').toStdString();
        ASSERT_EQ(::kill(pid_t(first.run.processId()), c.signal), 0);
        ASSERT_TRUE(first.run.waitForFinished(kWaitMs * 3));
        ASSERT_TRUE(WaitUntil([&] { return GroupMembers(group).empty(); }, 10000)) << Names(GroupMembers(group));

        if (c.signal == SIGKILL) {
            EXPECT_FALSE(pipes().isEmpty()) << "a killed office cleans up nothing";
            Program next(temp);
            next.StartWithTmp(tmp);
            qint64 nextGroup = 0;
            ASSERT_TRUE(WaitUntil([&] { return (nextGroup = next.ConverterGroup()) != 0; }, kWaitMs * 3));
            ASSERT_TRUE(WaitUntil([&] { return next.OfficeRuns(nextGroup); }, kWaitMs * 6));
            ASSERT_EQ(::kill(pid_t(next.run.processId()), SIGTERM), 0);
            ASSERT_TRUE(next.run.waitForFinished(kWaitMs * 3));
            EXPECT_EQ(next.run.exitCode(), 0) << next.run.readAllStandardError().toStdString();
        } else {
            EXPECT_EQ(first.run.exitCode(), 0) << first.run.readAllStandardError().toStdString();
        }
        EXPECT_TRUE(inTmp().isEmpty()) << inTmp().join(' ').toStdString();
        QStringList left = Left(temp);
        left.removeAll("slash-tmp");
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

} // namespace
