// The second-generation oil-in-water sensor against the simulator: its
// configuration read, live block, option and production writes, the wiper
// page and its settings file.
#include "e2e/test_plus_fixture.h"
#include "support/main_input.h"

#include "platform/wait.h"

#include "app/Forms.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Fitting.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Fixture for the qjoil2 profile whose live counter counts only answers carrying
// RequestQjOil2Live.
class QjOil2Test : public PlusFixture {
protected:
    QjOil2Test() : PlusFixture(RequestQjOil2Live) {}
    // Connects the qjoil2 profile with firmware 310 through ConnectPlus, the given holding
    // registers overridden.
    void Connect(const std::map<int, uint16_t> &holding = {}) { ConnectPlus("qjoil2", holding); }
};

// The configuration reads after identification, in the order they are sent; register 218 comes
// last, which is why WaitForRead counts reads of 218 to detect a complete read.
const std::vector<std::pair<int, int>> kOilReads = {{208, 1}, {211, 1}, {243, 1}, {244, 1}, {16, 2},
                                                     {209, 1}, {20, 12}, {217, 1}, {218, 1}};

TEST_F(QjOil2Test, ConfigurationReadFillsPagesRecordAndTheWiperPage)
{
    // 0xFA24 in register 243 is -1500 as a signed 16-bit value; the record keeps -1500 and Edit227
    // shows it divided by 1000 as -1.5.
    Connect({{243, 0xFA24}, {211, 0}});
    TQjOil2Pages *oil = Oil2();
    EXPECT_EQ(Reads(), kOilReads);
    EXPECT_EQ(CommandBlock.RequestCode, RequestNone);
    // The test protocol may print what this read gave.
    EXPECT_TRUE(QjOil2Record.ConfigurationRead);

    OpenNode("Parameter");
    EXPECT_EQ(Current(), oil->TabSheet55);
    EXPECT_EQ(oil->Edit227->text(), "-1.500000E+00");
    EXPECT_TRUE(oil->RadioButton56->isChecked());
    EXPECT_EQ(oil->Edit254->text(), "10");
    EXPECT_EQ(oil->Edit226->text(), "5.000000E-01");
    EXPECT_EQ(oil->ComboBox17->currentText(), "3 - 9.060");
    EXPECT_EQ(oil->Edit221->text(), "6.000000E+00");
    EXPECT_EQ(oil->ComboBox22->currentText(), QString::fromUtf8("1 - QJ Plus Öl Wiper"));
    // After a fresh read none of these edits, the radio button or the panels carries a change
    // mark.
    for (const char *name : {"Edit227", "Edit254", "Edit226", "Edit219", "RadioButton56", "Panel73", "Panel91"})
        EXPECT_EQ(Tag(Main()->findChild<QWidget *>(name)), 0) << name;

    const quenor_oil2 &rec = QjOil2Record;
    EXPECT_EQ(rec.FnuFactor, -1500.0f);
    EXPECT_EQ(rec.ConfigurationType, 1);
    EXPECT_EQ(rec.Termination, 0);
    EXPECT_EQ(rec.Average, 10);
    EXPECT_EQ(rec.Gain, 2);
    EXPECT_EQ(rec.OperatingPointCorrection, 0.5f);
    EXPECT_EQ(rec.Coefficients[5], 6.0f);
    EXPECT_EQ(rec.WiperInterval, 3);
    EXPECT_EQ(rec.WipingOperations, 2);

    // The wiper variant's node opens the shared page with the device's values.
    EXPECT_EQ(Children(), QStringList({"Info", "Parameter", "Calibration", "Measuring", "Wiper", "Production"}));
    OpenNode("Wiper");
    EXPECT_EQ(Current(), Wiper()->TabSheet63);
    // The interval combo's index is the register value: 3 shows "10 min", and index 9, "24 h", is
    // later written as 9.
    EXPECT_EQ(Wiper()->ComboBox24->currentText(), "10 min");
    // The operations combo shows the count itself, one above its index, so record value 2 shows
    // "2" and index 4 is later written as 5.
    EXPECT_EQ(Wiper()->ComboBox25->currentText(), "2");
}

