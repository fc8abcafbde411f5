/*
 * Builds and drives the polynomial fitting page: a two-column point table with ten point buttons
 * beside its rows, order buttons, a Measure box, a chart and the result fields. While Measure is
 * ticked, CaptureFittingValue writes each live value, averaged for devices that ask for it, into
 * the row whose point button is down; a click or key in the table releases the buttons. An order
 * button reads the table and fits into FitCoefficients, then draws FittingPoints and FittingCurve
 * and saves the chart into TempPath for the documents. In conductivity mode the reference cells
 * are filled through an ellipsis button and orders 4 and 5 are off. FitLfRange fits each
 * coefficient set from the µS or the mS grid.
 */
#include "devices/conductivity/Fitting.h"

#include "platform/core/number_text.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "database/core/records.h"
#include "devices/conductivity/core/fitting_math.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "protocols/SettingsValues.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyle>
#include <QScatterSeries>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The point table as wide as both columns' captions need, each column half of it.
void WidenForCaptions(QTableWidget *table)
{
    const QHeaderView *header = table->horizontalHeader();
    const QFontMetrics fm(header->font());
    const int margin = table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    int column = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        if (const QTableWidgetItem *item = table->horizontalHeaderItem(c))
            column = std::max(column, fm.horizontalAdvance(item->text()) + 2 * margin + 4);
    // The minimum adds the row header, a vertical scroll bar and both frames, so the captions
    // still fit when the scroll bar shows.
    table->setMinimumWidth(table->columnCount() * column + table->verticalHeader()->sizeHint().width()
                           + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth());
}

// Cell editor of the point table: numbers only, and every key is reported
// first (pressing a key releases the point buttons, Enter appends a row).
class PointCellDelegate : public QStyledItemDelegate {
public:
    PointCellDelegate(QObject *parent, std::function<void(int)> onKey)
        : QStyledItemDelegate(parent), m_onKey(std::move(onKey)) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Only a QLineEdit editor gets the validator; any other editor is returned as the base
        // class made it.
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // Digits, sign and either decimal separator; blanks only between
            // a conductivity reference value and its temperature.
            static const QRegularExpression allowed(QStringLiteral("[0-9,.\\-eE ]*"));
            // The pattern also accepts the empty text, so a cell can still be cleared. The
            // validator is parented to the editor and goes with it.
            line->setValidator(new QRegularExpressionValidator(allowed, line));
        }
        return editor;
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        // The delegate filters the events of its own editors, so this sees every key typed while a
        // cell is being edited.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Commit the cell now (the default commits later), then append the row.
                if (auto *w = qobject_cast<QWidget *>(editor)) {
                    emit commitData(w);
                    emit closeEditor(w, QAbstractItemDelegate::NoHint);
                }
                // ValueListEditor1KeyPress appends the row only after the edit is committed and
                // closed. Returning true keeps Enter from reaching the editor again.
                m_onKey(key);
                return true;
            }
            // Every other key is reported and then handled as usual, so typing still edits the
            // cell.
            m_onKey(key);
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    std::function<void(int)> m_onKey;
};

// Keys pressed on the table while no cell is edited.
class TableKeyFilter : public QObject {
public:
    TableKeyFilter(QObject *parent, std::function<bool(int)> onKey) : QObject(parent), m_onKey(std::move(onKey)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The callback's result decides: true consumes the key, and false lets the table handle
        // it, for example for navigation or starting an edit.
        if (event->type() == QEvent::KeyPress)
            return m_onKey(static_cast<QKeyEvent *>(event)->key());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(int)> m_onKey;
};

} // namespace

TFittingPage::TFittingPage(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("FittingPage");
    // The µS and mS calibration grids and the range label belong to the main form; they are looked
    // up here, not built.
    m_lfGrids[0] = RequireControl<QTableWidget>(main, "StringGrid7");
    m_lfGrids[1] = RequireControl<QTableWidget>(main, "StringGrid8");
    m_lfRange = RequireControl<QLabel>(main, "Label219");
    buildPage();
    m_main->AddPage(TabSheet6, "TabSheet6", "Fitting");
    // Recorded after AddPage, so the first tab change compares against the page shown at
    // construction.
    m_previousPage = m_main->PageControl1->currentWidget();
    connect(m_main->PageControl1, &QTabWidget::currentChanged, this, [this] {
        QWidget *now = m_main->PageControl1->currentWidget();
        QWidget *before = m_previousPage;
        m_previousPage = now;
        // TabSheet6Hide and TabSheet6Show run once for each move off or onto the page; a change
        // between two other pages calls neither.
        if (before == TabSheet6 && now != TabSheet6)
            TabSheet6Hide();
        if (now == TabSheet6 && before != TabSheet6)
            TabSheet6Show();
    });
}

void TFittingPage::ResolveControls()
{
    // Its Tag tells RunFitting whether the module production page's pre-calibration is under way.
    m_preCalibration = RequireControl<QPushButton>(m_main, "Button109");
}

