// The second-generation turbidity sensor against the simulator: its
// configuration read, live block and log, the fitted coefficients, the
// production writes and the wiper marks its read leaves.
#include "e2e/test_plus_fixture.h"

#include "app/Forms.h"
#include "app/Monitor.h"
#include "devices/conductivity/Fitting.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Fixture for the second-generation sensor. It only fixes the request code handed to PlusFixture
// and the profile name "turbidity2" given to ConnectPlus. Every test starts with Connect,
// optionally overriding holding registers.
class Turbidity2Test : public PlusFixture {
protected:
    Turbidity2Test() : PlusFixture(RequestTurbidity2Live) {}
    void Connect(const std::map<int, uint16_t> &holding = {}) { ConnectPlus("turbidity2", holding); }
};

// The (register, count) pairs of one full configuration read, in the order Reads() reports them.
// Comparing Reads() with this after a write shows that exactly one complete re-read followed it.
const std::vector<std::pair<int, int>> kTurbidityReads = {{208, 1}, {211, 1}, {243, 1}, {244, 1}, {16, 2},
                                                           {36, 2},  {38, 2},  {217, 1}, {218, 1}};

TEST_F(Turbidity2Test, ConfigurationReadAndTheWiperOfEachConfiguration)
{
    // Register 208 = 1 selects configuration 1, shown as the "1 - …" entry of ComboBox21. Register
    // 243 = 1500 is the FNU factor: the record keeps 1500.0 while Edit243 shows 1.500000E+00, so
    // the page divides it by 1000.
    Connect({{208, 1}, {243, 1500}});
    TTurbidity2Pages *turb = Turb2();
    EXPECT_EQ(Reads(), kTurbidityReads);
    EXPECT_EQ(Children(), QStringList({"Info", "Parameter", "Measuring", "Wiper", "Calibration", "Production"}));
    OpenNode("Parameter");
    EXPECT_EQ(Current(), turb->TabSheet59);
    EXPECT_EQ(turb->Edit243->text(), "1.500000E+00");
    EXPECT_EQ(turb->Edit277->text(), "2.500000E-01");
    EXPECT_EQ(turb->Edit278->text(), "1.750000E+00");
    EXPECT_EQ(Turbidity2Record.TssA1, 1.75f);
    EXPECT_EQ(Turbidity2Record.FnuFactor, 1500.0f);
    EXPECT_EQ(turb->ComboBox21->currentText(), QString::fromUtf8("1 - QJ Plus Trübung"));
    EXPECT_TRUE(turb->Edit242->isHidden());

    // Configuration 1 has no wiper; 2 has.
    OpenNode("Wiper");
    // Under configuration 1 the Wiper node opens no wiper page, and the Parameter sheet stays
    // current.
    EXPECT_EQ(Current(), turb->TabSheet59);
    OpenNode("Production");
    // List index 2 goes out unchanged as value 2 to register 208. The write is answered with a
    // full re-read, after which the Wiper node leads to the wiper page.
    Choose(turb->ComboBox21, 2);
    ClearRequests();
    ClickAsUser(turb->Button332);
    ASSERT_TRUE(WaitForRead(1));
    ASSERT_EQ(Writes().size(), 1u);
    // This register is written with function 0x60, not the standard single-register write 6.
    EXPECT_EQ(Writes()[0].function, 0x60);
    EXPECT_EQ(Writes()[0].address, 208);
    EXPECT_EQ(Writes()[0].countOrValue, 2);
    EXPECT_EQ(Reads(), kTurbidityReads);
    OpenNode("Wiper");
    EXPECT_EQ(Current(), Wiper()->TabSheet63);
    OpenNode("Measuring");
    // Configuration 2 also switches the Measuring page's pictures: Shape5 is shown and Shape1
    // hidden.
    EXPECT_FALSE(turb->Shape5->isHidden());
    EXPECT_TRUE(turb->Shape1->isHidden());
}