TEST_F(QjOil2Test, LiveBlockDrivesIndicatorsLevelCaptureAndLog)
{
    Connect();
    TQjOil2Pages *oil = Oil2();
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    // The input word at 0x0100 drives the indicator shapes: with 0x003E all five are red, and
    // after it becomes 0x0001 Shape10 is not.
    device->setInput(0x0100, 0x003E);
    // The float at 0x0114 shows in Edit255 with three decimals and as 3200 in ProgressBar3; 3200.5
    // makes Panel50 red and 3200.0 does not.
    device->setInputFloat(0x0114, 3200.5f);
    // The queued answer names the log file, which is written as oil2.csv.
    dialogs->fileAnswers.push_back(dir.filePath("oil2"));
    Main()->CheckBox1->setChecked(true);

    OpenNode("Measuring");
    ASSERT_EQ(Current(), oil->TabSheet56);
    // The wiper variant shows all but "Raw value < 0".
    EXPECT_TRUE(oil->Shape6->isHidden());
    EXPECT_TRUE(oil->Label471->isHidden());
    for (QWidget *w : std::initializer_list<QWidget *>{oil->Shape7, oil->Shape8, oil->Shape9, oil->Shape10,
                                                       oil->Label473, oil->Label475})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    ClickAsUser(oil->SpeedButton33);
    ASSERT_TRUE(WaitUntil([&] { return live >= 2; }, 4000));

    for (QFrame *shape : {oil->Shape6, oil->Shape7, oil->Shape8, oil->Shape9, oil->Shape10})
        EXPECT_TRUE(Red(shape)) << shape->objectName().toStdString();
    EXPECT_EQ(oil->Edit224->text(), "12.345");
    EXPECT_EQ(oil->Edit255->text(), "3200.500");
    EXPECT_TRUE(Red(fitting->Panel50));
    EXPECT_EQ(fitting->ProgressBar3->value(), 3200);

    device->setInput(0x0100, 0x0001);
    device->setInputFloat(0x0114, 3200.0f);
    const int before = live;
    // Two more answers after the change are waited for before the indicators are checked again.
    ASSERT_TRUE(WaitUntil([&] { return live >= before + 2; }, 4000));
    EXPECT_FALSE(Red(oil->Shape10));
    EXPECT_FALSE(Red(fitting->Panel50));
    ClickAsUser(oil->SpeedButton33);
    // After stopping, the test waits until the function-4 requests are answered, so live no longer
    // changes before the log lines are counted.
    ASSERT_TRUE(WaitForAnswersTo([](const sim::Request &r) { return r.function == 4; }, [&] { return live; }));

    QFile log(dir.filePath("oil2.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // One header line, one line per live answer and the empty piece after the last newline give
    // live + 2; each line keeps its \r because CR LF lines are split at LF only.
    ASSERT_EQ(lines.size(), live + 2);
    EXPECT_EQ(lines[0], "DateTime;Fluorescence ppm;LED1 Raw;\r");
    EXPECT_TRUE(lines[1].endsWith(";12.345;678.900;\r")) << lines[1].toStdString();

    // "Measure" on the fitting page takes raw value 1.
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    // CheckBox2 turns on live values on the fitting page, PointButtons[0] stores the current raw
    // value into the first point after two more answers, and the last click turns live values off
    // again.
    ClickAsUser(fitting->CheckBox2);
    ClickAsUser(fitting->PointButtons[0]);
    const int captured = live;
    ASSERT_TRUE(WaitUntil([&] { return live >= captured + 2; }, 4000));
    EXPECT_TRUE(WaitUntil([&] { return fitting->ValueListEditor1->item(0, 0)->text() == "1000.000"; }))
        << fitting->ValueListEditor1->item(0, 0)->text().toStdString();
    ClickAsUser(fitting->CheckBox2);
}

TEST_F(QjOil2Test, WriteChangesSendsTheRoundedFactorAndNothingForAnAverageOutOfRange)
{
    Connect();
    TQjOil2Pages *oil = Oil2();
    OpenNode("Parameter");
    struct Case {
        const char *factor, *average;
        std::vector<std::pair<int, int>> writes;   // (register, value) with function 6
        bool message;
    };
    // The factor goes to register 243 times 1000 as signed 16 bits: 1.5 gives 1500 = 0x05DC,
    // -0,251 gives -251 = 0xFF05. Averages 61 and 0 send nothing for 244 while 60 and 5 are sent;
    // factor 30 sends nothing and leaves neither mark nor message.
    const Case cases[] = {
        {"1.5", "61", {{243, 0x05DC}}, false},
        {"-0,251", "0", {{243, 0xFF05}}, false},
        {"30", "60", {{244, 60}}, false},
        {"", "5", {{244, 5}}, true},   // no factor typed: said so, nothing sent for it, its mark kept
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.factor) + " / " + c.average);
        Type(oil->Edit227, c.factor);
        Type(oil->Edit254, c.average);
        // Messages are counted before the click, so each case sees only its own.
        const size_t messages = dialogs->messages().size();
        ClearRequests();
        ClickAsUser(oil->Button288);
        ASSERT_EQ(dialogs->asked.back().text, "   Write changes?   ");
        // Eleven steps 400 ms apart; in the sensor's 2 s pause before the read-back
        // only the factor that was no number is still marked.
        ASSERT_TRUE(WaitUntil([&] { return Tag(Main()->KonfigTimer) == 99; }, 8000));
        EXPECT_EQ(Tag(oil->Edit227), c.message ? 1 : 0);
        EXPECT_EQ(Tag(oil->Edit254), 0);
        // After the pause the whole configuration is read back with the same reads as on connect.
        ASSERT_TRUE(WaitForRead(1, 6000));
        std::vector<std::pair<int, int>> writes;
        for (const sim::Request &r : Writes()) {
            EXPECT_EQ(r.function, 6);
            writes.emplace_back(r.address, r.countOrValue);
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(Reads(), kOilReads);
        EXPECT_EQ(dialogs->messages().size(), messages + (c.message ? 1 : 0));
    }
}

TEST_F(QjOil2Test, ProductionWritesSendTypedNumbersOnly)
{
    Connect();
    TQjOil2Pages *oil = Oil2();
    OpenNode("Production");
    ASSERT_EQ(Current(), oil->TabSheet58);
    struct Case {
        QLineEdit *edit;
        QPushButton *button;
        const char *text;
        uint16_t reg;        // 0: nothing sent
        std::vector<uint8_t> data;   // two bytes of a single write, four of a float
        bool message;
    };
    // Integer fields go out with function 0x60 as one register, e.g. "7" as bytes 0, 7; Edit236
    // takes 99 but silently sends nothing for 100; an empty field shows a message and sends
    // nothing; Edit237 writes a four-byte float to register 32.
    const Case cases[] = {
        {oil->Edit235, oil->Button301, "7", 210, {0, 7}, false},
        {oil->Edit256, oil->Button319, "8", 212, {0, 8}, false},
        {oil->Edit257, oil->Button320, "9", 213, {0, 9}, false},
        {oil->Edit236, oil->Button302, "99", 214, {0, 99}, false},
        {oil->Edit236, oil->Button302, "100", 0, {}, false},
        {oil->Edit258, oil->Button321, "12", 215, {0, 12}, false},
        {oil->Edit259, oil->Button322, "13", 216, {0, 13}, false},
        {oil->Edit235, oil->Button301, "", 0, {}, true},   // never 20 mA for an empty field
        {oil->Edit237, oil->Button304, "-1,5", 32, FloatBytes(-1.5f), false},
        {oil->Edit237, oil->Button304, "", 0, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + " \"" + c.text + "\"");
        Type(c.edit, c.text);
        const size_t messages = dialogs->messages().size();
        ClearRequests();
        ClickAsUser(c.button);
        Pump(300);   // time for a read-back that must not come
        SentSoFar();
        EXPECT_EQ(dialogs->messages().size(), messages + (c.message ? 1 : 0));
        const std::vector<sim::Request> writes = Writes();
        if (!c.reg) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].function, 0x60);
        EXPECT_EQ(writes[0].address, c.reg);
        // Two bytes are compared with the single write's value, high byte first; four bytes with
        // the block's data bytes.
        if (c.data.size() == 2)
            EXPECT_EQ(writes[0].countOrValue, c.data[0] << 8 | c.data[1]);
        else
            EXPECT_EQ(BlockData(writes[0]), c.data);
        EXPECT_TRUE(Reads().empty());   // these are not read back
    }
}

