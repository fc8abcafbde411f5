// The record browser "Datenbank": lists the stored rows of one table by
// serial number and entry time and shows a listed row. It only reads.
#include "database/Datenbank.h"

#include "database/PageParts.h"
#include "database/core/browser.h"
#include "database/core/formats.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QScrollBar>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>

namespace {

// The list as the operator reads it: serial numbers without group
// separators, entry times in the locale's form to the second, and the two
// column titles even while nothing is listed.
class ListView : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Two columns at the top level whatever the source holds, and none under any index, since the
    // list is flat; this keeps both titles in view before the first "read".
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }

    // Only the shown text is reformatted; every other role and any invalid index passes the
    // source's value through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant v = QIdentityProxyModel::data(index, role);
        if (role != Qt::DisplayRole || !index.isValid())
            return v;
        // The serial number becomes a plain integer string, so a stored 123456 shows as "123456"
        // with no group separator; any other column is taken as the entry time.
        if (index.column() == 0)
            return QString::number(v.toLongLong());
        return LocaleDateTimeText(v.toDateTime());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the two horizontal display titles are replaced; the vertical header and other roles
        // come from the source model.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
            return section == 0 ? "Serial No" : "Timestamp";
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// A double click anywhere on the list shows its current row.
class DoubleClicks : public QObject {
public:
    // The filter is a child of `parent`, so it is deleted with the list it watches.
    DoubleClicks(QObject *parent, std::function<void()> handler) : QObject(parent), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The double click is consumed here, so the view's own double-click handling never runs;
        // the press before it has already reached the view and made its row current.
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_handler();
            return true;
        }
        // Every other event goes on to the view as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

// The list as wide as its columns, each as wide as its title and texts: the
// value grids beside it scroll instead.
void FitToColumns(QTableView *list)
{
    // Columns are sized to their titles and texts; the minimum width adds both frame edges and the
    // scroll bar's hint, so the columns stay whole even when the bar appears.
    list->resizeColumnsToContents();
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < list->model()->columnCount(); ++column)
        width += list->columnWidth(column);
    // A minimum width, so the layout cannot squeeze the list; the value grids beside it give way
    // instead.
    list->setMinimumWidth(width);
}

// One caption per layout row in column 0, starting at row `from`; the grid must already have rows
// for them.
void SetCaptions(QTableWidget *grid, int from, const std::vector<BrowserRow> &rows)
{
    for (std::size_t k = 0; k < rows.size(); ++k)
        SetCell(grid, from + int(k), 0, rows[k].caption);
}

// Values go into column 1 in the same order the captions were set from the same layout.
void SetValues(QTableWidget *grid, int from, const QStringList &values)
{
    for (int k = 0; k < values.size(); ++k)
        SetCell(grid, from + k, 1, values[k]);
}

} // namespace