void TFittingPage::ShowPreCalibrationButtons(bool preCalibration)
{
    // Pre-calibration leaves only order 1: orders 2 to 5 and Button15 are hidden, and Button16 is
    // shown in their place.
    for (size_t order = 2; order <= OrderButtons.size(); ++order)
        OrderButtons[order - 1]->setVisible(!preCalibration);
    Button15->setVisible(!preCalibration);
    Button16->setVisible(preCalibration);
}

void TFittingPage::buildPage()
{
    TabSheet6 = new QWidget;
    auto *grid = new QGridLayout(TabSheet6);

    // Point table with its point buttons to the left of the rows.
    ValueListEditor1 = new QTableWidget(1, 2);
    ValueListEditor1->setObjectName("ValueListEditor1");
    // The captions are set before WidenForCaptions, which measures them.
    ValueListEditor1->setHorizontalHeaderLabels({T("IDS_139"), T("IDS_85")});
    WidenForCaptions(ValueListEditor1);
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows are fixed at 24 pixels, the point buttons' height, so with zero spacing button n stands
    // beside row n.
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(24);
    ValueListEditor1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Row 1's items exist from the start, so cellText, setCellText and setFirstRowReadOnly find
    // them.
    for (int c = 0; c < 2; ++c)
        ValueListEditor1->setItem(0, c, new QTableWidgetItem(QString()));
    ValueListEditor1->setItemDelegate(new PointCellDelegate(ValueListEditor1, [this](int key) {
        ValueListEditor1KeyPress(key);
    }));
    ValueListEditor1->installEventFilter(new TableKeyFilter(ValueListEditor1, [this](int key) {
        ValueListEditor1KeyPress(key);
        // Enter is consumed here, so the table does not also move the current cell.
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }));
    // While measuring, both handlers release the point buttons.
    connect(ValueListEditor1, &QTableWidget::cellClicked, this, [this] { ValueListEditor1Click(); });
    connect(ValueListEditor1, &QTableWidget::currentCellChanged, this, [this] { ValueListEditor1SelectCell(); });

    auto *pointColumn = new QVBoxLayout;
    pointColumn->setSpacing(0);
    // The header's height is skipped, so the first button lines up with row 1 rather than the
    // header.
    pointColumn->addSpacing(ValueListEditor1->horizontalHeader()->sizeHint().height());
    const char *const pointNames[10] = {"SpeedButton20", "SpeedButton21", "SpeedButton22", "SpeedButton23",
                                        "SpeedButton24", "SpeedButton25", "SpeedButton26", "SpeedButton27",
                                        "SpeedButton28", "SpeedButton29"};
    for (int i = 0; i < 10; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(pointNames[i]);
        b->setCheckable(true);
        b->setText(QString::number(i + 1));
        // At least 24 pixels wide, wider if the number needs it.
        b->setFixedSize(std::max(24, b->sizeHint().width()), 24);
        // Hidden until Measure is ticked; CheckBox2Click shows them.
        b->hide();
        // Buttons count from 1, as rows do in cellText and PressedPointRow.
        const int row = i + 1;
        connect(b, &QToolButton::clicked, this, [this, row] { SpeedButton20Click(row); });
        PointButtons[i] = b;
        pointColumn->addWidget(b);
    }
    pointColumn->addStretch(1);

    auto *tableBox = new QHBoxLayout;
    tableBox->addLayout(pointColumn);
    tableBox->addWidget(ValueListEditor1, 1);
    grid->addLayout(tableBox, 0, 0, 3, 1);

    // Order buttons, "Measure", apply buttons.
    auto *controls = new QHBoxLayout;
    auto *orderLabel = new QLabel("Order:");
    orderLabel->setObjectName("Label215");
    Caption(orderLabel, "Label215", "Order:", "Ordnung:");
    controls->addWidget(orderLabel);
    const char *const orderNames[5] = {"SpeedButton11", "SpeedButton12", "SpeedButton13", "SpeedButton14",
                                       "SpeedButton15"};
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton;
        b->setObjectName(orderNames[i]);
        b->setText(QString::number(i + 1));
        const int order = i + 1;
        // Button i+1 fits a polynomial of order i+1.
        connect(b, &QToolButton::clicked, this, [this, order] { OrderClick(order); });
        OrderButtons[i] = b;
        controls->addWidget(b);
    }
    CheckBox2 = new QCheckBox("Measure");
    CheckBox2->setObjectName("CheckBox2");
    Caption(CheckBox2, "CheckBox2", "Measure", "Messen");
    // toggled also fires for setChecked from code whenever the state changes, so TabSheet6Show and
    // SetMeasuring reach CheckBox2Click too.
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    controls->addSpacing(12);
    controls->addWidget(CheckBox2);
    Button15 = new QPushButton("apply coefficients");
    Button15->setObjectName("Button15");
    Caption(Button15, "Button15", "apply coefficients", "Koeffizienten übernehmen");
    connect(Button15, &QPushButton::clicked, m_main, [this] { m_main->Button15Click(); });
    Button16 = new QPushButton("apply PRE coefficients");
    Button16->setObjectName("Button16");
    Caption(Button16, "Button16", "apply PRE coefficients", "PRE Koeffizienten übernehmen");
    // Shown by a pre-calibration of the module production page, which handles it.
    Button16->hide();
    controls->addSpacing(12);
    controls->addWidget(Button15);
    controls->addWidget(Button16);
    controls->addStretch(1);
    grid->addLayout(controls, 0, 1);

    // Average, signal level and range of the sensors that have them.
    auto *status = new QHBoxLayout;
    Label217 = new QLabel("AVG");
    Label217->setObjectName("Label217");
    Label217->hide();
    ProgressBar2 = new QProgressBar;
    ProgressBar2->setObjectName("ProgressBar2");
    // The bar counts averaged samples up to AverageLength; CaptureFittingValue raises it one step
    // per value.
    ProgressBar2->setRange(0, fitbench::AverageLength);
    ProgressBar2->setValue(0);
    ProgressBar2->hide();
    Panel50 = new QFrame;
    Panel50->setObjectName("Panel50");
    Panel50->setFrameShape(QFrame::StyledPanel);
    Panel50->setAutoFillBackground(true);
    auto *levelBox = new QHBoxLayout(Panel50);
    ProgressBar3 = new QProgressBar;
    ProgressBar3->setObjectName("ProgressBar3");
    // Matches the clamp in ShowSignalLevel, which keeps the shown level inside 0..4095.
    ProgressBar3->setRange(0, 4095);
    ProgressBar3->setValue(0);
    levelBox->addWidget(ProgressBar3);
    Panel50->hide();
    Label309 = new QLabel("Messbereich ");
    Label309->setObjectName("Label309");
    Label309->hide();
    Label310 = new QLabel;
    Label310->setObjectName("Label310");
    Label310->hide();
    status->addWidget(Label217);
    status->addWidget(ProgressBar2);
    status->addWidget(Panel50);
    status->addWidget(Label309);
    status->addWidget(Label310);
    status->addStretch(1);
    grid->addLayout(status, 1, 1);

    // Chart of the curve and the points.
    auto *chart = new QChart;
    chart->legend()->hide();
    // Series1 carries the fitted curve and Series2 the measured points, both on the same two axes.
    Series1 = new QLineSeries;
    Series1->setObjectName("Series1");
    Series1->setColor(Qt::blue);
    Series2 = new QScatterSeries;
    Series2->setObjectName("Series2");
    Series2->setColor(Qt::red);
    Series2->setMarkerSize(8);
    chart->addSeries(Series1);
    chart->addSeries(Series2);
    AxisBottom = new QValueAxis;
    AxisBottom->setObjectName("AxisBottom");
    AxisBottom->setTitleText(T("IDS_128"));
    AxisLeft = new QValueAxis;
    AxisLeft->setObjectName("AxisLeft");
    AxisLeft->setTitleText(T("IDS_79"));
    chart->addAxis(AxisBottom, Qt::AlignBottom);
    chart->addAxis(AxisLeft, Qt::AlignLeft);
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(Series1), static_cast<QAbstractSeries *>(Series2)}) {
        s->attachAxis(AxisBottom);
        s->attachAxis(AxisLeft);
    }
    Chart1 = new QChartView(chart);
    Chart1->setObjectName("Chart1");
    Chart1->setRenderHint(QPainter::Antialiasing);
    // Partial updates leave the old range's axis labels behind after a refit.
    Chart1->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    Chart1->setMinimumSize(360, 260);
    grid->addWidget(Chart1, 2, 1);

    // Coefficients, R² and the conductivity instructions below.
    auto *results = new QGridLayout;
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(120);
    auto *r2Caption = new QLabel("Correlation coefficient:");
    r2Caption->setObjectName("Label452");
    Caption(r2Caption, "Label452", "Correlation coefficient:", "Korrelationskoeffizient:");
    Label453 = new QLabel;
    Label453->setObjectName("Label453");
    Memo5 = new QPlainTextEdit;
    Memo5->setObjectName("Memo5");
    Memo5->setReadOnly(true);
    Memo5->setMaximumHeight(120);
    // Fixed instructions for the conductivity reference measurement; TabSheet6Show shows them only
    // in conductivity mode.
    Memo5->setPlainText(QString::fromUtf8(
        "Kalibrierung hat mit dem WTW Referenz Messgerät zu erfolgen.\n"
        "Der Schalter für die Ref. Temperatur am WTW muss auf 25°C stehen.\n"
        "In der linken Spalte wird der Rohwert des Vellix angezeigt. In die rechten Spalte wird \n"
        "der kompensierte Referenzwert und die Temperatur vom WTW eingegeben."));
    Memo5->hide();
    results->addWidget(Memo1, 0, 0, 1, 2);
    results->addWidget(r2Caption, 1, 0);
    results->addWidget(Label453, 1, 1);
    results->addWidget(Memo5, 2, 0, 1, 2);
    grid->addLayout(results, 3, 0, 1, 2);
    // Column 1 and the chart's row take the spare space.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

