/*
 * Builds the deviation dialog of the tolerance check and fills it. The constructor lays out two
 * read-only grids of three columns, one per measuring range, with column titles above them, a
 * read-only note below and an OK button that accepts the dialog. CheckTolerance asks
 * ExceedsTolerance about each range. Only when a value lies above the limit does it hand the
 * tables to ShowDeviations, which clears both grids, writes the rows DeviationRows derives,
 * colours the cells above the limit and runs the dialog modally. Marked reads that colour back
 * from a cell.
 */
#include "protocols/Abweichung.h"

#include "app/Forms.h"
#include "app/GridColumnTitles.h"
#include "protocols/FixedGrid.h"
#include "protocols/TestProtokoll.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Sets the object name and, when asked, makes the label's current font bold; returns the same
// label so it can be used inline.
QLabel *Named(QLabel *l, const char *name, bool bold = false)
{
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

} // namespace

TAbweichungen::TAbweichungen(QWidget *parent) : QDialog(parent)
{
    setObjectName("Abweichungen");
    setWindowTitle("Abweichungen");
    resize(702, 441);
    auto *layout = new QGridLayout(this);
    Label7 = Named(new QLabel(QString::fromUtf8("Messbereich 0-3000µS")), "Label7", true);
    Label8 = Named(new QLabel("Messbereich 0-120mS"), "Label8", true);
    // Each grid has kTestPoints rows and the columns reference, measured value and deviation.
    // FixedGrid puts an item in every cell, and ShowDeviations depends on that because it uses
    // item(r, c) without checking it.
    StringGrid1 = FixedGrid("StringGrid1", kTestPoints, 3);
    StringGrid2 = FixedGrid("StringGrid2", kTestPoints, 3);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Builds the title row of one grid: the unit goes into the reference and measured-value
    // titles, while the deviation title is always in percent.
    auto heads = [](QTableWidget *grid, const char *a, const char *b, const char *c, const QString &unit) {
        return new GridColumnTitles(grid, {{0, Named(new QLabel("Referenz [" + unit + "]"), a)},
                                           {1, Named(new QLabel(QString::fromUtf8("Messwert [") + unit + "]"), b)},
                                           {2, Named(new QLabel("Abweichung [%]"), c)}});
    };
    layout->addWidget(Label7, 0, 0);
    layout->addWidget(Label8, 0, 1);
    layout->addWidget(heads(StringGrid1, "Label1", "Label2", "Label5", QString::fromUtf8("µS")), 1, 0);
    layout->addWidget(heads(StringGrid2, "Label3", "Label4", "Label6", "mS"), 1, 1);
    layout->addWidget(StringGrid1, 2, 0);
    layout->addWidget(StringGrid2, 2, 1);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1, 3, 0, 1, 2);
    Button1 = new QPushButton("OK");
    Button1->setObjectName("Button1");
    layout->addWidget(Button1, 4, 0, 1, 2, Qt::AlignCenter);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TAbweichungen::ShowDeviations(const TestValueTables &tables, int count1, int count2, float maxToleranz)
{
    // Text and background are cleared in every cell first, so rows and marks from an earlier,
    // longer listing do not stay behind when this call lists fewer.
    for (QTableWidget *g : {StringGrid1, StringGrid2})
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < 3; ++c) {
                g->item(r, c)->setText(QString());
                g->item(r, c)->setData(Qt::BackgroundRole, QVariant());
            }
    // Range 1 fills the left grid with count1 entries, range 2 the right grid with count2 entries.
    for (int range : {1, 2}) {
        QTableWidget *grid = range == 2 ? StringGrid2 : StringGrid1;
        const int count = range == 2 ? count2 : count1;
        const std::vector<DeviationRow> rows = DeviationRows(tables, range, count, maxToleranz);
        // Row i of the grid takes entry i. Only the deviation cell of a row over the limit gets
        // the required colour, which Marked later looks for.
        for (int i = 0; i < int(rows.size()); ++i) {
            grid->item(i, 0)->setText(rows[size_t(i)].reference);
            grid->item(i, 1)->setText(rows[size_t(i)].measured);
            grid->item(i, 2)->setText(rows[size_t(i)].deviation);
            if (rows[size_t(i)].overLimit)
                grid->item(i, 2)->setBackground(RequiredColour());
        }
    }
    // The note depends only on the limit and is shown one list entry per line.
    Memo1->setPlainText(DeviationNote(maxToleranz).join('\n'));
    // Blocks until the operator closes the dialog.
    exec();
}

// The colour alone is not enough: a cleared cell has a brush of style NoBrush, so it counts as
// unmarked even when its colour compares equal.
bool TAbweichungen::Marked(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *item = grid->item(row, 2);
    return item && item->background().color() == RequiredColour() && item->background().style() != Qt::NoBrush;
}

// False, and nothing is shown, when the dialog does not exist or neither range exceeds the limit;
// range 2 is only asked when range 1 has nothing above it.
bool CheckTolerance(const TestValueTables &tables, int count1, int count2, float maxToleranz)
{
    if (!Abweichungen
        || !(ExceedsTolerance(tables, 1, count1, maxToleranz) || ExceedsTolerance(tables, 2, count2, maxToleranz)))
        return false;
    Abweichungen->ShowDeviations(tables, count1, count2, maxToleranz);
    return true;
}