// Builds the page and appends it to the host's tab widget, so `m_host.pages` must be set first;
// the models are owned by this object, and the widgets by the page through its layouts.
void TDatenbank::buildBrowserPage()
{
    TabSheet31 = named(new QWidget, "TabSheet31");
    auto *grid = new QGridLayout(TabSheet31);
    Button144 = named(new QPushButton("Connect..."), "Button144");
    Button144->hide();
    Label181 = named(new QLabel("Sensor/Module selection"), "Label181");
    ComboBox9 = named(new QComboBox, "ComboBox9");
    ComboBox9->addItems(BrowserTableNames());
    // No table is chosen when the page opens.
    ComboBox9->setCurrentIndex(-1);

    GroupBox1 = named(new QGroupBox(" Serial Number Filter "), "GroupBox1");
    RadioButton37 = named(new QRadioButton("all"), "RadioButton37");
    RadioButton38 = named(new QRadioButton, "RadioButton38");
    Edit117 = named(new QLineEdit, "Edit117");
    // "all" is checked and the number field disabled together; the two radio handlers keep this
    // pairing.
    RadioButton37->setChecked(true);
    Edit117->setEnabled(false);
    Edit117->setMaxLength(6);
    // Digits only, typed or pasted: the text goes into the list's statement.
    Edit117->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), Edit117));
    auto *filter = new QGridLayout(GroupBox1);
    filter->addWidget(RadioButton37, 0, 0, 1, 2);
    filter->addWidget(RadioButton38, 1, 0);
    filter->addWidget(Edit117, 1, 1);
    Button145 = named(new QPushButton("read"), "Button145");

    // Zero rows and two columns; it is owned by this object, not by the view.
    mySQLQuery1 = named(new QStandardItemModel(0, 2, this), "mySQLQuery1");
    // An identity proxy keeps row numbers, so DBGrid1DblClick can read the unformatted values from
    // `mySQLQuery1` at the view's current row.
    DataSource1 = named(new ListView(this), "DataSource1");
    DataSource1->setSourceModel(mySQLQuery1);
    DBGrid1 = named(new QTableView, "DBGrid1");
    DBGrid1->setModel(DataSource1);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setDefaultSectionSize(150);
    // Mouse events reach the viewport, not the view, so the filter is installed there.
    DBGrid1->viewport()->installEventFilter(new DoubleClicks(DBGrid1, [this] { DBGrid1DblClick(); }));
    // Whole column titles before anything is listed.
    FitToColumns(DBGrid1);

    // These row counts are placeholders that "read" replaces with the chosen layout's counts.
    StringGrid1 = ValueGrid("StringGrid1", 16);
    StringGrid2 = ValueGrid("StringGrid2", 10);
    Label182 = named(new QLabel("Note"), "Label182");
    Memo2 = named(new QPlainTextEdit, "Memo2");
    Memo2->setReadOnly(true);

    auto *choice = new QVBoxLayout;
    choice->addWidget(Label181);
    choice->addWidget(ComboBox9);
    choice->addWidget(GroupBox1);
    choice->addWidget(Button145);
    choice->addWidget(Button144);
    choice->addStretch();
    grid->addLayout(choice, 0, 0, 3, 1);
    grid->addWidget(DBGrid1, 0, 1, 3, 1);
    grid->addWidget(StringGrid1, 0, 2);
    grid->addWidget(StringGrid2, 0, 3);
    grid->addWidget(Label182, 1, 2);
    grid->addWidget(Memo2, 2, 2, 1, 2);
    m_host.pages->addTab(TabSheet31, "Datenbank");

    connect(Button144, &QPushButton::clicked, this, [this] { Button144Click(); });
    connect(Button145, &QPushButton::clicked, this, [this] { Button145Click(); });
    connect(RadioButton37, &QRadioButton::clicked, this, [this] { RadioButton37Click(); });
    connect(RadioButton38, &QRadioButton::clicked, this, [this] { RadioButton38Click(); });
}

// The typed number is dropped, so switching to the single-number filter again starts with an empty
// field.
void TDatenbank::RadioButton37Click()
{
    Edit117->setEnabled(false);
    Edit117->clear();
}

void TDatenbank::RadioButton38Click()
{
    Edit117->setEnabled(true);
}

void TDatenbank::Button145Click()
{
    const int item = ComboBox9->currentIndex();
    // The layout depends on both the chosen table and the connected device's firmware; without
    // one, "read" does nothing.
    const std::optional<BrowserLayout> layout = BrowserLayoutOf(item, m_host.firmwareVersion());
    if (!layout)
        return;
    // A filter is passed only while "one serial number" is checked.
    const std::optional<QString> filter =
        RadioButton38->isChecked() ? std::optional<QString>(Edit117->text()) : std::nullopt;
    // The list empties before the statement runs: a failed one leaves nothing listed.
    mySQLQuery1->setRowCount(0);
    QString error;
    // On failure the error is shown, and the value grids and `m_listedItem` keep the previous
    // read's state.
    std::optional<QSqlQuery> rows = m_db.listRows(*layout->table, filter, &error);
    if (!rows) {
        message(error);
        return;
    }
    // The raw values are copied: ListView formats them only for display, and the double click
    // needs them unformatted to find the row again.
    while (rows->next()) {
        auto *serial = new QStandardItem;
        serial->setData(rows->value(0), Qt::DisplayRole);
        auto *entry = new QStandardItem;
        entry->setData(rows->value(1), Qt::DisplayRole);
        mySQLQuery1->appendRow({serial, entry});
    }
    // Whole dates and names in the list.
    FitToColumns(DBGrid1);
    // The first row is made current, so a double click works without a prior click; on an empty
    // result the index is invalid and a double click does nothing.
    DBGrid1->setCurrentIndex(DataSource1->index(0, 0));
    // Recorded only after a successful listing.
    m_listedItem = item;

    for (QTableWidget *grid : {StringGrid1, StringGrid2}) {
        ClearColumn(grid, 0);
        ClearColumn(grid, 1);
        // Resetting column 1 lets it shrink again, because showing a row only ever widens the
        // columns.
        grid->setColumnWidth(1, 128);
    }
    Memo2->clear();
    // Five header rows come first, then the layout's grid1 rows: 11 grid1 captions, for example,
    // give 16 rows.
    StringGrid1->setRowCount(5 + int(layout->grid1.size()));
    StringGrid2->setRowCount(int(layout->grid2.size()));
    for (int row = 0; row < 5; ++row)
        SetCell(StringGrid1, row, 0, BrowserHeaderCaptions()[row]);
    SetCaptions(StringGrid1, 5, layout->grid1);
    SetCaptions(StringGrid2, 0, layout->grid2);
}

