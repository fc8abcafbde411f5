// The pH, redox and ion-selective modules against the simulator: configuration
// read, live values and log, single writes, "write changes", settings files,
// "apply coefficients" and the temperature presets.
#include "e2e/test_module_fixture.h"
#include "support/main_input.h"

#include "app/Monitor.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"
#include "devices/modules/core/temperature_presets.h"
#include "platform/core/number_text.h"
#include "sim/simulator.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <chrono>
#include <mutex>

namespace {

using ModulesTest = ModuleFixture;

// Slave 7 checks that every request carries the chosen address. Register 211 is preset to 2, yet
// the termination radio reads back as on and nothing is marked.
TEST_F(ModulesTest, PhAtSlaveSevenReadsShowsLiveValuesAndLogs)
{
    ConnectModule("ph", 7, {{211, 2}});
    TModulePage *m = Module();
    ASSERT_NE(m, nullptr);
    // Identification, then exactly the three configuration reads.
    EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {36, 12}}));
    // Every request since connecting, the identification included, must be addressed to slave 7.
    for (const sim::Request &r : device->requests())
        EXPECT_EQ(r.slave, 7);
    EXPECT_TRUE(m->TerminationOn->isChecked());
    EXPECT_TRUE(MarkedControls(m).isEmpty());
    // The expected text comes from FloatToStrF(..., Exponent, 7, 2) rather than a literal, so it
    // follows whatever decimal separator that function produces.
    EXPECT_EQ(m->CoefficientEdits[0][0]->text(), FloatToStrF(7.0, FloatFormat::Exponent, 7, 2));
    EXPECT_EQ(m->CoefficientEdits[0][0]->objectName(), "Edit10");
    // Only register 211 was overridden, so these record values are the ones the "ph" profile
    // supplies.
    EXPECT_FLOAT_EQ(PhRecord.Coefficients[1], -0.0169f);
    EXPECT_FLOAT_EQ(PhRecord.TempCoefficients[0], -14.0672f);
    EXPECT_EQ(PhRecord.PreCoefficients[0], 0.0f);
    EXPECT_EQ(PhRecord.PreCoefficients[1], 0.0f);   // never read back
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");

    // Logging on, then the measuring page's read button.
    dialogs->fileAnswers.push_back(dir.filePath("ph"));
    // Switching logging on takes the file answer queued just before, so the log goes to ph.csv in
    // the test directory.
    Main()->CheckBox1->setChecked(true);
    // Form1 is shown so its point count grows as live values arrive; it is hidden again at the
    // end.
    Form1->show();
    ClickTreeChild(ModuleNode::Measuring);
    ASSERT_EQ(Current(), m->MeasuringPage);
    ClickAsUser(m->ReadButton);
    // Waits for the first live value and then for at least two plotted points, so at least two
    // answers have arrived before reading stops.
    ASSERT_TRUE(WaitUntil([&] { return !m->LiveEdits[0]->text().isEmpty(); }, 2500));
    ASSERT_TRUE(WaitUntil([&] { return Form1->PointCount() >= 2; }, 2500));
    // The second press on the same toggle stops the read timer.
    ClickAsUser(m->ReadButton);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(m->LiveEdits[0]->objectName(), "Edit32");
    EXPECT_EQ(m->LiveEdits[0]->text(), "7.000");
    EXPECT_EQ(m->LiveEdits[1]->text(), "25.000");

    // One row per live answer, also for the answer still on its way when reading stopped.
    int liveAnswers = 0;
    // Counts only answered function 4 reads of 14 registers at address 257 among the requests
    // logged so far.
    for (const sim::Request &r : SentSoFar())
        liveAnswers += r.answered && r.function == 4 && r.address == 257 && r.countOrValue == 14;
    QList<QByteArray> lines;
    // Polls the CSV until it has the header, one line per counted answer and the empty piece after
    // the final newline. For example, 3 answers give 5 pieces from split('\n').
    EXPECT_TRUE(WaitUntil([&] {
        QFile log(dir.filePath("ph.csv"));
        lines = log.open(QIODevice::ReadOnly) ? log.readAll().split('\n') : QList<QByteArray>();
        return lines.size() >= liveAnswers + 2;
    }));
    ASSERT_EQ(lines.size(), liveAnswers + 2);   // header, one row per answer, nothing after the last line end
    // Each piece keeps its trailing \r because rows end in CRLF and the split is on \n only. The
    // header is compared as Latin-1 bytes, so the degree sign is a single byte.
    EXPECT_EQ(lines[0], QString::fromUtf8("DateTime;pH;Temperature °C;\r").toLatin1());
    for (int i = 1; i <= liveAnswers; ++i) {
        EXPECT_TRUE(lines[i].endsWith(";7.000;25.000;\r")) << lines[i].toStdString();
        // A row has three separators: after the timestamp, after the pH and a trailing one after
        // the temperature.
        EXPECT_EQ(lines[i].count(';'), 3);
    }
    Form1->hide();
}