// ---------------------------------------------------------------- helpers

const DeviceTypeRow *TFittingPage::deviceRow() const
{
    // Returns nullptr when the current DeviceType has no row, so callers test it or fall back.
    return m_main->DeviceTable.find(m_main->DeviceType);
}

bool TFittingPage::isConductivity() const
{
    const DeviceTypeRow *row = deviceRow();
    return row && row->fittingSetup.conductivity;
}

int TFittingPage::DataRowCount() const
{
    return ValueListEditor1->rowCount();
}

QString TFittingPage::cellText(int row, int column) const
{
    // Rows are 1-based here and columns 0-based; a missing item reads as empty.
    const QTableWidgetItem *item = ValueListEditor1->item(row - 1, column);
    return item ? item->text() : QString();
}

void TFittingPage::setCellText(int row, int column, const QString &text)
{
    // An item is created when missing, for example for the row that ResetFittingPage inserts into
    // an empty table.
    QTableWidgetItem *item = ValueListEditor1->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        ValueListEditor1->setItem(row - 1, column, item);
    }
    item->setText(text);
}

int TFittingPage::PressedPointRow() const
{
    // The first pressed button wins and 0 means none. Rows above 10 have no button.
    for (int i = 0; i < 10; ++i)
        if (PointButtons[i]->isChecked())
            return i + 1;
    return 0;
}

