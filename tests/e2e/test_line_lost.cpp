// Writes pressed while the line is gone under the program (the simulator ended,
// as an adapter pulled) or the port is closed: none counts as done.
#include "support/app_fixture.h"
#include "support/main_input.h"
#include "support/qstring_print.h"

#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// Address given to the simulated device in every run; the two ID cases must leave it unchanged,
// since their new address never reached the device.
constexpr uint8_t kSlave = 5;
// Each failed press must raise exactly this one message, checked against the whole message list.
const QString kPortNotOpen = "COM Port not open !!!";

enum class Cut { LineGone, PortClosed };

class LineLostTest : public AppFixture {
protected:
    // Stops both timers before the base teardown; this also runs between cases, because the loop
    // below calls TearDown and SetUp itself.
    void TearDown() override
    {
        Main()->ReadTimer->stop();
        Main()->KonfigTimer->stop();
        AppFixture::TearDown();
    }

    // The device of `name` at address 5, identified, its configuration read.
    void Connect(const char *name)
    {
        profile = sim::profileByName(name);
        profile.slaveId = kSlave;
        ResetProductionRecords();
        ConnectSimulator(profile);
        // The address is set both where the program keeps it and in the command block, so later
        // requests go to 5.
        CurrentSlaveId = kSlave;
        CommandBlock.SlaveId = kSlave;
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        Identify();
        // Identification has finished once the program's device type matches the profile.
        ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == profile.deviceType; }));
        const DeviceTypeRow *row = Main()->DeviceTable.find(profile.deviceType);
        ASSERT_NE(row, nullptr);
        // Tag 0 on the type's options is taken as the configuration read having ended.
        ASSERT_TRUE(WaitUntil([&] { return Tag(row->options) == 0; }));
    }

    void CutLine(Cut how)
    {
        // Earlier dialogs are dropped so the checks below see only what the cut raised.
        dialogs->asked.clear();
        if (how == Cut::LineGone) {
            // The simulator ends with no request under way, so the program must notice the loss
            // without sending anything.
            device->stop();
            // Heard without a send: the port closes and says so.
            ASSERT_TRUE(WaitUntil([&] { return !Main()->ApdComPort1->isOpen() && !dialogs->messages().isEmpty(); }));
            EXPECT_EQ(dialogs->messages(), QStringList{kPortNotOpen});
        } else {
            // "Change COM Port", the chooser cancelled.
            QWidget *open = Main()->PageControl1->currentWidget();
            // Closing by the user's own choice must not raise the message that a lost line does.
            PressOnItsPage(Main(), Main()->Button3);
            // Returns to the page that was open before the port button was pressed.
            Main()->ShowPage(open);
            ASSERT_FALSE(Main()->ApdComPort1->isOpen());
            EXPECT_TRUE(dialogs->messages().isEmpty());
        }
        // Cleared again so the later check of a single message counts only what the press raised.
        dialogs->asked.clear();
    }

    QPushButton *button(const char *name) const { return Main()->findChild<QPushButton *>(name); }
    QLineEdit *edit(const char *name) const { return Main()->findChild<QLineEdit *>(name); }

    sim::Profile profile;
    // Filled by the status bar connection made in the test, because the final message alone would
    // hide a write text shown and then replaced.
    QStringList shown;   // status texts since the press
    // Taken in the offset case's prepare step and compared after the press.
    QString offsetBefore;
};