// A0_T..A5_T are the second group; A1_T goes to register 38.
TEST_F(ModulesTest, WriteChangesWritesTheMarkedInTheTypesOrderAndReadsBack)
{
    // termination says whether the termination radio is also clicked; written is the expected
    // order of written register addresses.
    struct Case {
        const char *profile;
        bool termination;
        std::vector<uint16_t> written;
    };
    // For pH the coefficient at 38 goes before the termination at 211; for redox and ISE the
    // termination goes first. The order therefore depends on the module type.
    const Case cases[] = {
        {"ph", false, {38}},        {"ph", true, {38, 211}},       // termination last
        {"redox", true, {211, 38}}, {"ise", true, {211, 38}},      // termination first
    };
    // Remembers the profile now connected, so the two pH cases share one connection and only a
    // change of profile rebuilds the fixture.
    const char *connected = "";
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.termination ? " with termination" : ""));
        if (std::string(connected) != c.profile) {
            // An existing connection is torn down and the fixture rebuilt before another profile
            // is connected.
            if (*connected) {
                TearDown();
                SetUp();
            }
            ConnectModule(c.profile);
            connected = c.profile;
        }
        TModulePage *m = Module();
        ClickTreeChild(ModuleNode::Parameter);
        ASSERT_EQ(Current(), m->OptionsPage);
        // CoefficientEdits[1][1] is A1_T. It is typed with a comma, and the later check of 1.25 in
        // register 38 shows the comma is taken as the decimal separator.
        Type(m->CoefficientEdits[1][1], "1,25");
        if (c.termination) {
            // Clicks 8 px from the left edge at mid height, on the radio's indicator; tag 1 shows
            // the control is marked.
            ClickAsUserAt(m->TerminationOff, QPoint(8, m->TerminationOff->height() / 2));
            ASSERT_EQ(Tag(m->TerminationOff), 1);
        }
        device->clearRequests();
        // The confirmation question is answered yes in advance.
        dialogs->questionAnswers = {true};
        ClickAsUser(m->WriteChanges);
        EXPECT_EQ(dialogs->asked.back().text, "   Write changes?   ");
        // The write run plus read-back can take several seconds, hence the 9 s limit.
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
        EXPECT_EQ(WrittenRegisters(), c.written);
        const std::vector<sim::Request> writes = Writes();
        // The termination goes out as a single-register write (function 6) and the coefficients as
        // multi-register writes (function 16).
        for (const sim::Request &w : writes)
            EXPECT_EQ(w.function, w.address == 211 ? 6 : 16);
        EXPECT_FLOAT_EQ(device->holdingFloat(38), 1.25f);
        if (c.termination) {
            // Clicking Off leaves 0 in register 211.
            EXPECT_EQ(device->holding(211), 0);
        }
        // The read-back follows the last write.
        const std::vector<sim::Request> all = device->requests();
        // The last request is the read at 36, the final configuration read, so the read-back comes
        // after all writes.
        EXPECT_EQ(all.back().address, 36);
        // The read-back repeats the same three reads as at connect, the identification included.
        EXPECT_EQ(ConfigReads(), (std::vector<std::pair<int, int>>{{211, 1}, {20, 12}, {36, 12}}));
        EXPECT_TRUE(MarkedControls(m).isEmpty());
        EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");
    }
}

