// The test-protocol window as the conductivity pages open it, with a sensor
// on the simulator: what each opener shows, the reference test, and the
// manual entry that switches the sensor's range.
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"

#include "platform/seriallink.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QPointer>

namespace {

// Each test starts with empty test values. TearDown clears the settings folder, so a test that
// points it at its own ini does not pass that to the next.
class ProtocolOpenersTest : public LfProductionFixture {
protected:
    void SetUp() override
    {
        LfProductionFixture::SetUp();
        ClearTestValues();
        w = TestProtokoll;
    }
    void TearDown() override
    {
        SettingsFilesFolder.clear();
        LfProductionFixture::TearDown();
    }

    // Opens the window by a page button; `inside` runs while it is shown, "Close" ends it.
    bool OpenBy(QPushButton *opener, const std::function<void()> &inside)
    {
        return OpenProtocolWindowBy(w, opener, inside);
    }

    // The arguments are column, then row, the reverse of QTableWidget::item.
    QString Cell(QTableWidget *grid, int column, int row) const
    {
        const QTableWidgetItem *item = grid->item(row, column);
        return item ? item->text() : QString();
    }

    // Types into a cell as the operator does: click it, type, Enter.
    void TypeIntoCell(QTableWidget *grid, int row, int column, const QString &text)
    {
        // The first character, sent to the grid, opens the cell editor. The rest go to whatever
        // then has focus, which is that editor, and Return commits it. The text must not be empty,
        // and its first character must be Latin-1.
        ClickAsUserAt(grid->viewport(), grid->visualItemRect(grid->item(row, column)).center());
        QTest::keyClick(grid, text.at(0).toLatin1());
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }

    TTestProtokoll *w = nullptr;
};

TEST_F(ProtocolOpenersTest, CreateTestProtocolShowsTheTabsOfTheFirmware)
{
    // Each firmware run rewrites the ini and ends with a full TearDown and SetUp. This gives the
    // second run a fresh fixture; the framework's own TearDown cleans up after the last one.
    for (int firmware : {299, 300}) {
        SCOPED_TRACE(firmware);
        QFile ini(dir.filePath("vellix.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // 9.99 differs from any firmware text the opener fills in, so the assertions can tell
        // which of the two sources won.
        ini.write("[VAR]\r\nFirmware=9.99\r\n");
        ini.close();
        SettingsFilesFolder = dir.path();
        Start(firmware, {{208, 0}}, "TabSheet29");
        // The date 2024-03-05 must appear in Edit24 as "5.3.2024": day and month without leading
        // zeros.
        Main()->CCalendar1()->setSelectedDate(QDate(2024, 3, 5));
        const QString firmwareText = Main()->Edit2->text();

        EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
            EXPECT_EQ(w->windowTitle(), "Test-Protokoll");
            EXPECT_TRUE(TabShown(w->PageControl1, w->Spule));
            EXPECT_TRUE(TabShown(w->PageControl1, w->Kestrom));
            EXPECT_FALSE(TabShown(w->PageControl1, w->Marbeck));   // ID 1 at 9600 is no OEM sensor
            // The data-sheet tab appears only from firmware 300 on.
            EXPECT_EQ(TabShown(w->PageControl1, w->TabSheet1), firmware >= 300);
            EXPECT_EQ(w->PageControl1->currentWidget(), w->Kestrom);
            EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->indexOf(w->Spule)), "Test Spule");
            // No test values have been read yet, so both certificate buttons stay disabled while
            // the coil test button is usable.
            EXPECT_FALSE(w->Button5->isEnabled());
            EXPECT_FALSE(w->Button7->isEnabled());
            EXPECT_TRUE(w->Button8->isEnabled());
            EXPECT_EQ(w->Edit24->text(), "5.3.2024");
            EXPECT_EQ(Cell(w->StringGrid1, 0, 0), "Widerstand [Ohm]");
            EXPECT_EQ(Cell(w->StringGrid1, 0, 1), "22K");
            EXPECT_EQ(Cell(w->StringGrid2, 0, 4), "68");
            EXPECT_EQ(Cell(w->StringGrid2, 1, 0), "Messwert [mS]");
            EXPECT_EQ(w->Edit29->text(), "583 7146-R-xxx-1");
            // The first showing reads the settings file again: its firmware text wins.
            EXPECT_EQ(w->Edit23->text(), "9.99");
            EXPECT_EQ(w->Edit2->text(), "9.99");
            if (firmware >= 300) {
                EXPECT_EQ(w->Edit44->text(), "583 7146-T--1");
            }
        }));

        if (firmware >= 300) {
            // The data sheet hides the coil test; the next certificate opener shows it again.
            Main()->ShowPage(Wizard()->TabSheet46);
            Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
            // Enabled by hand, so the data-sheet opener can be clicked without running a wet test
            // first.
            Wizard()->Button265->setEnabled(true);   // as a passed wet test leaves it
            EXPECT_TRUE(OpenBy(Wizard()->Button265, [&] {
                EXPECT_FALSE(TabShown(w->PageControl1, w->Spule));
                EXPECT_FALSE(TabShown(w->PageControl1, w->Kestrom));
                EXPECT_FALSE(TabShown(w->PageControl1, w->Marbeck));
                EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
                EXPECT_TRUE(w->RadioButton7->isChecked());
                EXPECT_TRUE(w->RadioButton5->isChecked());
                EXPECT_FALSE(w->RadioButton6->isEnabled());
                EXPECT_FALSE(w->RadioButton15->isEnabled());
                // The data-sheet opener leaves 0 as the range choice held by the sensor, with the
                // matching radio buttons checked and the other choices disabled.
                EXPECT_EQ(Tag(w->GroupBox2), 0);
                EXPECT_EQ(w->Edit46->text(), Main()->Edit3->text());
                EXPECT_EQ(w->Edit48->text(), Main()->Edit6->text());
            }));
            Main()->ShowPage(Lf()->TabSheet29);
            // Opening from the certificate page again must undo what the data-sheet opener hid.
            EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
                EXPECT_TRUE(TabShown(w->PageControl1, w->Spule));
                EXPECT_TRUE(TabShown(w->PageControl1, w->Kestrom));
                EXPECT_EQ(w->PageControl1->currentWidget(), w->Kestrom);
                // Later showings keep the opener's firmware text.
                EXPECT_EQ(w->Edit23->text(), firmwareText);
            }));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ProtocolOpenersTest, ReferenceTestLastsOneShowing)
{
    // Started on another page with no register values set. The reference test shows the window
    // without making it modal, so its appearance is awaited instead of going through OpenBy.
    Start(310, {}, "TabSheet4");
    ClickAsUser(Lf()->Button250);
    ASSERT_TRUE(WaitUntil([&] { return w->isVisible(); }, 1000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the reference test is not modal";
    EXPECT_EQ(w->windowTitle(), "Reference Test");
    EXPECT_TRUE(TabShown(w->PageControl1, w->Spule));
    EXPECT_FALSE(TabShown(w->PageControl1, w->Kestrom));
    EXPECT_FALSE(TabShown(w->PageControl1, w->Marbeck));
    EXPECT_FALSE(TabShown(w->PageControl1, w->TabSheet1));
    EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->indexOf(w->Spule)), "Test");
    EXPECT_EQ(w->Label167->text(), "Conductivity uncompensated");
    EXPECT_TRUE(w->Label191->text().isEmpty());
    EXPECT_EQ(w->Button8->text(), "start test...");
    EXPECT_EQ(Cell(w->StringGrid1, 0, 0), "Reference");
    EXPECT_EQ(Cell(w->StringGrid1, 0, 1), "Value 1");
    EXPECT_EQ(Cell(w->StringGrid2, 0, 4), "Value 8");
    EXPECT_EQ(Cell(w->StringGrid1, 1, 0), QString::fromUtf8("Measure value [µS]"));
    // The opener's tag is back to 0 while the window is shown.
    EXPECT_EQ(Tag(Lf()->Button250), 0);
    ClickAsUser(w->Button1);
    EXPECT_FALSE(w->isVisible());

    // The reference-test captions, labels and button text must all be replaced by the protocol
    // ones at the next protocol showing.
    Main()->ShowPage(Lf()->TabSheet29);
    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        EXPECT_EQ(w->windowTitle(), "Test-Protokoll");
        EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->indexOf(w->Spule)), "Test Spule");
        EXPECT_EQ(Cell(w->StringGrid1, 0, 0), "Widerstand [Ohm]");
        EXPECT_EQ(Cell(w->StringGrid1, 0, 1), "22K");
        EXPECT_EQ(w->Button8->text(), "Test starten...");
        EXPECT_TRUE(TabShown(w->PageControl1, w->Kestrom));
    }));
}

