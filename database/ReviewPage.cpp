// The production review page "Fert_DB": the connected device's record as it
// will be written. Its grids are also what the writer reads back.
#include "database/Datenbank.h"

#include "database/PageParts.h"
#include "database/core/review.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The memo's character cap.
const int NoteLimit = 100;

} // namespace

void TDatenbank::buildReviewPage()
{
    TabSheet32 = named(new QWidget, "TabSheet32");
    auto *grid = new QGridLayout(TabSheet32);
    Label188 = named(new QLabel("Modul- / Sensor-Data  review"), "Label188");
    QFont bold = Label188->font();
    bold.setBold(true);
    Label188->setFont(bold);
    // Placeholder row counts until TabSheet32Show applies the device's layout; fitting now sizes
    // the empty grids.
    StringGrid3 = ValueGrid("StringGrid3", 16);
    StringGrid4 = ValueGrid("StringGrid4", 10);
    FitValueGrid(StringGrid3);
    FitValueGrid(StringGrid4);
    Label187 = named(new QLabel("Note"), "Label187");
    Memo3 = named(new QPlainTextEdit, "Memo3");
    Button150 = named(new QPushButton("write data with Serial No "), "Button150");
    Button152 = named(new QPushButton("change"), "Button152");
    grid->addWidget(Label188, 0, 0, 1, 3);
    grid->addWidget(StringGrid3, 1, 0, 3, 1);
    grid->addWidget(Button152, 1, 1);
    grid->addWidget(StringGrid4, 1, 2, 3, 1);
    grid->addWidget(Label187, 4, 0);
    grid->addWidget(Memo3, 5, 0, 1, 3);
    grid->addWidget(Button150, 6, 0);
    m_host.pages->addTab(TabSheet32, "Fert_DB");
    connect(Button150, &QPushButton::clicked, this, [this] { Button150Click(); });
    connect(Button152, &QPushButton::clicked, this, [this] { Button152Click(); });
    // The memo takes 100 characters; the writer refuses more than the note holds.
    connect(Memo3, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = Memo3->toPlainText();
        if (text.size() <= NoteLimit)
            return;
        QTextCursor at = Memo3->textCursor();
        Memo3->setPlainText(text.left(NoteLimit));
        at.setPosition(std::min(at.position(), NoteLimit));
        Memo3->setTextCursor(at);
    });
}

// Rebuilds both grids and clears the note each time the page is shown, using whatever device the
// host reports at that moment.
void TDatenbank::TabSheet32Show()
{
    for (QTableWidget *grid : {StringGrid3, StringGrid4}) {
        grid->clearSelection();
        grid->setCurrentItem(nullptr);
        ClearColumn(grid, 0);
        ClearColumn(grid, 1);
        grid->setColumnWidth(1, 128);
    }
    Memo3->clear();

    const int type = m_host.deviceType();
    const int firmware = m_host.firmwareVersion();
    const DeviceRecordFacts *facts = Facts(type);
    // Only sensors change the caption; nothing here sets it back for other types.
    if (facts && facts->sensor)
        Button150->setText("write data to database");
    // The serial number is empty for an unregistered type, and the entry date is the moment the
    // page is shown; `userName` must point at a string.
    const QString header[5][2] = {
        {"Serial Nr", facts ? facts->serial->text() : QString()},
        {"Entry date", QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")},
        {"User Name", *m_host.userName},
        {"Production date", m_host.productionDateText()},
        {"Firmware", m_host.firmwareText()},
    };
    for (int row = 0; row < 5; ++row) {
        SetCell(StringGrid3, row, 0, header[row][0]);
        SetCell(StringGrid3, row, 1, header[row][1]);
    }

    // Only for types whose record stores the active coefficient set, at firmware 300 or above.
    if (facts && facts->activeSet && firmware >= 300)
        RefreshLfActiveSet();
    // Milligrams per litre apply only when the type gives the choice and it answers true.
    const bool mgl = facts && facts->massInMgL && facts->massInMgL();
    const ReviewLayout layout = ReviewLayoutOf(type, firmware, mgl);
    // For an unknown layout, only the five header rows are filled and the row counts stay as they
    // were.
    if (layout.known) {
        StringGrid3->setRowCount(layout.rows3);
        StringGrid4->setRowCount(layout.rows4);
        // Layout rows continue after the header: with rows3 = 16, k = 10 lands on StringGrid3 row
        // 15, and k = 11 on StringGrid4 row 0.
        for (std::size_t k = 0; k < layout.rows.size(); ++k) {
            const int row = 5 + int(k);
            QTableWidget *grid = row < layout.rows3 ? StringGrid3 : StringGrid4;
            const int at = row < layout.rows3 ? row : row - layout.rows3;
            SetCell(grid, at, 0, layout.rows[k].caption);
            SetCell(grid, at, 1, layout.rows[k].value);
        }
    }
    FitValueGrid(StringGrid3);
    FitValueGrid(StringGrid4);
    Memo2->clear();
}