TEST_F(QjOil2Test, ConfigurationZeroIsWrittenAndReadBackAndTheWiperGoes)
{
    Connect();
    TQjOil2Pages *oil = Oil2();
    OpenNode("Measuring");
    // Reading started on the measuring page shows on the production page's SpeedButton34, so both
    // buttons follow the same read state.
    ClickAsUser(oil->SpeedButton33);   // reading runs meanwhile
    OpenNode("Production");
    EXPECT_EQ(oil->SpeedButton34->text(), "stop");
    // Index 0 of ComboBox22 is configuration type 0, which Button303 sends to register 208 with
    // function 0x60, followed by a full configuration read.
    Choose(oil->ComboBox22, 0);
    ClearRequests();
    ClickAsUser(oil->Button303);
    ASSERT_TRUE(WaitForRead(1));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 0x60);
    EXPECT_EQ(writes[0].address, 208);
    EXPECT_EQ(writes[0].countOrValue, 0);
    EXPECT_EQ(Reads(), kOilReads);
    EXPECT_EQ(QjOil2Record.ConfigurationType, 0);
    // The re-read had its answers to itself; the buttons show reading stopped.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(oil->SpeedButton34->text(), "read");

    OpenNode("Wiper");
    // After the change to type 0, a click on "Wiper" leaves the production page shown.
    EXPECT_EQ(Current(), oil->TabSheet58);
    OpenNode("Measuring");
    // With type 0 the measuring page hides every indicator but Shape7.
    for (QWidget *w : std::initializer_list<QWidget *>{oil->Shape6, oil->Shape8, oil->Shape9, oil->Shape10,
                                                       oil->Label473, oil->Label474, oil->Label475})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(oil->Shape7->isHidden());
}

