// "apply coefficients" and the coefficient sequencer of the real main window
// against a simulated device: what lands in which registers, and when.
#include "support/app_fixture.h"
#include "support/user_input.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Fitting.h"
#include "platform/seriallink.h"
#include "platform/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QCheckBox>
#include <QScatterSeries>

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

struct Seen {
    sim::Request request;
    Clock::time_point at;
};

class CoefficientsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        Main()->TempPath = temp.path();
        ConnectSimulator();
        CurrentSlaveId = 1;
        CommandBlock.SlaveId = 1;
        page = Main()->findChild<TFittingPage *>("FittingPage");
        // Clicks go through the window, as a person's do.
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        device->setRequestHook([this](const sim::Request &r) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back({r, r.received});
        });
        QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(),
                         [this](const QString &text) {
                             if (!text.isEmpty())
                                 status.push_back({text, Clock::now()});
                         });
    }
    void TearDown() override
    {
        Main()->KoeffTimer->stop();
        Main()->KonfigTimer->stop();
        Main()->ReadTimer->stop();
        if (device)
            device->setRequestHook(nullptr);
        AppFixture::TearDown();
    }

    // The device page's coefficient edits, made here when the page is not built yet.
    std::vector<QLineEdit *> edits(const QStringList &names)
    {
        std::vector<QLineEdit *> out;
        for (const QString &name : names) {
            auto *edit = Main()->findChild<QLineEdit *>(name);
            if (!edit) {
                edit = new QLineEdit(Main());
                edit->setObjectName(name);
            }
            out.push_back(edit);
        }
        return out;
    }
    void fit(int type, const std::vector<std::pair<QString, QString>> &rows, int order = 1)
    {
        Main()->DeviceType = type;
        Main()->ShowPage(page->TabSheet6);
        while (page->ValueListEditor1->rowCount() < int(rows.size()))
            QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
        for (size_t i = 0; i < rows.size(); ++i) {
            page->ValueListEditor1->item(int(i), 0)->setText(rows[i].first);
            page->ValueListEditor1->item(int(i), 1)->setText(rows[i].second);
        }
        ClickAsUser(page->OrderButtons[order - 1]);
    }
    std::vector<Seen> writes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Seen> out;
        for (const Seen &s : seen)
            if (s.request.function == 16 || s.request.function == 6 || s.request.function == 0x60)
                out.push_back(s);
        return out;
    }
    static long long ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    }
    // Time at which the status bar first showed `text`.
    std::optional<Clock::time_point> statusTime(const QString &text) const
    {
        for (const auto &[t, at] : status)
            if (t == text)
                return at;
        return std::nullopt;
    }
    QStringList statusTexts() const
    {
        QStringList out;
        for (const auto &s : status)
            out << s.first;
        return out;
    }

    QTemporaryDir temp;
    TFittingPage *page = nullptr;
    std::mutex mutex;
    std::vector<Seen> seen;
    std::vector<std::pair<QString, Clock::time_point>> status;
};

