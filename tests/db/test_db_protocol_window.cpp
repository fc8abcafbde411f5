// The oil and plus sensors' records: the writer shows the test-protocol
// window on its data sheet before the row goes in.
#include "db/db_pages.h"
#include "gui/protocol_window_fixture.h"

#include "database/core/tables.h"

#include <QCalendarWidget>

namespace {

using DbProtocolWindow = DbPages;

TEST_F(DbProtocolWindow, TheWriterShowsTheDataSheetAndRestoresTheWindowAfterwards)
{
    // The date 5 March 2024 and Edit4's "15" are what the data sheet must show later, as
    // "5.3.2024" in Edit48 and as "15" in Edit20, which overwrites the "1" put there at the start
    // of each round.
    Main()->CCalendar1()->setSelectedDate(QDate(2024, 3, 5));
    Main()->Edit4->setText("15");
    TTestProtokoll *w = TestProtokoll;
    // Both types must show the same sheet. GroupBox6 is the one difference: it is visible for 115
    // only.
    for (int type : {102, 115}) {
        SCOPED_TRACE(type);
        ClearTables();
        const QString table = TableOfDevice(type)->name;
        w->Edit20->setText("1");
        bool shown = false;
        WhenModal(
            w,
            [&] {
                shown = true;
                // An empty table at this point proves the sheet is shown before the row is
                // inserted, not after.
                EXPECT_EQ(RowCount(table), 0);
                EXPECT_EQ(w->PageControl1->currentWidget(), w->TabSheet1);
                EXPECT_FALSE(TabShown(w->PageControl1, w->Spule));
                EXPECT_FALSE(TabShown(w->PageControl1, w->Kestrom));
                EXPECT_FALSE(TabShown(w->PageControl1, w->Marbeck));
                EXPECT_FALSE(w->GroupBox2->isVisible());
                EXPECT_FALSE(w->GroupBox3->isVisible());
                EXPECT_EQ(w->GroupBox6->isVisible(), type == 115);
                EXPECT_EQ(w->Edit46->text(), "1234");
                EXPECT_EQ(w->Edit47->text(), "3.10");
                EXPECT_EQ(w->Edit48->text(), "5.3.2024");
                EXPECT_EQ(w->Edit19->text(), "Tester");
                EXPECT_EQ(BaseColour(w->Edit19), FilledColour());
                EXPECT_EQ(w->Edit20->text(), "15");
            },
            [&] { ClickAsUser(w->Button1); });
        // Serial "1234" and operator "Tester" given here are the values the sheet must show.
        // Button150 then starts the write and, with it, the modal sheet.
        Review(type, 300, "1234", "Tester");
        Click(db->Button150);
        EXPECT_TRUE(shown);
        EXPECT_EQ(RowCount(table), 1);
        EXPECT_TRUE(TabShown(w->PageControl1, w->Spule));
        EXPECT_TRUE(TabShown(w->PageControl1, w->Kestrom));
        EXPECT_TRUE(TabShown(w->PageControl1, w->Marbeck));
        // isHidden, not isVisible: the window is closed by now, so isVisible would be false even
        // for restored boxes, while isHidden checks the box's own flag.
        EXPECT_FALSE(w->GroupBox2->isHidden());
        EXPECT_FALSE(w->GroupBox3->isHidden());
    }
}

} // namespace