TEST_F(QjOil2Test, TemporaryOffsetWhileTheProductionReadRunsPausesAroundItsWrite)
{
    SetBusyWaitScale(1.0);   // the pauses are measured here
    Connect();
    TQjOil2Pages *oil = Oil2();
    OpenNode("Production");
    ClickAsUser(oil->SpeedButton34);
    ASSERT_EQ(oil->SpeedButton34->text(), "stop");
    ASSERT_TRUE(Main()->ReadTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return live >= 1; }, 3000));
    // The step becomes 100, so Button306 moves Edit238 from 0 to 100.
    ClickAsUser(oil->RadioButton58);   // step 100
    bool readingAtWrite = true;
    // The handler samples the read timer when the offset write's status text appears.
    auto seen = QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [&](const QString &t) {
        if (t == "Write temporary offset value")
            readingAtWrite = Main()->ReadTimer->isActive();
    });
    ClearRequests();
    const Clock::time_point pressed = Clock::now();
    // Times taken around the click bound how long the button's handler blocked.
    ClickAsUser(oil->Button306);
    const Clock::time_point returned = Clock::now();
    QObject::disconnect(seen);
    EXPECT_FALSE(readingAtWrite);
    // Reading that ran before the click runs again after it.
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    EXPECT_GE(Ms(pressed, returned), 1000);   // 500 ms before and after
    EXPECT_EQ(oil->Edit238->text(), "100");
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    // The temporary offset is a float block write, function 16, to register 248.
    EXPECT_EQ(writes[0].function, 16);
    EXPECT_EQ(writes[0].address, 248);
    EXPECT_EQ(BlockData(writes[0]), FloatBytes(100.0f));
    // An ordinary write: the sensor stays in its program and goes on answering.
    const int before = live;
    ASSERT_TRUE(WaitUntil([&] { return live > before; }, 3000));
    Main()->ReadTimer->stop();

    // Without reading, no pause. The button shows that reading stopped.
    ASSERT_EQ(oil->SpeedButton34->text(), "read");
    ASSERT_FALSE(Main()->ReadTimer->isActive());
    // Button305 brings Edit238 back to 0; with reading stopped it returns without the pauses and
    // starts no reading.
    EXPECT_TRUE(ClickReturnsWithoutPause(oil->Button305));
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(oil->Edit238->text(), "0");
}

TEST_F(QjOil2Test, OffsetWriteStopsReadingWritesAndReadsBack)
{
    Connect();
    TQjOil2Pages *oil = Oil2();
    OpenNode("Production");
    // RadioButton57 selects step 1000, so one press of Button306 makes the offset 1000.
    ClickAsUser(oil->RadioButton57);
    ClickAsUser(oil->Button306);   // 1000
    SentSoFar();   // that write is in the log before it is cleared
    ClickAsUser(oil->SpeedButton34);
    ASSERT_TRUE(Main()->ReadTimer->isActive());
    ClearRequests();
    // Button307 writes the offset with function 0x60 to register 242, reads the configuration back
    // and leaves reading stopped, with neither read button tagged.
    ClickAsUser(oil->Button307);
    ASSERT_TRUE(WaitForRead(1));
    const std::vector<sim::Request> writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 0x60);
    EXPECT_EQ(writes[0].address, 242);
    EXPECT_EQ(writes[0].countOrValue, 1000);
    EXPECT_EQ(Reads(), kOilReads);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Tag(oil->SpeedButton34), 0);
    EXPECT_EQ(Tag(oil->SpeedButton33), 0);
}