void TFittingPage::SetPointRowDown(int row)
{
    // Any row outside 1..10, 0 included, releases every button.
    for (int i = 0; i < 10; ++i)
        PointButtons[i]->setChecked(i + 1 == row);
}

void TFittingPage::releasePointButtons()
{
    SetPointRowDown(0);
}

void TFittingPage::setFirstRowReadOnly(bool readOnly)
{
    // Only row 1's reference cell is locked or unlocked; the other rows stay editable.
    QTableWidgetItem *item = ValueListEditor1->item(0, 1);
    if (!item) {
        item = new QTableWidgetItem;
        ValueListEditor1->setItem(0, 1, item);
    }
    // Only the editable flag changes; the item's other flags stay.
    item->setFlags(readOnly ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
}

namespace {
// A cell widget that is only there where its button is.
class EllipsisHolder : public QWidget {
public:
    QWidget *button = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The layout is activated first, so the button's geometry is current when the mask is
        // taken.
        if (layout())
            layout()->activate();
        // The mask limits the holder to its button's rectangle.
        if (button)
            setMask(QRegion(button->geometry()));
    }
};
} // namespace

void TFittingPage::setEllipsis(int row, bool on)
{
    const int r = row - 1;
    if (!on) {
        // Turning off removes whatever cell widget column 1 of that row holds.
        ValueListEditor1->removeCellWidget(r, 1);
        return;
    }
    // A row that already has one keeps it, so repeated calls add no second button.
    if (ValueListEditor1->cellWidget(r, 1))
        return;
    // The holder takes clicks only where its button is; the rest reach the cell.
    auto *holder = new EllipsisHolder;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    auto *button = new QToolButton;
    button->setObjectName("EllipsisButton");
    button->setText("...");
    // At least 22 pixels wide.
    button->setFixedWidth(std::max(22, button->sizeHint().width()));
    layout->addWidget(button);
    holder->button = button;
    ValueListEditor1->setCellWidget(r, 1, holder);
    // The row is looked up at the click: rows may have moved since.
    connect(button, &QToolButton::clicked, this, [this, holder] {
        // Searches column 1 for this holder; a holder no longer in the table does nothing.
        for (int i = 0; i < ValueListEditor1->rowCount(); ++i)
            if (ValueListEditor1->cellWidget(i, 1) == holder) {
                ValueListEditor1EditButtonClick(i + 1);
                return;
            }
    });
}

void TFittingPage::appendRow()
{
    // Items go into both columns so that cellText and the flags work on the new row; the current
    // cell moves to its first column.
    const int r = ValueListEditor1->rowCount();
    ValueListEditor1->insertRow(r);
    ValueListEditor1->setItem(r, 0, new QTableWidgetItem(QString()));
    ValueListEditor1->setItem(r, 1, new QTableWidgetItem(QString()));
    ValueListEditor1->setCurrentCell(r, 0);
}

// ---------------------------------------------------------------- page handlers

