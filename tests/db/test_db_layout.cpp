// The record browser as it opens and with stored rows, and the review page, in
// both languages: whole column titles, dates, captions and names in their grids.
#include "db/db_pages.h"
#include "support/layout_check.h"

#include "database/core/review.h"
#include "database/core/writer.h"
#include "platform/localisation.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QTableView>
#include <QTableWidget>

namespace {

// Adds to the DbPages fixture a way to put a row straight into the database and a way to choose a
// browser table the way a user would.
class DbLayout : public DbPages {
protected:
    // Builds the row with PrepareRecord at firmware 300 with fixed review fields, then inserts it
    // through db1 directly, without the review page's write button. An ASSERT here only leaves the
    // helper, but the failure is still recorded.
    void Store(int type, const QString &serial, const QDateTime &entry, const QString &operatorName)
    {
        const ReviewSnapshot review{serial, operatorName, "2024-03-01", "3.10", "0"};
        const PreparedRecord p = PrepareRecord(type, 300, review, "note", entry, LfRowExtras{});
        ASSERT_EQ(p.error, "");
        QString error;
        ASSERT_TRUE(db->db1().insert(*p.table, p.row, &error)) << error.toStdString();
    }

    // Choosing through the user's path fires the combo box's change handling, which a direct
    // setCurrentIndex might not do.
    void ChooseTable(int item)
    {
        ChooseListItemAsUser(db->ComboBox9, item);
    }
};

// Layout faults from both languages are gathered and reported together at the end, so one run
// lists every clipped text instead of stopping at the first.
TEST_F(DbLayout, BrowserAndReviewShowWholeTextsInBothLanguages)
{
    const QDateTime entry(QDate(2026, 12, 1), QTime(10, 0, 5));
    // A long hyphenated operator name with an umlaut tests whether the review grid shows whole
    // names.
    Store(102, "12345", entry, "Maximiliane Mustermann-Lüdenscheid");
    QStringList faults;
    // Language 1 is checked as English and language 2 as German, following the lang label.
    for (int language : {1, 2}) {
        Localisation::instance().setLanguage(language);
        const QString lang = language == 1 ? "English" : "German";
        ChooseMenuItem(db->Database1, db->Editor1);
        // The first check runs before any table is read, so it covers the empty browser.
        ASSERT_TRUE(WaitUntil([&] { return Current() == db->TabSheet31; }));
        // As it opens (the first time in English), before anything is read.
        for (const QString &f : LayoutFaults(db->TabSheet31))
            faults << lang + " / record browser as it opens: " + f;
        SaveScreenshot(db->TabSheet31, lang + " / record browser as it opens");
        // After table item 1 is chosen and Button145 is pressed, the grid's model must hold
        // exactly the one stored row before the test goes on.
        ChooseTable(1);
        ClickAsUser(db->Button145);
        ASSERT_TRUE(WaitUntil([&] { return db->DataSource1->rowCount() == 1; }));
        const QModelIndex first = db->DataSource1->index(0, 0);
        // Double-clicking the first row's cell fills StringGrid1; the wait ends only when cell
        // (0,1) has text, so the layout check sees the filled grid.
        DoubleClickAsUserAt(db->DBGrid1->viewport(), db->DBGrid1->visualRect(first).center());
        ASSERT_TRUE(WaitUntil([&] { return db->StringGrid1->item(0, 1) && !db->StringGrid1->item(0, 1)->text().isEmpty(); }));
        for (const QString &f : LayoutFaults(db->TabSheet31))
            faults << lang + " / record browser: " + f;
        SaveScreenshot(db->TabSheet31, lang + " / record browser with a stored row");

        // The review page of the same record is checked as well, in the same language.
        Review(102, 300, "12345", "Maximiliane Mustermann-Lüdenscheid");
        ASSERT_EQ(Current(), db->TabSheet32);
        for (const QString &f : LayoutFaults(db->TabSheet32))
            faults << lang + " / review page: " + f;
        SaveScreenshot(db->TabSheet32, lang + " / review page of a stored row");
    }
    // All faults from both languages go into one failure message, one per line.
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