TEST_F(CoefficientsTest, OilSensorWritesSixFloatsFourHundredMillisecondsApart)
{
    const auto a = edits({"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25"});
    // The sensor's configuration read, stalled at its third step before.
    struct ReadBack : Device {
        QWidget *options = nullptr;
        int calls = 0, stepSeen = -1;
        std::vector<DeviceTypeRow> Rows() const override { return {}; }
        bool ReadConfigStep(int) override
        {
            ++calls;
            stepSeen = Tag(options);
            return true;
        }
    } readBack;
    readBack.options = Main()->Page("TabSheet10");
    ASSERT_NE(readBack.options, nullptr);
    SetTag(readBack.options, 3);
    Main()->DeviceTable.find(102)->device = &readBack;

    fit(102, {{"0", "12.5"}, {"1", "14.5"}, {"2", "16,5"}});
    ASSERT_TRUE(page->FitValid());
    Main()->ReadTimer->start();

    const Clock::time_point clicked = Clock::now();
    ClickAsUser(page->Button15);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    ASSERT_EQ(dialogs->count("question"), 1);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Quenor?");
    EXPECT_EQ(a[0]->text(), "1.250000E+01");
    EXPECT_EQ(a[1]->text(), "2.000000E+00");
    EXPECT_EQ(a[5]->text(), "0.000000E+00");

    ASSERT_TRUE(WaitUntil([&] { return writes().size() >= 6; }));
    ASSERT_TRUE(WaitUntil([&] { return statusTime("Reread configuration").has_value(); }));
    const std::vector<Seen> w = writes();
    ASSERT_EQ(w.size(), 6u);
    const float expected[6] = {12.5f, 2.0f, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].request.function, 16);
        EXPECT_EQ(w[i].request.address, 20 + 2 * i);
        EXPECT_EQ(w[i].request.countOrValue, 2);
        EXPECT_FLOAT_EQ(device->holdingFloat(20 + 2 * i), expected[i]);
        // The status names the coefficient as it goes out: before the next one is sent.
        const auto shown = statusTime("Writing coefficient " + QString::number(i + 1));
        ASSERT_TRUE(shown.has_value());
        // Pauses on the program's side only (its sends, as their statuses mark them): each
        // write waits for its own tick, and ticks come late under load, never early.
        EXPECT_GE(ms(clicked, *shown), 400 * (i + 1) - 50);
        if (i > 0) {
            EXPECT_GE(ms(*statusTime("Writing coefficient " + QString::number(i)), *shown), 400 - kLateMs);
        }
        if (i < 5) {
            EXPECT_LT(*shown, w[i + 1].at);
        }
        if (i > 0) {
            EXPECT_GT(*shown, *statusTime("Writing coefficient " + QString::number(i)));
        }
    }
    // 12.5 as a single, least significant byte first.
    ASSERT_EQ(w[0].request.raw.size(), 13u);
    EXPECT_EQ(std::vector<uint8_t>(w[0].request.raw.begin() + 7, w[0].request.raw.begin() + 11),
              (std::vector<uint8_t>{0x00, 0x00, 0x48, 0x41}));

    // Tick 7 ends the run; the sensor's configuration is read again 2 s later.
    const auto finished = statusTime("Writing finished");
    ASSERT_TRUE(finished.has_value());
    // Both the program's own: the status of the sixth write as it went out, and the run's end.
    EXPECT_GE(ms(*statusTime("Writing coefficient 6"), *finished), 400 - kLateMs);
    EXPECT_FALSE(Main()->KoeffTimer->isActive());
    EXPECT_EQ(Tag(Main()->KoeffTimer), 7);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_TRUE(dialogs->messages().isEmpty());
    // The read-back starts at its first step.
    ASSERT_TRUE(WaitUntil([&] { return readBack.calls == 1; }, 3000));
    EXPECT_EQ(readBack.stepSeen, 0);
}

TEST_F(CoefficientsTest, TwoChannelModuleWritesTheChosenChannel)
{
    const auto ch1 = edits({"Edit121", "Edit122", "Edit123", "Edit124", "Edit125", "Edit126"});
    const auto ch2 = edits({"Edit127", "Edit128", "Edit129", "Edit130", "Edit131", "Edit132"});
    fit(111, {{"4", "0"}, {"20", "8"}});
    ASSERT_TRUE(page->FitValid());

    // No channel chosen yet: refused before anything is filled or asked.
    ClickAsUser(page->Button15);
    EXPECT_EQ(dialogs->count("question"), 0);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("No channel chosen"));
    EXPECT_EQ(ch1[0]->text(), "");
    EXPECT_FALSE(Main()->KoeffTimer->isActive());

    // The module page's channel label holds the channel chosen.
    auto *kanal = Main()->findChild<QLabel *>("Kanal");
    ASSERT_NE(kanal, nullptr);
    SetTag(kanal, 2);
    ClickAsUser(page->Button15);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Ostrel Current Input?");
    EXPECT_EQ(ch2[0]->text(), "-2.000000E+00");
    EXPECT_EQ(ch2[1]->text(), "5.000000E-01");
    EXPECT_EQ(ch1[0]->text(), "");
    ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }));
    const std::vector<Seen> w = writes();
    ASSERT_EQ(w.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w[i].request.address, 36 + 2 * i);
    EXPECT_FLOAT_EQ(device->holdingFloat(36), -2.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(38), 0.5f);
    // No read-back for the modules.
    EXPECT_FALSE(statusTime("Reread configuration").has_value());
}