void TFittingPage::TabSheet6Show()
{
    // If Measure was on, unticking runs CheckBox2Click's off branch, which hides the point buttons
    // and stops ReadTimer.
    CheckBox2->setChecked(false);
    m_main->StopCyclicReading();

    // A default-constructed setup for a device type without a row.
    static const DeviceTypeRow::FittingSetup common;
    const DeviceTypeRow *row = deviceRow();
    const DeviceTypeRow::FittingSetup &setup = row ? row->fittingSetup : common;

    QString valueCaption = TextOf(setup.valueCaption);
    // Codes 1 and 3 are the mS range and 0 and 2 the µS range, as in column 16 of
    // NewerVellixValues.
    if (setup.conductivity)
        valueCaption = (LfRecord.RangeMountingType == 1 || LfRecord.RangeMountingType == 3)
                           ? QString::fromUtf8("Messw. [mS komp,°C]")
                           : QString::fromUtf8("Messw. [µS komp,°C]");
    ValueListEditor1->setHorizontalHeaderLabels({TextOf(setup.keyCaption), valueCaption});
    WidenForCaptions(ValueListEditor1);
    AxisLeft->setTitleText(TextOf(setup.leftAxis));
    AxisBottom->setTitleText(TextOf(setup.bottomAxis));
    // A conductivity fit offers orders 1 to 3 only.
    OrderButtons[3]->setEnabled(!setup.conductivity);
    OrderButtons[4]->setEnabled(!setup.conductivity);
    Label217->setVisible(setup.levelPanel);
    ProgressBar2->setVisible(setup.average);
    if (setup.average)
        ProgressBar2->setValue(0);
    // Panel50 is shown only when levelPanel is set; TabSheet6Hide hides it again.
    if (setup.levelPanel)
        Panel50->show();
    CheckBox2->setVisible(!setup.measureHidden);

    Label309->setVisible(setup.conductivity);
    Label310->setVisible(setup.conductivity);
    Memo5->setVisible(setup.conductivity);
    if (setup.conductivity) {
        Label310->setText(m_lfRange->text());
        // Row 1 gets its reference button and is locked and cleared.
        setEllipsis(1, true);
        setFirstRowReadOnly(true);
        setCellText(1, 1, QString());
        // Ticking Measure runs CheckBox2Click, which releases every point button. Row 1's button
        // is pressed only after that, so the first captured value lands in row 1.
        CheckBox2->setChecked(true);
        SetPointRowDown(1);
    } else {
        // For other devices row 1 has no button and stays editable.
        setEllipsis(1, false);
        setFirstRowReadOnly(false);
    }
}

void TFittingPage::TabSheet6Hide()
{
    // Undoes this page's visibility changes: Measure is visible again and the level panel hidden.
    CheckBox2->show();
    Panel50->hide();
    // "Measure" stays as it is: other pages (the production page's raw read)
    // go on feeding the table while it is ticked.
    m_main->ShowReadingState();
}

void TFittingPage::ShowSignalLevel(float level, float redAbove)
{
    QPalette p = Panel50->palette();
    // A NaN level compares false and keeps the button colour.
    p.setColor(QPalette::Window, level > redAbove ? QColor(Qt::red) : m_main->palette().color(QPalette::Button));
    Panel50->setPalette(p);
    // Truncated toward zero; the bar cannot show what lies outside its range.
    const double bar = std::isfinite(level) ? std::trunc(double(level)) : 0.0;
    // For example, 5000.7 truncates to 5000 and is clamped to 4095; -3.9 gives -3 and then 0; NaN
    // or infinity gives 0.
    ProgressBar3->setValue(int(std::clamp(bar, double(ProgressBar3->minimum()), double(ProgressBar3->maximum()))));
}

void TFittingPage::TabTimerTimer()
{
    // Stopped at once, so each start shows the page at most once; only tag 6 belongs to this page.
    m_main->TabTimer->stop();
    if (Tag(m_main->TabTimer) == 6)
        m_main->ShowPage(TabSheet6);
}

void TFittingPage::SetMeasuring(bool on)
{
    // Runs CheckBox2Click only when the state actually changes.
    CheckBox2->setChecked(on);
}

void TFittingPage::CheckBox2Click()
{
    const DeviceTypeRow *row = deviceRow();
    const bool conductivity = isConductivity();
    if (CheckBox2->isChecked()) {
        // Averaging devices show a message first.
        if (row && row->fittingSetup.average)
            Dialogs::message(T("IDS_14"));
        // Every button starts released and visible, so no value is taken until one is pressed.
        for (QToolButton *b : PointButtons) {
            b->setChecked(false);
            b->show();
        }
        // In conductivity mode row 1's reference is locked while measuring.
        if (conductivity)
            setFirstRowReadOnly(true);
        // ReadTimer runs only while Measure is ticked.
        m_main->ReadTimer->start();
    } else {
        for (QToolButton *b : PointButtons)
            b->hide();
        m_main->ReadTimer->stop();
        if (conductivity)
            setFirstRowReadOnly(false);
    }
}

void TFittingPage::SpeedButton20Click(int row)
{
    // The buttons act as one group: the pressed one stays down.
    SetPointRowDown(row);
    const DeviceTypeRow *r = deviceRow();
    // For averaging devices, each new point starts a fresh average and an empty bar.
    if (r && r->fittingSetup.average) {
        ResetFittingAverage();
        ProgressBar2->setValue(0);
    }
}

void TFittingPage::ValueListEditor1Click()
{
    // With no button down, CaptureFittingValue writes nowhere, so a cell being clicked or typed
    // into is not overwritten.
    if (CheckBox2->isChecked())
        releasePointButtons();
}

void TFittingPage::ValueListEditor1SelectCell()
{
    if (CheckBox2->isChecked())
        releasePointButtons();
}