// An immersion sensor delivered in the mS range: the dialog opens on range 2
// after writing it (twice, as selecting the radio runs its click again), and
// closing writes the delivery code back. Closing the window meanwhile is refused.
TEST_F(ProtocolOpenersTest, ManualEntrySwitchesTheSensorAndTakesTheTypedRows)
{
    Start(300, {{208, 1}}, "TabSheet29");
    // Register 208 was set to 1, so the record reports range mounting type 1. The range switch and
    // the delivery code both follow from this.
    ASSERT_EQ(LfRecord.RangeMountingType, 1);
    MaxToleranz = 3.0f;
    const QString refusal = QString::fromUtf8("Bitte warten, der Messbereich wird umgeschaltet!");

    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        ClickAsUser(w->RadioButton9);
        ASSERT_TRUE(w->Button10->isVisible());
        device->clearRequests();
        dialogs->asked.clear();

        // While the range is switched: "Close", Esc and the window manager's close are refused.
        bool refusedDuringRun = false;
        // The timer is created on the heap and released with deleteLater, because it stops and
        // ends itself from inside its own slot. Every 20 ms it checks for a running switch with
        // the window modal. It then makes three close attempts, each of which should produce one
        // refusal message.
        auto *poll = new QTimer;
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (!w->RunActive() || QApplication::activeModalWidget() != w)
                return;
            poll->stop();
            poll->deleteLater();
            EXPECT_FALSE(w->Button5->isEnabled());
            EXPECT_FALSE(w->Button8->isEnabled());
            EXPECT_FALSE(w->Button10->isEnabled());
            ClickAsUser(w->Button1);
            QTest::keyClick(w, Qt::Key_Escape);
            w->close();
            refusedDuringRun = w->isVisible();
        });
        poll->start();

        bool entered = false;
        // Both the poll and this watcher are armed before Button10 is clicked. The click returns
        // only after the range switch and the entry dialog have finished. Button8 inside closes
        // the dialog, so no extra closing step is needed.
        WhenModal(
            ManEingabe,
            [&] {
                entered = true;
                // Two writes of 1 to register 208 before the dialog: selecting the radio button
                // runs its click handler a second time.
                EXPECT_EQ(SingleWrites(208), (std::vector<int>{1, 1}));
                EXPECT_TRUE(ManEingabe->RadioButton2->isChecked());
                EXPECT_TRUE(ManEingabe->StringGrid2->isEnabled());
                EXPECT_FALSE(ManEingabe->StringGrid1->isEnabled());
                // A comma decimal must be accepted: "10,5" is stored as 10.5.
                TypeIntoCell(ManEingabe->StringGrid2, 0, 0, "10,5");   // measured value
                TypeIntoCell(ManEingabe->StringGrid2, 0, 1, "10");     // reference
                TypeIntoCell(ManEingabe->StringGrid2, 2, 0, "60.1");
                TypeIntoCell(ManEingabe->StringGrid2, 2, 1, "60");
                // A row with a measured value but no reference is skipped, so the fourth measured
                // value stays 0.
                TypeIntoCell(ManEingabe->StringGrid2, 3, 0, "7");      // no reference: skipped
                ClickAsUser(ManEingabe->Button8);
            },
            [] {});
        ClickAsUser(w->Button10);

        EXPECT_TRUE(refusedDuringRun);
        EXPECT_EQ(dialogs->messages(), (QStringList{refusal, refusal, refusal}));
        EXPECT_TRUE(entered);
        // The third write of 1 happens when the dialog closes.
        EXPECT_EQ(SingleWrites(208), (std::vector<int>{1, 1, 1})) << "the close writes the delivery code back";
        EXPECT_FALSE(Main()->ReadTimer->isActive());
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues2[0], 10.5f);
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues2[0], 10.0f);
        EXPECT_NEAR(TestValues.TestDeviationValues2[0], 0.41667f, 1e-4);
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues2[2], 60.1f);
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues2[3], 0.0f);
        // Only the range-2 grid was typed into, so the range-1 values stay at 0.
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[0], 0.0f);
        EXPECT_TRUE(w->Button5->isEnabled());
        EXPECT_TRUE(w->Button8->isEnabled());
        EXPECT_FALSE(w->RunActive());
    }));
    EXPECT_FALSE(w->isVisible());
}