TEST_F(CoefficientsTest, ConductivityWritesItsRangeSetFromFirmware300)
{
    SetBusyWaitScale(1.0);   // the 500 ms between the four writes are measured here
    const auto a = edits({"Edit113", "Edit114", "Edit115", "Edit116"});
    fit(101, {{"1000", "1500   25"}, {"3000", "2500   25"}});
    ASSERT_TRUE(page->FitValid());
    Main()->FirmwareVersion = 310;
    LfRecord.RangeMountingType = 2;

    ClickAsUser(page->Button15);   // returns after its four writes
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Conductivity?");
    EXPECT_EQ(a[0]->text(), "1.000000E+03");
    EXPECT_EQ(a[1]->text(), "5.000000E-01");
    EXPECT_EQ(a[3]->text(), "0.000000E+00");
    // The write-changes sequencer takes over for the end of the run.
    EXPECT_TRUE(Main()->KonfigTimer->isActive());
    EXPECT_EQ(Tag(Main()->KonfigTimer), 22);
    Main()->KonfigTimer->stop();
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Start writing... please wait");
    EXPECT_FALSE(Main()->KoeffTimer->isActive());

    ASSERT_TRUE(WaitUntil([&] { return writes().size() >= 4; }));
    const std::vector<Seen> w = writes();
    ASSERT_EQ(w.size(), 4u);
    const char *names[4] = {"Initialisiere Koeffizient A0", "Initialisiere Koeffizienten A1",
                            "Initialisiere Koeffizienten A2", "Initialisiere Koeffizienten A3"};
    const float values[4] = {1000, 0.5f, 0, 0};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(w[k].request.function, 16);
        EXPECT_EQ(w[k].request.address, 68 + 2 * k);
        EXPECT_FLOAT_EQ(device->holdingFloat(68 + 2 * k), values[k]);
        if (k > 0) {
            EXPECT_GE(ms(w[k - 1].at, w[k].at), 500 - kLateMs);
        }
        EXPECT_TRUE(statusTime(names[k]).has_value());
    }
}

TEST_F(CoefficientsTest, ConductivityBelowFirmware300OnlyFillsTheEdits)
{
    SetBusyWaitScale(1.0);   // that no 500 ms pause is made is measured here
    const auto a = edits({"Edit113", "Edit114", "Edit115", "Edit116"});
    fit(101, {{"1000", "1500   25"}, {"3000", "2500   25"}});
    Main()->FirmwareVersion = 299;
    LfRecord.RangeMountingType = 2;
    device->clearRequests();

    EXPECT_TRUE(ClickReturnsWithoutPause(page->Button15));   // no 500 ms waits
    EXPECT_EQ(a[0]->text(), "1.000000E+03");
    EXPECT_EQ(a[1]->text(), "5.000000E-01");
    EXPECT_TRUE(Main()->KonfigTimer->isActive());
    EXPECT_EQ(Tag(Main()->KonfigTimer), 22);
    Main()->KonfigTimer->stop();
    EXPECT_TRUE(SentSoFar().empty());
    device->clearRequests();

    // A range code the sensor never reports: refused, nothing filled.
    a[0]->setText("kept");
    LfRecord.RangeMountingType = 7;
    Main()->FirmwareVersion = 310;
    ClickAsUser(page->Button15);
    EXPECT_EQ(a[0]->text(), "kept");
    EXPECT_EQ(dialogs->messages().size(), 1);
    EXPECT_FALSE(Main()->KonfigTimer->isActive());
    EXPECT_TRUE(SentSoFar().empty());
}

TEST_F(CoefficientsTest, FailedFitSendsNothing)
{
    const auto a = edits({"Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25"});
    fit(102, {{"2", "1"}, {"2", "5"}});
    EXPECT_FALSE(page->FitValid());
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].startsWith("Fitting failed"));

    ClickAsUser(page->Button15);
    EXPECT_EQ(dialogs->count("question"), 0);
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_TRUE(dialogs->messages()[1].startsWith("No valid fit"));
    EXPECT_EQ(a[0]->text(), "");
    EXPECT_FALSE(Main()->KoeffTimer->isActive());
    EXPECT_FALSE(Main()->KonfigTimer->isActive());
    EXPECT_TRUE(SentSoFar().empty());
}

TEST_F(CoefficientsTest, CoefficientThatIsNoNumberIsSkippedAndTheRunGoesOn)
{
    const auto a = edits({"Edit10", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18"});
    fit(103, {{"1", "2"}, {"2", "4"}});
    ClickAsUser(page->Button15);
    EXPECT_EQ(dialogs->asked.back().text, "Write coefficients to Ostrel pH?");
    // Typed over before the sequencer reaches A2.
    a[2]->setText("1,5e-2x");
    ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }));
    std::vector<uint16_t> written;
    for (const sim::Request &r : SentSoFar())
        if (r.function == 16)
            written.push_back(r.address);
    EXPECT_EQ(written, (std::vector<uint16_t>{20, 22, 26, 28, 30}));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("1,5e-2x"));
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Writing finished");
}