void TFittingPage::ValueListEditor1KeyPress(int key)
{
    if (CheckBox2->isChecked())
        releasePointButtons();
    // Only Enter goes on to append a row.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    // The table holds at most MaxDataRows rows.
    if (ValueListEditor1->rowCount() >= fitbench::MaxDataRows)
        return;
    appendRow();
    // In conductivity mode the new row gets its reference button and its point button is pressed.
    // Rows past 10 have no button, so from row 11 on SetPointRowDown releases them all.
    if (isConductivity()) {
        const int row = ValueListEditor1->rowCount();
        setEllipsis(row, true);
        SetPointRowDown(row);
    }
}

void TFittingPage::ValueListEditor1EditButtonClick(int row)
{
    if (m_main->RefusedByRun())
        return;
    if (CheckBox2->isChecked())
        releasePointButtons();
    // The same range test as in TabSheet6Show: codes 1 and 3 prompt in mS.
    const bool mS = LfRecord.RangeMountingType == 1 || LfRecord.RangeMountingType == 3;
    const QString value = Dialogs::inputBox("Messwert:", mS ? "mS" : QString::fromUtf8("µS"), "0", m_main);
    const QString temperature = Dialogs::inputBox("Temperatur:", QString::fromUtf8("°C"), "0", m_main);
    // Both answers are checked before anything is written. The first one that ParseNumber rejects
    // is reported, and the cell stays as it was.
    for (const QString &answer : {value, temperature})
        if (!ParseNumber(answer)) {
            Dialogs::message("'" + answer.trimmed() + "' is not a valid number.", QString(), m_main);
            return;
        }
    // The answer belongs to the row whose button was pressed.
    if (row >= 1 && row <= ValueListEditor1->rowCount())
        setCellText(row, 1, fitbench::LfReferenceCell(value.trimmed(), temperature.trimmed()));
}

// ---------------------------------------------------------------- capture

void TFittingPage::ResetFittingAverage()
{
    m_average.reset();
}

float TFittingPage::AddFittingAverage(float value)
{
    return m_average.add(value);
}

void TFittingPage::CaptureFittingValue(float value)
{
    // Values that arrive while Measure is unticked are dropped.
    if (!CheckBox2->isChecked())
        return;
    const DeviceTypeRow *row = deviceRow();
    // A two-channel module's value belongs to the channel under calibration: without one, none is taken.
    if (row && row->device && !row->coefficientWrite.edits2.isEmpty()) {
        // Only channels 1 and 2 are accepted; any other answer is reported and the value dropped.
        const int channel = row->device->CalibratedChannel(m_main->DeviceType);
        if (channel != 1 && channel != 2) {
            m_main->statusBar()->showMessage("No channel chosen for the calibration: no value taken. Press \"Calibrate "
                                             "Input 1\" or \"Calibrate Input 2\" first.");
            return;
        }
    }
    if (row && row->fittingSetup.average) {
        // The averaged value replaces the raw one. The bar stops at AverageLength while the
        // averaging goes on.
        value = AddFittingAverage(value);
        if (ProgressBar2->value() < fitbench::AverageLength)
            ProgressBar2->setValue(ProgressBar2->value() + 1);
    }
    // With no button down, or a button beyond the table's rows, the value is dropped.
    const int r = PressedPointRow();
    if (r > 0 && r <= ValueListEditor1->rowCount())
        setCellText(r, 0, fitbench::FormatFixed73(value, SystemDecimalPoint()));
}

// ---------------------------------------------------------------- fitting

int TFittingPage::ReadFittingTable()
{
    const int rows = ValueListEditor1->rowCount();
    if (isConductivity()) {
        // Rows are parsed from 1 up to MaxDataRows. A reference cell that does not parse stores
        // zero as its value, temperature and compensated value.
        for (int i = 1; i <= rows && i <= fitbench::MaxDataRows; ++i) {
            const std::optional<fitbench::LfReference> ref = fitbench::ParseLfReference(cellText(i, 1));
            LfReferenceValues[i] = ref ? ref->value : 0.0f;
            LfReferenceTemperatures[i] = ref ? ref->temperature : 0.0f;
            LfCompensatedValues[i] = ref ? CompensateLfTemperature(ref->value, ref->temperature) : 0.0f;
        }
    }
    // The count is the table's row count, blank rows included.
    return rows;
}

void TFittingPage::OrderClick(int order)
{
    // At least two rows are needed before a fit is tried.
    if (ReadFittingTable() >= 2)
        RunFitting(order);
}