TEST_F(Turbidity2Test, ItsReadLeavesTheWiperMarks)
{
    Connect();
    OpenNode("Wiper");
    // Choosing an interval by hand tags Panel91 with 1.
    Choose(Wiper()->ComboBox24, 0);
    ASSERT_EQ(Tag(Wiper()->Panel91), 1);
    ClearRequests();
    // The read is started directly rather than through a node; because requests were cleared just
    // before, WaitForRead(1) waits for the end of this read.
    Turb2()->ReadConfigStepTurbidity2();
    ASSERT_TRUE(WaitForRead(1));
    // The interval shows the device's value, and the choice made before is still marked to be written.
    EXPECT_EQ(Wiper()->ComboBox24->currentText(), "10 min");
    // The read refills the list from the device but leaves Panel91's tag and its red colour as
    // they were.
    EXPECT_EQ(Tag(Wiper()->Panel91), 1);
    EXPECT_TRUE(Red(Wiper()->Panel91));
}

TEST_F(Turbidity2Test, LiveBlockGoesToEditsChartsAndLog)
{
    Connect();
    TTurbidity2Pages *turb = Turb2();
    for (TMonitorForm *form : std::initializer_list<TMonitorForm *>{Form1, Form2, Form3})
        form->show();
    // The queued file answer names the log once CheckBox1 turns logging on; the file then appears
    // as turb2.csv.
    dialogs->fileAnswers.push_back(dir.filePath("turb2"));
    Main()->CheckBox1->setChecked(true);
    OpenNode("Measuring");
    ClickAsUser(turb->SpeedButton35);
    // SpeedButton35 toggles live reading. At least two answers are awaited, within 4 s, before the
    // second click stops it.
    ASSERT_TRUE(WaitUntil([&] { return live >= 2; }, 4000));
    ClickAsUser(turb->SpeedButton35);
    // Waits until the answers to input-register reads (function 4) catch up with the live counter,
    // so no block still in flight changes the fields or the log after the checks.
    ASSERT_TRUE(WaitForAnswersTo([](const sim::Request &r) { return r.function == 4; }, [&] { return live; }));
    EXPECT_EQ(turb->Edit251->text(), "12.346");
    EXPECT_EQ(turb->Edit252->text(), "7.000");
    EXPECT_EQ(turb->Edit262->text(), "21.500");
    EXPECT_FLOAT_EQ(Main()->LiveValues[4], 21.5f);
    EXPECT_EQ(Form3->PointCount(), live);
    QFile log(dir.filePath("turb2.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // The pieces are the header, one line per live answer, and the empty piece after the final
    // '\n'. For live = 2 that is 2 + 2 = 4 pieces.
    ASSERT_EQ(lines.size(), live + 2);
    EXPECT_EQ(lines[0], "DateTime;Turbidity FNU;TSS mg/l\r");
    // Lines end in CRLF, so splitting on '\n' leaves a trailing '\r'; every value, the last
    // included, is followed by ';'.
    EXPECT_TRUE(lines[1].endsWith(";12.346;7.000;\r")) << lines[1].toStdString();
}

TEST_F(Turbidity2Test, FittedCoefficientsAreWrittenWithSixteenAndReadBack)
{
    Connect();
    auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
    OpenNode("Calibration");
    ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
    EXPECT_FALSE(fitting->Panel50->isHidden());
    while (fitting->ValueListEditor1->rowCount() < 2)
        QTest::keyClick(fitting->ValueListEditor1, Qt::Key_Return);
    // With points (0, 1) and (1, 3) the first-order fit is y = 1 + 2x. The coefficient written to
    // register 22 and later shown in Edit247 is therefore 2.0.
    fitting->ValueListEditor1->item(0, 0)->setText("0");
    fitting->ValueListEditor1->item(0, 1)->setText("1");
    fitting->ValueListEditor1->item(1, 0)->setText("1");
    fitting->ValueListEditor1->item(1, 1)->setText("3");
    ClickAsUser(fitting->OrderButtons[0]);
    ASSERT_TRUE(fitting->FitValid());
    ClearRequests();
    ClickAsUser(fitting->Button15);
    // The longer 9 s limit covers six block writes plus the re-read after them.
    ASSERT_TRUE(WaitForRead(1, 9000));
    std::vector<int> registers;
    for (const sim::Request &r : Writes()) {
        EXPECT_EQ(r.function, 16);
        registers.push_back(r.address);
    }
    // Each coefficient is a float over two registers, so the six land at 20, 22 … 30, each sent
    // with function 16, the standard multiple-register write.
    EXPECT_EQ(registers, (std::vector<int>{20, 22, 24, 26, 28, 30}));
    EXPECT_FLOAT_EQ(device->holdingFloat(22), 2.0f);
    EXPECT_EQ(Reads(), kTurbidityReads);
    EXPECT_EQ(Turb2()->Edit247->text(), "2.000000E+00");
}

TEST_F(Turbidity2Test, ProductionWritesAndTheirReread)
{
    Connect();
    TTurbidity2Pages *turb = Turb2();
    OpenNode("Production");
    struct Case {
        QLineEdit *edit;
        QPushButton *button;
        const char *text;
        uint16_t reg;      // 0: nothing sent
        uint16_t value;
        bool message;
    };
    // Each accepted value is followed by one that is one higher, which is dropped without a
    // message or any request. An empty field is refused with a message.
    const Case cases[] = {
        {turb->Edit270, turb->Button336, "150", 210, 150, false},
        {turb->Edit270, turb->Button336, "151", 0, 0, false},
        {turb->Edit270, turb->Button336, "", 0, 0, true},   // never 0 mA for an empty field
        {turb->Edit273, turb->Button337, "160", 214, 160, false},
        {turb->Edit273, turb->Button337, "161", 0, 0, false},
        {turb->Edit266, turb->Button333, "", 0, 0, true},   // never 0.0 for an empty factor
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + " \"" + c.text + "\"");
        Type(c.edit, c.text);
        const size_t messages = dialogs->messages().size();
        ClearRequests();
        ClickAsUser(c.button);
        // A case that sends waits for its re-read. Where nothing must be sent, 400 ms give a stray
        // request time to show.
        if (c.reg)
            ASSERT_TRUE(WaitForRead(1));
        else
            Pump(400);
        EXPECT_EQ(dialogs->messages().size(), messages + (c.message ? 1 : 0));
        const std::vector<sim::Request> writes = Writes();
        if (!c.reg) {
            // An empty device->requests() rules out a read as well as a write.
            EXPECT_TRUE(device->requests().empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].function, 0x60);
        EXPECT_EQ(writes[0].address, c.reg);
        EXPECT_EQ(writes[0].countOrValue, c.value);
        EXPECT_EQ(Reads(), kTurbidityReads);
    }
}

TEST_F(Turbidity2Test, HiddenWritesUseTheMakersFunctionAndOfferedItemsOnly)
{
    Connect();
    TTurbidity2Pages *turb = Turb2();
    struct Case {
        const char *name;
        QPushButton *button;
        // set puts the control into the wanted state; write calls the click handler directly and
        // returns its result.
        std::function<void()> set;
        std::function<bool()> write;
        uint16_t reg;     // 0: nothing sent
        uint16_t value;
    };
    const Case cases[] = {
        {"gain", turb->Button325, [&] { turb->ComboBox19->setCurrentIndex(3); },
         [&] { return turb->Button325Click(); }, 209, 3},
        {"LED type", turb->Button323, [&] { turb->ComboBox20->setCurrentIndex(0); },
         [&] { return turb->Button323Click(); }, 241, 0},
        {"no LED type", turb->Button323, [&] { turb->ComboBox20->setCurrentIndex(-1); },
         [&] { return turb->Button323Click(); }, 0, 0},
        {"chirp", turb->Button313, [&] { turb->RadioButton64->setChecked(true); },
         [&] { return turb->Button313Click(); }, 240, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden, and no "write changes" step runs it: nothing a person does reaches it, so its handler is called.
        ASSERT_TRUE(c.button->isHidden());
        c.set();
        ClearRequests();
        // Every handler reports true, even the one that sends nothing.
        EXPECT_TRUE(c.write());
        Pump(300);   // time for a read-back that must not come
        SentSoFar();
        const std::vector<sim::Request> writes = Writes();
        if (!c.reg) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].function, 0x60);
        EXPECT_EQ(writes[0].address, c.reg);
        EXPECT_EQ(writes[0].countOrValue, c.value);
    }
}

} // namespace

namespace {

// The production page's serial "write" is the shared one: the shown serial
// carries 70000, the device's register does not.
TEST_F(Turbidity2Test, SerialWriteTakesOffTheShownSeventyThousand)
{
    Connect({{208, 1}});
    TTurbidity2Pages *turb = Turb2();
    OpenNode("Production");
    Type(turb->Edit271, "70512");
    device->clearRequests();
    ClickAsUser(turb->Button339);
    // Edit3 shows 70512 again after the write, while register 2 holds 70512 − 70000 = 512.
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "70512"; }));
    EXPECT_EQ(device->holding(2), 512);
}

} // namespace