// Each case types a value and presses that coefficient's own write button. Group 0 index i maps to
// register 20+2i and group 1 to 36+2i, so A5 is at 30 and A4_T at 44.
TEST_F(ModulesTest, SingleWriteButtonsAndTypos)
{
    ConnectModule("ise");
    TModulePage *m = Module();
    ClickTreeChild(ModuleNode::Parameter);
    struct Case {
        int group, index;
        uint16_t reg;
        const char *status;
    };
    const Case cases[] = {
        {0, 0, 20, "Write new coefficient A0"},
        {0, 5, 30, "Write new coefficient A5"},
        {1, 4, 44, "Write new Temperature coefficient A4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reg);
        // Exponent form with a dot is accepted; the register then holds 2.5e-3.
        Type(m->CoefficientEdits[size_t(c.group)][size_t(c.index)], "2.5E-03");
        device->clearRequests();
        ClickAsUser(m->CoefficientButtons[size_t(c.group)][size_t(c.index)]);
        // Exactly one function 16 write is expected, with no read-back after it.
        ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
        EXPECT_EQ(device->requests()[0].function, 16);
        EXPECT_EQ(device->requests()[0].address, c.reg);
        EXPECT_FLOAT_EQ(device->holdingFloat(c.reg), 2.5e-3f);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), c.status);
    }

    // A typo: a message, nothing sent, the mark stays. In "write changes" it is
    // skipped while every other marked coefficient goes out (a single write
    // leaves its mark), and the read-back shows what the module holds.
    Type(m->CoefficientEdits[0][1], "1.2.3");
    // A5_T gets a valid 3, so write changes has a freshly marked coefficient besides the marks
    // left by the single writes.
    Type(m->CoefficientEdits[1][5], "3");
    device->clearRequests();
    dialogs->asked.clear();
    ClickAsUser(m->CoefficientButtons[0][1]);
    // The typo gives exactly one message. After a 200 ms pump no request has been sent.
    EXPECT_EQ(dialogs->messages().size(), 1);
    Pump(200);
    EXPECT_TRUE(device->requests().empty());
    EXPECT_EQ(Tag(m->CoefficientEdits[0][1]), 1);
    dialogs->questionAnswers = {true};
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
    // 20, 30 and 44 still carry marks from their single writes, and 46 is the new A5_T. 22, the
    // mistyped A1, is skipped, and the skip adds the second message.
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({20, 30, 44, 46}));
    EXPECT_EQ(dialogs->messages().size(), 2);
    // The read-back replaces the typo with the module's A1, still the profile's -0.0169.
    EXPECT_EQ(m->CoefficientEdits[0][1]->text(), FloatToStrF(-0.0169f, FloatFormat::Exponent, 7, 2));
    EXPECT_FLOAT_EQ(device->holdingFloat(46), 3.0f);
}