bool TFittingPage::RunFitting(int order)
{
    const DeviceTypeRow *row = deviceRow();
    // Conductivity has its own rule. Logarithm devices use NonZero during the pre-calibration and
    // Logarithm otherwise, and all other devices use Plain.
    fitbench::ReferenceRule rule = fitbench::ReferenceRule::Plain;
    if (row && row->fittingSetup.conductivity)
        rule = fitbench::ReferenceRule::Conductivity;
    else if (row && row->fittingSetup.logarithm) {
        // The module production page's pre-calibration fits the values themselves.
        const bool preCalibration = Tag(m_preCalibration) != 0;
        rule = preCalibration ? fitbench::ReferenceRule::NonZero : fitbench::ReferenceRule::Logarithm;
    }

    std::vector<fitbench::TableRow> table;
    for (int i = 1; i <= ValueListEditor1->rowCount(); ++i)
        table.push_back({cellText(i, 0), cellText(i, 1)});
    const fitbench::CollectedPoints points = fitbench::CollectPoints(table, rule);
    // One message is shown per zero row CollectPoints reports, and one per negative row.
    for (size_t k = 0; k < points.zeroRows.size(); ++k)
        Dialogs::message(T("IDS_13"), QString(), m_main);
    for (size_t k = 0; k < points.negativeRows.size(); ++k)
        Dialogs::message("Negative value not allowed !", QString(), m_main);

    // Zeroed first, so the terms above the chosen order stay 0.
    FitCoefficients.fill(0.0);
    const FitResult fit = FitPolynomial(points.x, points.y, unsigned(order), FitCoefficients);
    m_fitValid = fit.ok;
    Memo1->clear();
    if (!fit.ok) {
        // Nothing to apply: show the points without a curve; no document
        // may take the chart of the fit before.
        FittingCurve.clear();
        showFit(points);
        if (!m_main->TempPath.isEmpty())
            QFile::remove(QDir(m_main->TempPath).filePath(FitDumpFileName()));
        Dialogs::message("Fitting failed: the points do not determine a polynomial of order " +
                             QString::number(order) + ". Coefficients cannot be applied.",
                         QString(), m_main);
        return false;
    }
    // An A0 smaller than 1e-12 in magnitude, such as 3e-13, is stored and shown as 0.
    if (std::abs(FitCoefficients[0]) < 1e-12)
        FitCoefficients[0] = 0.0;
    Label453->setText(fitbench::FormatFixed73(fit.rSquared, SystemDecimalPoint()));

    const auto [xmin, xmax] = std::minmax_element(points.x.begin(), points.x.end());
    // The curve spans exactly the x range of the points.
    FittingCurve = fitbench::CurveSamples(FitCoefficients, *xmin, *xmax);
    Memo1->setPlainText(fitbench::CoefficientLines(FitCoefficients, order, SystemDecimalPoint()).join(u'\n'));
    QTextCursor cursor = Memo1->textCursor();
    // The cursor goes to the start, so the first coefficient line is in view.
    cursor.movePosition(QTextCursor::Start);
    Memo1->setTextCursor(cursor);
    Memo1->setFocus();
    showFit(points);
    // The oil and plus-sensor protocols insert the chart of the last fit.
    saveChart(QDir(m_main->TempPath).filePath(FitDumpFileName()));
    return true;
}

void TFittingPage::showFit(const fitbench::CollectedPoints &points)
{
    FittingPoints.clear();
    // The points are copied, because the chart reads FittingPoints and FittingCurve rather than
    // the argument.
    for (size_t i = 0; i < points.x.size(); ++i)
        FittingPoints.push_back({points.x[i], points.y[i]});
    DrawFittingChart();
}

void TFittingPage::DrawFittingChart()
{
    QList<QPointF> curve, dots;
    curve.reserve(qsizetype(FittingCurve.size()));
    for (const FitPoint &p : FittingCurve)
        curve.append(QPointF(p.x, p.y));
    for (const FitPoint &p : FittingPoints)
        dots.append(QPointF(p.x, p.y));
    Series1->replace(curve);
    Series2->replace(dots);

    // Automatic axes: the range of everything drawn.
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
    // The first point seeds all four limits; with nothing drawn they stay at 0..1.
    bool first = true;
    for (const QList<QPointF> *list : {&curve, &dots})
        for (const QPointF &p : *list) {
            if (first) {
                xmin = xmax = p.x();
                ymin = ymax = p.y();
                first = false;
            }
            xmin = std::min(xmin, p.x());
            xmax = std::max(xmax, p.x());
            ymin = std::min(ymin, p.y());
            ymax = std::max(ymax, p.y());
        }
    // A flat range is widened by 1 each way; for example, every x at 5 gives 4..6, so no axis is
    // zero-wide.
    if (xmin == xmax) {
        xmin -= 1;
        xmax += 1;
    }
    if (ymin == ymax) {
        ymin -= 1;
        ymax += 1;
    }
    AxisBottom->setRange(xmin, xmax);
    AxisLeft->setRange(ymin, ymax);
    // Nice numbers may widen the range further to reach round tick values.
    AxisBottom->applyNiceNumbers();
    AxisLeft->applyNiceNumbers();
    Chart1->update();
}