// The line gone under the program (or the port closed): the run ends at the
// first coefficient that did not go out and never says it wrote one.
TEST_F(CoefficientsTest, RunEndsAtTheFirstCoefficientNotSent)
{
    edits({"Edit10", "Edit14", "Edit15", "Edit16", "Edit17", "Edit18"});
    fit(103, {{"1", "2"}, {"2", "4"}});
    device->stop();
    ASSERT_TRUE(WaitUntil([&] { return !Main()->ApdComPort1->isOpen() && dialogs->messages().size() == 1; }));
    status.clear();
    ClickAsUser(page->Button15);
    ASSERT_TRUE(WaitUntil([&] { return !Main()->KoeffTimer->isActive(); }));
    EXPECT_EQ(Tag(Main()->KoeffTimer), 1);
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!", "COM Port not open !!!"}));
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Nothing sent: COM Port not open.");
    for (const QString &text : statusTexts())
        EXPECT_FALSE(text.startsWith("Writing coefficient") || text == "Writing finished") << text.toStdString();
}

// Conductivity sensor on the simulator: "Measure" reads the live block every
// second and the decoder hands the counts to the row whose point button is down.
class LiveCaptureTest : public CoefficientsTest {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(temp.isValid());
        Main()->TempPath = temp.path();
        ConnectSimulator(sim::profileByName("lf"));
        CurrentSlaveId = 1;
        CommandBlock.SlaveId = 1;
        page = Main()->findChild<TFittingPage *>("FittingPage");
        // Clicks go through the window, as a person's do.
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }
};

TEST_F(LiveCaptureTest, PointsCapturedFromLiveAnswersAndFitted)
{
    ASSERT_TRUE(Main()->DeviceTable.forRequest(RequestLfLive)) << "conductivity decoder not bound";
    Main()->DeviceType = 101;
    Main()->FirmwareVersion = 310;
    LfRecord.RangeMountingType = 0;
    Main()->ShowPage(page->TabSheet6);
    ASSERT_TRUE(page->CheckBox2->isChecked());
    ASSERT_EQ(page->PressedPointRow(), 1);

    auto key = [&](int row) { return page->ValueListEditor1->item(row - 1, 0)->text(); };
    ASSERT_TRUE(WaitUntil([&] { return !key(1).isEmpty(); }));
    EXPECT_EQ(key(1), "23456.000");

    // Second point: a new row takes the next live values.
    QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
    EXPECT_EQ(page->PressedPointRow(), 2);
    device->setInputFloat(0x0110, 30000.0f);
    ASSERT_TRUE(WaitUntil([&] { return key(2) == "30000.000"; }));
    EXPECT_EQ(key(1), "23456.000");

    // References through the ellipsis buttons, then order 1.
    dialogs->inputAnswers = {QString("1413"), QString("25"), QString("2760"), QString("25")};
    for (int row : {1, 2}) {
        QWidget *holder = page->ValueListEditor1->cellWidget(row - 1, 1);
        ASSERT_NE(holder, nullptr);
        ClickAsUser(holder->findChild<QToolButton *>("EllipsisButton"));
    }
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    EXPECT_NEAR(FitCoefficients[1], (2760.0 - 1413.0) / (30000.0 - 23456.0), 1e-9);
    EXPECT_NEAR(FitCoefficients[0] + FitCoefficients[1] * 23456.0, 1413.0, 1e-6);
    EXPECT_EQ(page->Series2->count(), 2);
    page->CheckBox2->setChecked(false);   // "Measure" off ends the live reading
    EXPECT_FALSE(Main()->ReadTimer->isActive());
}

TEST_F(CoefficientsTest, TypesWithoutCoefficientsOnlyStopReading)
{
    for (int type : {112, 108, 113, 104}) {
        SCOPED_TRACE(type);
        fit(103, {{"1", "2"}, {"2", "4"}});
        Main()->DeviceType = type;
        Main()->ReadTimer->start();
        ClickAsUser(page->Button15);
        EXPECT_FALSE(Main()->ReadTimer->isActive());
        EXPECT_FALSE(Main()->KoeffTimer->isActive());
        EXPECT_FALSE(Main()->KonfigTimer->isActive());
    }
    EXPECT_EQ(dialogs->count("question"), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(SentSoFar().empty());
}

} // namespace