TEST_F(LineLostTest, AWriteThatDidNotGoOutIsNotTakenAsWritten)
{
    // prepare runs before the line is cut and press after it; writeTexts must appear in none of
    // the status texts shown.
    struct Case {
        const char *name;
        const char *profile;
        std::function<void()> prepare;   // before the line is cut
        std::function<void()> press;
        QStringList writeTexts;          // what the write says once it went out
        std::vector<std::pair<const char *, QString>> keptMarks;   // edit and its typed text
    };
    // Types as a user and asserts the mark (tag 1), so a change is pending before the line is cut.
    auto typeMarked = [&](const char *name, const QString &text) {
        QLineEdit *e = edit(name);
        ASSERT_NE(e, nullptr);
        Main()->ShowPage(PageOf(Main(), e));
        TypeAsUser(e, text);
        ASSERT_EQ(Tag(e), 1);
    };
    // Seven cases under two cuts give fourteen runs; the "108 write" case has no write texts, so
    // only the shared checks apply to it.
    const Case cases[] = {
        {"113 write A0", "relais", {}, [&] { PressOnItsPage(Main(), button("Button221")); }, {T("IDS_6")}, {}},
        {"102 write new date", "qjoil", {}, [&] { PressOnItsPage(Main(), button("Button112")); },
         {"Write production date"}, {}},
        {"102 temporary offset +", "qjoil",
         [&] {
             auto *step = Main()->findChild<QAbstractButton *>("RadioButton32");
             Main()->ShowPage(PageOf(Main(), step));
             // The step radio must be chosen before the offset button is pressed.
             CheckAsUser(step);
             ASSERT_TRUE(step->isChecked());
             offsetBefore = edit("Edit101")->text();
         },
         [&] {
             PressOnItsPage(Main(), button("Button118"));
             // The field keeps what the device has, and reading stays off.
             EXPECT_EQ(edit("Edit101")->text(), offsetBefore);
             // The press must not turn reading back on while the port is closed.
             EXPECT_FALSE(Main()->ReadTimer->isActive());
         },
         {T("IDS_62")}, {}},
        {"108 write", "mbcan", {}, [&] { PressOnItsPage(Main(), button("Button78")); }, {}, {}},
        {"102 write changes with two marks", "qjoil",
         [&] {
             typeMarked("Edit20", "1.25");
             typeMarked("Edit21", "-2.5");
         },
         [&] {
             PressOnItsPage(Main(), button("Button93"));
             // The checks run only after the configuration run has stopped.
             ASSERT_TRUE(WaitUntil([&] { return !Main()->KonfigTimer->isActive(); }));
         },
         {T("IDS_95"), T("IDS_116")}, {{"Edit20", "1.25"}, {"Edit21", "-2.5"}}},
        {"Change ID to 7", "qjoil", [&] { dialogs->inputAnswers = {QString("7")}; },
         [&] { PressOnItsPage(Main(), Main()->Button2); }, {"Modbus ID changed to 7"}, {}},
        {"Reset ID to 1", "qjoil", {}, [&] { PressOnItsPage(Main(), Main()->Button4); }, {"Modbus ID changed to 1"},
         {}},
    };
    // The first run uses the fixture's own SetUp; every later run gets a fresh program and
    // simulator.
    bool first = true;
    for (const Cut cut : {Cut::LineGone, Cut::PortClosed}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cut == Cut::LineGone ? ", line gone" : ", port closed"));
            if (!first) {
                TearDown();
                SetUp();
            }
            first = false;
            Connect(c.profile);
            if (c.prepare)
                c.prepare();
            CutLine(cut);

            // Taken before the press so the ID combo can be shown to be unchanged.
            const QString shownId = Main()->ComboBox1->currentText();
            shown.clear();
            // Records every status text during the press; it is disconnected before reconnecting
            // so later texts do not enter shown.
            const QMetaObject::Connection watch = QObject::connect(
                Main()->statusBar(), &QStatusBar::messageChanged, Main(), [this](const QString &t) { shown << t; });
            c.press();
            EXPECT_EQ(dialogs->messages(), QStringList{kPortNotOpen});
            EXPECT_EQ(Main()->statusBar()->currentMessage(), T("IDS_NOT_SENT"));
            for (const QString &text : c.writeTexts)
                EXPECT_FALSE(shown.contains(text)) << text.toStdString();
            for (const auto &[name, typed] : c.keptMarks) {
                SCOPED_TRACE(name);
                EXPECT_EQ(Tag(edit(name)), 1);
                EXPECT_TRUE(ShowsMark(edit(name)));
                EXPECT_EQ(edit(name)->text(), typed);
            }
            // 99 is the value that ModuleFixture::RunEnded takes for an ended configuration run.
            EXPECT_EQ(Tag(Main()->KonfigTimer), 99);
            EXPECT_EQ(CurrentSlaveId, kSlave);
            EXPECT_EQ(Main()->ComboBox1->currentText(), shownId);
            QObject::disconnect(watch);

            // A new port choice: the next request goes to the device where it still is.
            const sim::Profile again = profile;
            // A new simulator with the same profile, still at address 5.
            ConnectSimulator(again);
            const DeviceTypeRow *row = Main()->DeviceTable.find(profile.deviceType);
            // Types with a live request are read by pressing SpeedButton2 twice, to start and then
            // stop; the others are identified. Either way, one request reaches the device.
            if (row->live.requestCode != 0) {
                PressOnItsPage(Main(), Main()->SpeedButton2);
                ASSERT_TRUE(WaitForRequests(1));
                PressOnItsPage(Main(), Main()->SpeedButton2);
            } else {
                Identify();
                ASSERT_TRUE(WaitForRequests(1));
            }
            EXPECT_EQ(device->requests().front().slave, kSlave);
            // The reconnected simulator has received no write, so nothing pressed while the line
            // was lost is sent late.
            EXPECT_TRUE(DeviceWrites().empty());
        }
    }
}

} // namespace