bool TFittingPage::FitLfRange(int order, int k)
{
    // Any other k returns false with nothing changed.
    if (k < 0 || k > 3)
        return false;
    // Sets 0 and 2 are calibrated in the µS grid, 1 and 3 in the mS grid.
    const QTableWidget *grid = m_lfGrids[k % 2];
    fitbench::CollectedPoints points;
    // Each set has three points. x comes from column 1 of grid rows 0..2, a missing or unparseable
    // cell counting as 0. y comes from LfCalibrationPoints[3k + q], so set 2 uses entries 6, 7 and
    // 8.
    for (int q = 0; q < 3; ++q) {
        const QTableWidgetItem *item = grid->item(q, 1);
        points.x.push_back(item ? ParseNumber(item->text()).value_or(0.0) : 0.0);
        points.y.push_back(LfCalibrationPoints[size_t(3 * k + q)]);
        points.rows.push_back(q + 1);
    }
    FitCoefficients.fill(0.0);
    const FitResult fit = FitPolynomial(points.x, points.y, unsigned(order), FitCoefficients);
    m_fitValid = fit.ok;
    if (fit.ok) {
        if (std::abs(FitCoefficients[0]) < 1e-12)
            FitCoefficients[0] = 0.0;
        Label453->setText(fitbench::FormatFixed73(fit.rSquared, SystemDecimalPoint()));
        const auto [xmin, xmax] = std::minmax_element(points.x.begin(), points.x.end());
        FittingCurve = fitbench::CurveSamples(FitCoefficients, *xmin, *xmax);
    } else {
        FittingCurve.clear();
    }
    showFit(points);
    // Only A0 and A1 are stored; A2 and A3 are set to zero whatever the order.
    LfFitSets[k][0] = float(FitCoefficients[0]);
    LfFitSets[k][1] = float(FitCoefficients[1]);
    LfFitSets[k][2] = 0.0f;
    LfFitSets[k][3] = 0.0f;
    // The chart is saved even after a failed fit, showing the points without a curve, so lf_k.bmp
    // matches this attempt.
    SaveChartBitmap(k);
    if (!fit.ok)
        Dialogs::message(QStringLiteral("Fitting of coefficient set %1 failed: the counts of the calibration "
                                        "points do not determine a straight line.")
                             .arg(k),
                         QString(), m_main);
    return fit.ok;
}

QString TFittingPage::ChartFileName(int k)
{
    // lf_0.bmp to lf_3.bmp, one picture per coefficient set.
    return QStringLiteral("lf_%1.bmp").arg(k);
}

bool TFittingPage::SaveChartBitmap(int k)
{
    return saveChart(QDir(m_main->TempPath).filePath(ChartFileName(k)));
}

bool TFittingPage::saveChart(const QString &path)
{
    // Only into the run's own folder: a relative name would land beside whatever the current folder is.
    if (m_main->TempPath.isEmpty()) {
        m_main->statusBar()->showMessage("Chart picture could not be written: no folder for it");
        return false;
    }
    // The page need not be visible: lay it out at the page control's size first.
    if (!TabSheet6->isVisible()) {
        // The size is at least 800×560, so a small window still gives a readable picture. The
        // layout is activated so that the chart has its size before grab.
        const QSize size = m_main->PageControl1->size().expandedTo(QSize(800, 560));
        TabSheet6->resize(size);
        if (TabSheet6->layout()) {
            TabSheet6->layout()->invalidate();
            TabSheet6->layout()->activate();
        }
    }
    const QPixmap picture = Chart1->grab();
    // Replaced whole or not at all: a document reading it meanwhile sees the
    // old picture or the new one, never a part.
    QSaveFile file(path);
    // Each step runs only if the one before succeeded, and commit moves the finished file into
    // place.
    const bool ok = !picture.isNull() && file.open(QIODevice::WriteOnly) && picture.save(&file, "BMP") && file.commit();
    if (!ok) {
        // The picture of an earlier fit must not stand in for this one.
        QFile::remove(path);
        m_main->statusBar()->showMessage("Chart picture could not be written: " + path);
    }
    return ok;
}

void TFittingPage::ResetFittingPage()
{
    // Rows are visited from the last down, so removing one does not shift rows still to visit. Row
    // 1 is cleared and keeps its cell widget.
    for (int r = ValueListEditor1->rowCount(); r >= 1; --r) {
        setCellText(r, 0, QString());
        setCellText(r, 1, QString());
        if (r > 1) {
            ValueListEditor1->removeCellWidget(r - 1, 1);
            ValueListEditor1->removeRow(r - 1);
        }
    }
    // If the table has no row at all, one empty row is inserted.
    if (ValueListEditor1->rowCount() == 0) {
        ValueListEditor1->insertRow(0);
        setCellText(1, 0, QString());
        setCellText(1, 1, QString());
    }
    Memo1->clear();
    // The curve and points leave the chart, while FittingCurve and FittingPoints keep their
    // contents.
    Series1->clear();
    Series2->clear();
    // The chart pictures belong to the fits just cleared (a new search resets
    // the page too): no document takes them any more.
    if (!m_main->TempPath.isEmpty()) {
        const QDir folder(m_main->TempPath);
        QFile::remove(folder.filePath(FitDumpFileName()));
        // The four coefficient-set pictures are removed along with the fit dump.
        for (int k = 0; k < 4; ++k)
            QFile::remove(folder.filePath(ChartFileName(k)));
    }
}