// Only values and the note are cleared; the captions in column 0 stay for the next row.
void TDatenbank::clearStoredRow()
{
    ClearColumn(StringGrid1, 1);
    ClearColumn(StringGrid2, 1);
    Memo2->clear();
}

// Uses the table of the last "read", not ComboBox9, together with the firmware the host reports
// now.
void TDatenbank::DBGrid1DblClick()
{
    const int firmware = m_host.firmwareVersion();
    std::optional<BrowserLayout> layout = BrowserLayoutOf(m_listedItem, firmware);
    const QModelIndex current = DBGrid1->currentIndex();
    if (!layout || !current.isValid())
        return;
    // Serial number and entry time together identify the stored row that readRow fetches.
    const qlonglong serial = mySQLQuery1->index(current.row(), 0).data().toLongLong();
    const QDateTime entry = mySQLQuery1->index(current.row(), 1).data().toDateTime();

    QString error;
    std::optional<QSqlQuery> row = m_db.readRow(*layout->table, serial, entry, &error);
    if (!row) {
        message(error);
        return;
    }
    // The old values are cleared only once the statement has succeeded; after a failed one the
    // previous row stays shown.
    clearStoredRow();
    // The row may have been deleted since the list was read; the grids are then left empty.
    if (!row->next()) {
        message(QString("The row of serial number %1 entered %2 is no longer in table %3.")
                    .arg(serial)
                    .arg(LocaleDateTimeText(entry))
                    .arg(layout->table->name));
        return;
    }
    const QSqlRecord stored = row->record();

    // Item 0's columns mean different things depending on the row's own firmware text, so its
    // captions are chosen per row.
    if (m_listedItem == 0) {
        // The row's own firmware tells which meaning its columns have.
        const QString firmwareText = stored.value("Firmware").toString();
        const std::optional<bool> newer = VellixRowIsNewer(firmwareText);
        if (!newer) {
            // A copy of the layout with no grid rows asks StoredRowTextsOf for the five header
            // values alone.
            BrowserLayout header = *layout;
            header.grid1.clear();
            header.grid2.clear();
            SetValues(StringGrid1, 0, StoredRowTextsOf(header, stored, firmware).header);
            message(QString("The firmware text \"%1\" of this row does not begin with a digit: "
                            "its values cannot be told apart and are not shown.")
                        .arg(firmwareText));
            return;
        }
        // The layout is fetched again with the row's decision; StringGrid2 is enabled only for
        // newer rows and resized to fit their captions.
        layout = BrowserLayoutOf(0, firmware, *newer);
        StringGrid2->setEnabled(*newer);
        StringGrid2->setRowCount(int(layout->grid2.size()));
        SetCaptions(StringGrid1, 5, layout->grid1);
        SetCaptions(StringGrid2, 0, layout->grid2);
    }

    // Header values start at row 0 of StringGrid1, grid1 values at row 5, and grid2 values at row
    // 0 of StringGrid2.
    const StoredRowTexts texts = StoredRowTextsOf(*layout, stored, firmware);
    SetValues(StringGrid1, 0, texts.header);
    SetValues(StringGrid1, 5, texts.grid1);
    SetValues(StringGrid2, 0, texts.grid2);
    // Whole dates and names; the grid scrolls where the page is too narrow.
    for (QTableWidget *grid : {StringGrid1, StringGrid2})
        for (int column = 0; column < 2; ++column) {
            const int before = grid->columnWidth(column);
            grid->resizeColumnToContents(column);
            // Widths only grow: a short value shown after a long one keeps the wider column until
            // the next "read" resets column 1.
            grid->setColumnWidth(column, std::max(before, grid->columnWidth(column)));
        }
    // The values up to the missing column are already shown; the note is left empty.
    if (!texts.missingColumn.isEmpty()) {
        message(QString("Table %1 has no column %2: the row is shown only up to there.")
                    .arg(layout->table->name, texts.missingColumn));
        return;
    }
    Memo2->setPlainText(texts.note);
}