// Saves the redox settings, then reconnects to a redox module holding 99 in every coefficient. It
// loads the file and checks that write changes sends all twelve coefficients in register order.
TEST_F(ModulesTest, SavedSettingsLoadIntoAFreshConnectionAndAreWrittenInStepOrder)
{
    ConnectModule("redox");
    TModulePage *m = Module();
    const QString file = dir.filePath("redox.cfg");
    QList<QByteArray> lines = SaveSettings("redox.cfg");
    ASSERT_EQ(lines.size(), 20);
    EXPECT_TRUE(lines.takeLast().isEmpty());
    for (const QByteArray &l : lines)
        EXPECT_TRUE(l.endsWith('\r'));
    EXPECT_EQ(lines[0], "Ostrel Redox\r");
    EXPECT_EQ(lines[1], "Serial Number: 123\r");
    EXPECT_EQ(lines[2], "Slave ID: 1\r");
    EXPECT_EQ(lines[3], "Termination: on\r");
    EXPECT_TRUE(lines[4].startsWith("Date: "));
    EXPECT_EQ(lines[5], "Redox coefficients\r");
    EXPECT_EQ(lines[6], ("A0: " + m->CoefficientEdits[0][0]->text() + "\r").toLatin1());
    EXPECT_EQ(lines[12], "Temperature coefficients\r");
    EXPECT_EQ(lines[18], ("A5_T: " + m->CoefficientEdits[1][5]->text() + "\r").toLatin1());
    // Kept before TearDown destroys the page, to compare with after the load.
    const QString savedA5T = m->CoefficientEdits[1][5]->text();

    // Another module of the same type with other values.
    TearDown();
    SetUp();
    std::map<int, uint16_t> other;
    // Fills registers 20 to 46 in steps of two, including 32 and 34, which the configuration reads
    // at 20x12 and 36x12 do not cover.
    for (int reg = 20; reg < 48; reg += 2)
        sim::putFloat(other, reg, 99.0f);
    ConnectModule("redox", 1, other);
    m = Module();
    // The queued file answer feeds the load dialog.
    dialogs->fileAnswers.push_back(file);
    ChooseFromMenu(Main(), Main()->Load1);
    EXPECT_EQ(m->CoefficientEdits[1][5]->text(), savedA5T);
    // Every loaded value differs from the module's 99, so all twelve coefficients are marked.
    EXPECT_EQ(MarkedControls(m).size(), 12);
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickTreeChild(ModuleNode::Parameter);
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 12000));
    // Group 0 at 20 to 30, then group 1 at 36 to 46; 32 and 34 are never written.
    EXPECT_EQ(WrittenRegisters(),
              std::vector<uint16_t>({20, 22, 24, 26, 28, 30, 36, 38, 40, 42, 44, 46}));
    // The saved profile values replace the 99s.
    EXPECT_FLOAT_EQ(device->holdingFloat(20), 7.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(36), -14.0672f);
    EXPECT_TRUE(MarkedControls(m).isEmpty());
}

// The hook records each request's receive time. The six writes must arrive one by one, at least
// 400 - kLateMs ms apart, with no configuration read afterwards.
TEST_F(ModulesTest, ApplyingAFitWritesSixCoefficientsWithoutReadBack)
{
    ConnectModule("ph");
    using Clock = std::chrono::steady_clock;
    // seen is shared between the hook and the test body, so both lock this mutex.
    std::mutex mutex;
    std::vector<std::pair<sim::Request, Clock::time_point>> seen;
    // The configuration read's last request is logged before its hook call:
    // on a busy machine that call may come after this hook is set.
    const Clock::time_point since = Clock::now();
    // Requests received before since are dropped, so a late hook call for the configuration read
    // does not count.
    device->setRequestHook([&](const sim::Request &r) {
        std::lock_guard<std::mutex> lock(mutex);
        if (r.received >= since)
            seen.emplace_back(r, r.received);
    });
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    ClickTreeChild(ModuleNode::Calibration);
    // Choosing the calibration node must show the fitting page's TabSheet6 within 1 s.
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    QTest::keyClick(fitting->ValueListEditor1, Qt::Key_Return);
    // Two points, (-59, 8) and (0, 7). The first order fit gives A0 = 7 and A1 = (8 - 7) / -59 =
    // -1/59, checked later at registers 20 and 22.
    const char *cells[2][2] = {{"-59", "8"}, {"0", "7"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            fitting->ValueListEditor1->item(r, c)->setText(cells[r][c]);
    ClickAsUser(fitting->OrderButtons[0]);
    ASSERT_TRUE(fitting->FitValid());
    dialogs->questionAnswers = {true};
    ClickAsUser(fitting->Button15);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Ostrel pH?");
    // KoeffTimer stopping marks the end of the write run.
    ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }, 4000));
    // A further 2.5 s means a read-back, if sent, would already be in seen.
    Pump(2500);   // a read-back would have come by now
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size() >= 6;
    }));
    device->setRequestHook(nullptr);

    std::lock_guard<std::mutex> lock(mutex);
    std::string said;
    for (const auto &[r, at] : seen)
        said += std::to_string(r.function) + "@" + std::to_string(r.address) + "x" + std::to_string(r.countOrValue) + " ";
    // said lists each recorded request as function@address x count for the failure message.
    ASSERT_EQ(seen.size(), 6u) << said;
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(seen[i].first.function, 16);
        // Six function 16 writes to 20, 22, ..., 30, the whole first group.
        EXPECT_EQ(seen[i].first.address, 20 + 2 * i);
        if (i > 0) {
            const auto gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(seen[i].second - seen[i - 1].second).count();
            // The gap uses device-side receive times, so the spacing holds where the module sees
            // it.
            EXPECT_GE(gap, 400 - kLateMs);
        }
    }
    EXPECT_FLOAT_EQ(device->holdingFloat(20), 7.0f);
    EXPECT_NEAR(device->holdingFloat(22), -1.0f / 59.0f, 1e-6);
    // Applied coefficients leave no marks.
    EXPECT_TRUE(MarkedControls(Module()).isEmpty());
}