TEST_F(QjOil2Test, WiperWriteChangesWritesIntervalThenOperationsWithoutReadBack)
{
    SetBusyWaitScale(1.0);   // the pauses are measured here
    Connect();
    TWiperPage *wiper = Wiper();
    OpenNode("Wiper");
    ASSERT_EQ(Current(), wiper->TabSheet63);

    // Nothing changed: said so, nothing sent, reading left as it was.
    Main()->ReadTimer->start();
    ClearRequests();
    ClickAsUser(wiper->Button346);
    // With nothing changed the page only reports it: no question, no write, and reading that was
    // running goes on.
    EXPECT_EQ(dialogs->messages().value(0), "No wiper setting was changed: nothing to write.");
    EXPECT_EQ(dialogs->count("question"), 0);
    EXPECT_TRUE(Main()->ReadTimer->isActive());
    Main()->ReadTimer->stop();
    Pump(300);
    SentSoFar();
    EXPECT_TRUE(Writes().empty());

    // Both choices mark the page, Panel91 with tag 1 and Panel92 red.
    Choose(wiper->ComboBox24, 9);   // "24 h"
    Choose(wiper->ComboBox25, 4);   // "5"
    EXPECT_EQ(Tag(wiper->Panel91), 1);
    EXPECT_TRUE(Red(wiper->Panel92));
    Main()->ReadTimer->start();
    ClearRequests();
    ClickAsUser(wiper->Button346);
    EXPECT_EQ(dialogs->asked.back().text, "   Write changes?   ");
    // Reading stops once the question is confirmed, before the writes go out.
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    ASSERT_TRUE(WaitUntil([&] { return Writes().size() >= 2; }));
    Pump(500);   // time for a read-back that must not come
    const auto timed = Timed();
    std::vector<std::pair<sim::Request, Clock::time_point>> writes;
    for (const auto &e : timed) {
        EXPECT_NE(e.first.function, 3);   // no read-back
        if (e.first.function == 6)
            writes.push_back(e);
    }
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first.address, 217);
    EXPECT_EQ(writes[0].first.countOrValue, 9);
    EXPECT_EQ(writes[1].first.address, 218);
    EXPECT_EQ(writes[1].first.countOrValue, 5);
    // 500 ms between them, as the device received them.
    EXPECT_GE(Ms(writes[0].second, writes[1].second), 500 - kLateMs);
    // The marks are cleared after the writes, without a read-back.
    EXPECT_EQ(Tag(wiper->Panel91), 0);
    EXPECT_EQ(Tag(wiper->Panel92), 0);
    EXPECT_FALSE(Red(wiper->Panel92));
}

TEST_F(QjOil2Test, SettingsFilesSayNotYetImplementedAndTouchNoFile)
{
    Connect();
    const QString existing = dir.filePath("kept.cfg");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file gets known content, so any write to it would show.
        f.write("Quenor Oil in water\r\n");
    }
    const QDateTime modified = QFileInfo(existing).lastModified();
    // The pause puts a rewrite, if one happened, at a later modification time than the one just
    // taken.
    Pump(20);
    // An existing file and a new name are both offered; save and load each answer "not yet
    // implemented", and neither creates new.cfg nor changes the existing file.
    for (const QString &name : {existing, dir.filePath("new")}) {
        // The question list is cleared for each name, so the two messages compared are this pass's
        // own.
        dialogs->asked.clear();
        dialogs->fileAnswers.push_back(name);
        ChooseFromMenu(Main(), Main()->Save1);
        dialogs->fileAnswers.push_back(name);
        ChooseFromMenu(Main(), Main()->Load1);
        EXPECT_EQ(dialogs->messages(), QStringList({"not yet implemented", "not yet implemented"}));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new.cfg")));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "Quenor Oil in water\r\n");
    EXPECT_EQ(QFileInfo(existing).lastModified(), modified);
}

} // namespace