// A typed value that is no number stops the taking: no certificate button.
TEST_F(ProtocolOpenersTest, ManualEntryRefusesATextThatIsNoNumber)
{
    // With register 208 at 2, the sensor is already in the needed state, so no write happens
    // before the dialog.
    Start(300, {{208, 2}}, "TabSheet29");   // flow-through: nothing written before the dialog
    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        ClickAsUser(w->RadioButton9);
        device->clearRequests();
        dialogs->asked.clear();
        WhenModal(
            ManEingabe,
            [&] {
                EXPECT_TRUE(SingleWrites(208).empty());
                ManEingabe->StringGrid1->setEnabled(true);   // as an earlier range-1 entry left it
                TypeIntoCell(ManEingabe->StringGrid1, 0, 0, "1400");
                TypeIntoCell(ManEingabe->StringGrid1, 0, 1, "1413");
                // Rows are taken in order until the first one that is not a number. Row 0 is still
                // stored, as the assertions below show, but this row stops the taking.
                TypeIntoCell(ManEingabe->StringGrid1, 1, 0, "1.2.3");
                TypeIntoCell(ManEingabe->StringGrid1, 1, 1, "5");
                ClickAsUser(ManEingabe->Button8);
            },
            [] {});
        ClickAsUser(w->Button10);
        ASSERT_EQ(dialogs->messages().size(), 1);
        EXPECT_TRUE(dialogs->messages()[0].contains("1.2.3"));
        // Even after the refusal, the delivery configuration 2 is written back to the sensor once.
        EXPECT_EQ(SingleWrites(208), std::vector<int>{2}) << "the delivery configuration goes back";
        EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues[0], 1400.0f);
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[0], 1413.0f);
        // A refused entry leaves the certificate button disabled.
        EXPECT_FALSE(w->Button5->isEnabled());
    }));
}

// Without an open port nothing is sent, and the operator hears it once.
TEST_F(ProtocolOpenersTest, ManualEntryWithTheClosedPortSendsNothing)
{
    Start(300, {{208, 1}}, "TabSheet29");
    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        ClickAsUser(w->RadioButton9);
        // The port is closed after the radio choice and before the run. The entry dialog still
        // opens, and its values are still taken.
        Main()->ApdComPort1->close();
        device->clearRequests();
        dialogs->asked.clear();
        bool entered = false;
        WhenModal(
            ManEingabe,
            [&] {
                entered = true;
                EXPECT_TRUE(ManEingabe->RadioButton2->isChecked());
                EXPECT_TRUE(ManEingabe->StringGrid2->isEnabled());
                TypeIntoCell(ManEingabe->StringGrid2, 0, 0, "10");
                TypeIntoCell(ManEingabe->StringGrid2, 0, 1, "10");
                ClickAsUser(ManEingabe->Button8);
            },
            [] {});
        ClickAsUser(w->Button10);
        EXPECT_TRUE(entered);
        // The closed port is reported once for the whole run, and no request reaches the
        // simulator.
        EXPECT_EQ(dialogs->messages(), QStringList{"COM Port not open !!!"});
        EXPECT_TRUE(device->requests().empty());
        EXPECT_FLOAT_EQ(TestValues.TestReferenceValues2[0], 10.0f);
        EXPECT_TRUE(w->Button5->isEnabled());
    }));
}

} // namespace