// Under the C locale, the Semi833 preset fills the temperature group and write changes sends all
// six values. A type without presets stays unchanged.
TEST_F(ModulesTest, TemperaturePresetsFillAndWriteUnderADotLocale)
{
    // The default locale is process-wide, so it is saved here and restored at the end.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    ConnectModule("ise");
    TModulePage *m = Module();
    QMenu *menu = Main()->Configuration1->findChild<QMenu *>("LoadTempCoeff1");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Main()->Configuration1->menuAction()->isVisible());
    ChooseFromMenu(Main(), menu->findChild<QAction *>("Semi8331"));
    EXPECT_EQ(m->CoefficientEdits[1][0]->objectName(), "Edit71");
    // With the C locale the text has a dot, six decimals and a two-digit exponent.
    EXPECT_EQ(m->CoefficientEdits[1][0]->text(), "-1.406720E+01");
    EXPECT_EQ(m->CoefficientEdits[1][5]->text(), "3.711060E-16");
    // All six temperature coefficients are marked and none of the first group.
    EXPECT_EQ(MarkedControls(m).size(), 6);

    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickTreeChild(ModuleNode::Parameter);
    ClickAsUser(m->WriteChanges);
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
    // No message means every preset text parsed under the dot locale.
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({36, 38, 40, 42, 44, 46}));
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(device->holdingFloat(36 + 2 * i), float(modules::Semi833Preset[size_t(i)]));

    // PT1000 the same way; a type without temperature presets is left alone.
    ChooseFromMenu(Main(), menu->findChild<QAction *>("PT10001"));
    // PT1000 overwrites the group again; only A1_T is checked.
    EXPECT_EQ(m->CoefficientEdits[1][1]->text(), "4.878865E-02");
    // An oxygen module: its coefficients stay as read and nothing is marked.
    Reconnect("o2");
    m = Module();
    auto texts = [&] {
        QStringList out;
        for (const auto &group : m->CoefficientEdits)
            for (QLineEdit *e : group)
                out << e->text();
        return out;
    };
    const QStringList kept = texts();
    ChooseFromMenu(Main(), Main()->Configuration1->findChild<QMenu *>("LoadTempCoeff1")->findChild<QAction *>("Semi8331"));
    EXPECT_EQ(texts(), kept);
    EXPECT_TRUE(MarkedControls(m).isEmpty());
    QLocale::setDefault(before);
}

} // namespace
