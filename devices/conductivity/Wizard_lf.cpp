/*
 * Builds and drives the conductivity production wizard page "Fert_LF_3". Its tab bar is hidden, so
 * buttons move between its pages: sensor info and steps, the QP head test, calibration with the
 * wet test, an expert tab, and the customer test loop. Steps that send and wait hold a StepLock or
 * an LfRun, which keeps the rest of the program locked. Results go into display-only grids whose
 * limit columns come from LfCountLimits. The delivery variants, the serial write and the wet test
 * change the sensor through TLfPages and the main window, and the data sheet goes to the protocol
 * window through ProtocolWindow.
 */
#include "devices/conductivity/Wizard_lf.h"

#include "app/Forms.h"
#include "app/GridColumnTitles.h"
#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "devices/conductivity/Nasstest.h"
#include "devices/conductivity/ProtocolLink_lf.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/wait.h"
#include "devices/conductivity/LfRun.h"
#include "app/PageWidgets.h"
#include "devices/conductivity/Main_lf.h"
#include "database/core/records.h"
#include "devices/conductivity/core/lf_production.h"
#include "devices/conductivity/core/lf_values.h"
#include "platform/localisation.h"
#include "protocols/core/settings_files.h"
#include "protocols/SettingsValues.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QGridLayout>
#include <QRegularExpressionValidator>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace pagewidgets;

namespace {

// The grids paint their first cell themselves (window colour, a fixed text
// 2 pixels from the corner) and, on the head test, every failing count.
class LfGridDelegate : public QStyledItemDelegate {
public:
    // firstCell supplies the text of cell (0,0). highlighted may be empty, in which case no cell
    // is ever marked.
    LfGridDelegate(QObject *parent, std::function<QString()> firstCell,
                   std::function<bool(int row, int column)> highlighted)
        : QStyledItemDelegate(parent), m_firstCell(std::move(firstCell)), m_highlighted(std::move(highlighted))
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only cell (0,0) and marked cells are painted here; every other cell gets the default
        // painting.
        const bool first = index.row() == 0 && index.column() == 0;
        const bool marked = m_highlighted && m_highlighted(index.row(), index.column());
        if (!first && !marked) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        // A cell that is both first and marked gets the marked fill with the first-cell text.
        painter->fillRect(option.rect, marked ? QColor(255, 229, 153) : option.palette.color(QPalette::Window));
        const QString text = first ? m_firstCell() : index.data().toString();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        painter->restore();
    }

private:
    std::function<QString()> m_firstCell;
    std::function<bool(int, int)> m_highlighted;
};

QTableWidget *grid(const char *name, int columns)
{
    // Every grid has four rows, one per resistor of a range. Creating every item up front lets
    // later item(row, column)->setText calls run without a null check.
    auto *g = named(new QTableWidget(4, columns), name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setEnabled(false);   // display only
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < columns; ++c)
            g->setItem(r, c, new QTableWidgetItem);
    // The minimum height is four default rows plus 4 pixels, so all rows show without scrolling.
    g->setMinimumHeight(4 * g->verticalHeader()->defaultSectionSize() + 4);
    return g;
}

// A grid of one range's resistors; its first cell shows the range's first resistor.
QTableWidget *resistorGrid(const char *name, int columns, int range,
                           std::function<bool(int row, int column)> highlighted = nullptr)
{
    QTableWidget *g = grid(name, columns);
    // The first cell always shows the name of the range's first resistor. prepareResistorGrid also
    // writes that name into the cell's item, which the delegate does not paint.
    const int firstBit = LfRangeResistors(range)[0];
    g->setItemDelegate(new LfGridDelegate(
        g, [firstBit] { return LfResistorNames[size_t(firstBit)]; }, std::move(highlighted)));
    return g;
}

QProgressBar *bar(const char *name)
{
    auto *b = named(new QProgressBar, name);
    // The bar's range is 0-4, one step per resistor; sweepRanges sets it to n+1 after each
    // measurement.
    b->setRange(0, 4);
    b->setValue(0);
    return b;
}

QPlainTextEdit *memo(const char *name, const char *design)
{
    auto *m = named(new QPlainTextEdit, name);
    m->setReadOnly(true);
    // The unit comes from the design value's suffix. For example, "9,258mS" gives mS and
    // "651,52µS" gives µS.
    const QString unit = QString::fromUtf8(design).endsWith("mS") ? "mS" : QString::fromUtf8("µS");
    m->setPlainText(QStringList{"A0 = 0,0", "A1 = 1,0", "", "Testmessung:", QString::fromUtf8("Soll: ") + QString::fromUtf8(design),
                                "Ist: 0,0" + unit, "", "Abweichung:", "0,0%"}
                        .join('\n'));
    return m;
}

QPushButton *cancelButton(const char *name)
{
    auto *b = button(name, "Cancel", "Abbrechen");
    b->setEnabled(false);   // only while its run goes on
    return b;
}

// A step with waits: the tree, the menus and the wizard's step groups stay
// locked until it ends, so nothing else is sent into it.
class StepLock {
public:
    // The LfRun is built before the widgets are disabled. Each widget's enabled state is recorded
    // first, so one that was already disabled stays disabled after the destructor restores them.
    StepLock(TMainForm *main, TLfPages *pages, std::initializer_list<QWidget *> widgets) : m_run(main, pages, nullptr)
    {
        for (QWidget *w : widgets) {
            m_widgets.emplace_back(w, w->isEnabled());
            w->setEnabled(false);
        }
    }
    ~StepLock()
    {
        // The destructor body runs before the members are destroyed, so the widgets are re-enabled
        // before m_run ends.
        for (const auto &[w, enabled] : m_widgets)
            w->setEnabled(enabled);
    }

private:
    LfRun m_run;
    std::vector<std::pair<QWidget *, bool>> m_widgets;
};

// The device node's child that opens `page`: one of its pages, or the
// production child for the wizard.
QTreeWidgetItem *nodeOfPage(TMainForm *main, const QWidget *page, const QWidget *wizard)
{
    // Returns null when no device row or node is connected.
    const DeviceTypeRow *row = main->ConnectedRow();
    QTreeWidgetItem *device = main->DeviceNode;
    if (!row || !device)
        return nullptr;
    // The wizard's node follows the row's page children, at index treeChildren.size(), and exists
    // only when the row has production. For example, with three pages it is child 3.
    if (page == wizard)
        return row->production ? device->child(int(row->treeChildren.size())) : nullptr;
    for (size_t k = 0; k < row->treeChildren.size(); ++k)
        if (row->treeChildren[k].widget == page)
            return device->child(int(k));
    return nullptr;
}

void selectNodeOfPage(TMainForm *main, const QWidget *page, const QWidget *wizard)
{
    if (QTreeWidgetItem *node = nodeOfPage(main, page, wizard))
        main->TreeView1->setCurrentItem(node);
}

QLineEdit *copyField(const char *name)
{
    QLineEdit *e = edit(name);
    e->setReadOnly(true);
    return e;
}

} // namespace

// m_pages->Button267 is connected here, so the pages' widgets must already be built when the
// wizard is constructed.
TLfWizard::TLfWizard(TMainForm *main, TLfPages *pages) : QObject(main), m_main(main), m_pages(pages)
{
    setObjectName("LfWizard");
    TabSheet46 = new QWidget;
    auto *layout = new QGridLayout(TabSheet46);
    PageControl2 = named(new QTabWidget, "PageControl2");
    // The tab bar is hidden, so only the step buttons change pages.
    PageControl2->tabBar()->hide();
    layout->addWidget(PageControl2, 0, 0);
    buildFirstPage();
    buildQpPage();
    buildCalibrationPage();
    TabSheet50 = new QWidget;
    TabSheet50->setObjectName("TabSheet50");
    // The expert tab goes in at index 3, after QP (1) and calibration (2). The test-loop tab then
    // becomes index 4.
    PageControl2->insertTab(3, TabSheet50, "Fertigung Expert");
    buildTestLoopPage();
    PageControl2->setCurrentWidget(TabSheet47);
    m_main->AddPage(TabSheet46, "TabSheet46", "Fert_LF_3");
    // The limits were read before these grids existed.
    ShowCountLimits();

    // These only show another page or step: they stay open beside a run.
    for (QWidget *w : std::initializer_list<QWidget *>{Button260, Button263, Button266, Button268, Button269})
        RunLock::Navigation(w);
    connect(Button253, &QPushButton::clicked, this, [this] { Button253Click(); });
    connect(Button254, &QPushButton::clicked, this, [this] { Button254Click(); });
    connect(Button255, &QPushButton::clicked, this, [this] { Button255Click(); });
    connect(Button257, &QPushButton::clicked, this, [this] { Button257Click(); });
    connect(Button259, &QPushButton::clicked, this, [this] { Button259Click(); });
    connect(Button260, &QPushButton::clicked, this, [this] { Button260Click(); });
    connect(Button261, &QPushButton::clicked, this, [this] { Button261Click(); });
    connect(Button264, &QPushButton::clicked, this, [this] { Button264Click(); });
    connect(Button269, &QPushButton::clicked, this, [this] { Button269Click(); });
    WatchPage(m_main, TabSheet46, [this] { TabSheet46Show(); }, nullptr);
    connect(Button262, &QPushButton::clicked, this, [this] { Button262Click(); });
    connect(Button263, &QPushButton::clicked, this, [this] { Button263Click(); });
    // Both back buttons, Button263 and Button266, return to the first page through Button263Click.
    connect(Button266, &QPushButton::clicked, this, [this] { Button263Click(); });
    connect(Button268, &QPushButton::clicked, this, [this] { Button268Click(); });
    connect(Button265, &QPushButton::clicked, this, [this] { Button265Click(); });
    connect(m_pages->Button267, &QPushButton::clicked, this, [this] { Button267Click(); });
}

void TLfWizard::buildFirstPage()
{
    TabSheet47 = named(new QWidget, "TabSheet47");
    auto *layout = new QGridLayout(TabSheet47);

    GroupBox2 = named(new QGroupBox(" Sensor Info "), "GroupBox2");
    auto *info = new QGridLayout(GroupBox2);
    const char *captions[6] = {"Device", "Firmware Version", "Serial Number", "Modbus Slave ID", "Baudrate",
                               "Production date"};
    QLineEdit **copies[6] = {&Edit194, &Edit195, &Edit196, &Edit197, &Edit198, &Edit199};
    const char *names[6] = {"Edit194", "Edit195", "Edit196", "Edit197", "Edit198", "Edit199"};
    // Read-only copies of the main window's six info fields; TabSheet46Show refills them on every
    // showing.
    for (int k = 0; k < 6; ++k) {
        *copies[k] = copyField(names[k]);
        info->addWidget(new QLabel(captions[k]), k, 0);
        info->addWidget(*copies[k], k, 1);
    }

    GroupBox3 = named(new QGroupBox(" Typ "), "GroupBox3");
    auto *types = new QVBoxLayout(GroupBox3);
    Button253 = button("Button253", "Kestrom", "Kestrom");
    Button254 = button("Button254", "Marbeck ID 15", "Marbeck ID 15");
    Button255 = button("Button255", "Marbeck ID 16", "Marbeck ID 16");
    for (QPushButton *b : {Button253, Button254, Button255})
        types->addWidget(b);
    // The type and serial groups stay hidden until "End-Test" shows them through showEndTestSteps.
    GroupBox3->hide();

    GroupBox4 = named(new QGroupBox(" Angaben "), "GroupBox4");
    auto *serial = new QGridLayout(GroupBox4);
    Edit200 = edit("Edit200");
    Edit200->setMaxLength(5);
    // The validator accepts digits only, and the maximum length caps the serial at five of them.
    Edit200->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit200));
    Button257 = button("Button257", "write", "write");
    // The production database's "Next free No": the number goes into the
    // production page's serial field, which the data sheet's row takes.
    auto *nextFree = button("Button258", "Next free No", QString::fromUtf8("Nächste freie Nr"));
    serial->addWidget(new QLabel("Serial Number"), 0, 0);
    serial->addWidget(Edit200, 0, 1);
    serial->addWidget(Button257, 0, 2);
    serial->addWidget(nextFree, 1, 1, 1, 2);
    GroupBox4->hide();

    GroupBox5 = named(new QGroupBox(QString::fromUtf8(" Prüfschritt ")), "GroupBox5");
    auto *steps = new QGridLayout(GroupBox5);
    Button259 = button("Button259", "QP-Test", "QP-Test");
    Button260 = button("Button260", "End-Test", "End-Test");
    Button261 = button("Button261", "neuer Sensor", "neuer Sensor");
    Button262 = button("Button262", "kalibrieren", "kalibrieren");
    // Calibration is hidden until End-Test and enabled only by enableCalibrationBySerial.
    Button262->hide();
    Button262->setEnabled(false);
    steps->addWidget(Button259, 0, 0);
    steps->addWidget(Button260, 1, 0);
    steps->addWidget(Button262, 2, 0);
    steps->addWidget(Button261, 3, 0);

    GroupBox6 = named(new QGroupBox, "GroupBox6");
    auto *expert = new QVBoxLayout(GroupBox6);
    Button269 = button("Button269", "Expert", "Expert");
    expert->addWidget(Button269);

    layout->addWidget(GroupBox2, 0, 0, 2, 1);
    layout->addWidget(GroupBox3, 0, 1);
    layout->addWidget(GroupBox4, 1, 1);
    layout->addWidget(GroupBox5, 0, 2);
    layout->addWidget(GroupBox6, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(3, 1);
    PageControl2->addTab(TabSheet47, "Fertigung 1");
}

void TLfWizard::buildQpPage()
{
    TabSheet48 = named(new QWidget, "TabSheet48");
    auto *layout = new QGridLayout(TabSheet48);
    // A row is marked only in its counts column (1), and only when QpRowFails finds those counts
    // outside the row's limits.
    StringGrid5 = resistorGrid("StringGrid5", 4, 0, [this](int row, int column) { return column == 1 && QpRowFails(0, row); });
    StringGrid6 = resistorGrid("StringGrid6", 4, 1, [this](int row, int column) { return column == 1 && QpRowFails(1, row); });
    ProgressBar4 = bar("ProgressBar4");
    ProgressBar5 = bar("ProgressBar5");
    Edit203 = edit("Edit203");
    Edit203->setReadOnly(true);
    Edit203->setText("0");
    Button263 = button("Button263", QString::fromUtf8("zurück"), QString::fromUtf8("zurück"));
    QpCancel = cancelButton("QpCancel");

    layout->addWidget(label("LfHeadTestLabel", "Kopf Test", "Kopf Test"), 0, 0, 1, 4);
    const char *headers[3] = {"Counts", "min.", "max."};
    const char *headerNames[3] = {"LfQpCountsHeader", "LfQpMinHeader", "LfQpMaxHeader"};
    std::vector<std::pair<int, QLabel *>> titles;
    for (int c = 0; c < 3; ++c)
        titles.emplace_back(1 + c, label(headerNames[c], headers[c], headers[c]));
    // The titles sit over grid columns 1-3: counts, minimum and maximum.
    layout->addWidget(new GridColumnTitles(StringGrid5, titles), 1, 0, 1, 4);
    layout->addWidget(label("LfQpRangeOneLabel", "Messbereich 1", "Messbereich 1"), 2, 0);
    layout->addWidget(StringGrid5, 3, 0, 1, 4);
    layout->addWidget(ProgressBar4, 4, 0, 1, 4);
    layout->addWidget(label("LfQpRangeTwoLabel", "Messbereich 2", "Messbereich 2"), 5, 0);
    layout->addWidget(StringGrid6, 6, 0, 1, 4);
    layout->addWidget(ProgressBar5, 7, 0, 1, 4);
    // The temperature and the buttons as wide as their contents, not the grids.
    auto *temperature = new QHBoxLayout;
    temperature->addWidget(label("LfTemperatureTestLabel", "Temperatur Sensor Test", "Temperatur Sensor Test"));
    // The temperature field is as wide as "-000,00" plus 16 pixels of margin.
    Edit203->setMaximumWidth(Edit203->fontMetrics().horizontalAdvance("-000,00") + 16);
    temperature->addWidget(Edit203);
    temperature->addWidget(new QLabel(QString::fromUtf8("°C")));
    temperature->addStretch(1);
    layout->addLayout(temperature, 8, 0, 1, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button263);
    buttons->addWidget(QpCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons, 9, 0, 1, 4);
    layout->setRowStretch(10, 1);
    PageControl2->addTab(TabSheet48, "Fertigung QP");
}

void TLfWizard::buildCalibrationPage()
{
    TabSheet49 = named(new QWidget, "TabSheet49");
    auto *layout = new QGridLayout(TabSheet49);
    StringGrid7 = resistorGrid("StringGrid7", 2, 0);
    StringGrid8 = resistorGrid("StringGrid8", 2, 1);
    ProgressBar6 = bar("ProgressBar6");
    ProgressBar7 = bar("ProgressBar7");
    Memo6 = memo("Memo6", "651,52µS");
    Memo7 = memo("Memo7", "772,536µS");
    Memo8 = memo("Memo8", "9,258mS");
    Memo9 = memo("Memo9", "10,218mS");
    Button264 = button("Button264", "Nass Test", "Nass Test");
    Button265 = button("Button265", "Testprotokoll erstellen", "Testprotokoll erstellen");
    Button265->setEnabled(false);
    Button266 = button("Button266", QString::fromUtf8("zurück"), QString::fromUtf8("zurück"));
    CalibrationCancel = cancelButton("CalibrationCancel");

    layout->addWidget(StringGrid7, 0, 0);
    layout->addWidget(ProgressBar6, 1, 0);
    layout->addWidget(StringGrid8, 0, 1);
    layout->addWidget(ProgressBar7, 1, 1);
    layout->addWidget(Memo6, 2, 0);
    layout->addWidget(Memo8, 2, 1);
    layout->addWidget(Memo7, 3, 0);
    layout->addWidget(Memo9, 3, 1);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Button264, Button265, Button266, CalibrationCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons, 4, 0, 1, 2);
    PageControl2->addTab(TabSheet49, "Fertigung CAL");
}

void TLfWizard::buildTestLoopPage()
{
    TabSheet51 = named(new QWidget, "TabSheet51");
    auto *layout = new QGridLayout(TabSheet51);
    Label324 = label("Label324", "Messbereich 1", "Messbereich 1");
    Label342 = label("Label342", "Meas. Value [µS]", "Meas. Value [µS]");
    StringGrid9 = grid("StringGrid9", 2);
    // The test-loop grid is not a resistor grid: its first cell always reads "Value 1".
    StringGrid9->setItemDelegate(new LfGridDelegate(StringGrid9, [] { return QStringLiteral("Value 1"); }, nullptr));
    ProgressBar8 = bar("ProgressBar8");
    Button268 = button("Button268", "back", "back");
    TestLoopCancel = cancelButton("TestLoopCancel");
    layout->addWidget(Label324, 0, 0, 1, 2);
    layout->addWidget(new GridColumnTitles(StringGrid9, {{0, label("LfReferenceHeader", "Reference", "Reference")},
                                                         {1, Label342}}),
                      1, 0, 1, 2);
    layout->addWidget(StringGrid9, 2, 0, 1, 2);
    layout->addWidget(ProgressBar8, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button268);
    buttons->addWidget(TestLoopCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setRowStretch(5, 1);
    PageControl2->addTab(TabSheet51, "TestLoop Kunde");
}

QPlainTextEdit *TLfWizard::SetMemo(int set) const
{
    // Sets 0 and 2 map to the µS memos (651,52 and 772,536 µS), and sets 1 and 3 to the mS memos
    // (9,258 and 10,218 mS). An index outside 0-3 gives nullptr.
    QPlainTextEdit *const memos[4] = {Memo6, Memo8, Memo7, Memo9};
    return set >= 0 && set < 4 ? memos[set] : nullptr;
}

// Clears the counts column and writes the range's resistor names into column 0, in the order of
// LfRangeResistors.
void TLfWizard::prepareResistorGrid(QTableWidget *grid, int range)
{
    for (int row = 0; row < 4; ++row) {
        grid->item(row, 1)->setText(QString());
        grid->item(row, 0)->setText(LfResistorNames[size_t(LfRangeResistors(range)[size_t(row)])]);
    }
}

bool TLfWizard::QpRowFails(int range, int row) const
{
    const QTableWidget *g = range == 0 ? StringGrid5 : StringGrid6;
    const QTableWidgetItem *item = g->item(row, 1);
    // An empty counts cell, not yet measured, never counts as failing.
    if (!item || item->text().isEmpty())
        return false;
    // The minimum and maximum come from the same LfCountLimits entries that ShowCountLimits writes
    // into columns 2 and 3.
    return !LfCountsWithin(LfCountsOf(item->text()), LfCountLimits[size_t(vellix3::CountLimitIndex(range, row, false))],
                           LfCountLimits[size_t(vellix3::CountLimitIndex(range, row, true))]);
}

// Switches the sensor to range 0, then range 1, and measures that range's four resistors under
// run. On any failure it returns false, and reading and bit describe the step that failed. A
// reading that sweep.accept rejects is marked BadCounts.
bool TLfWizard::sweepRanges(LfRun &run, const RangeSweep &sweep, LfRun::Reading &reading, int &bit)
{
    for (int range = 0; range < 2; ++range) {
        m_pages->WriteRangeRegister(uint16_t(range));
        // A false Wait ends the sweep before any resistor of this range is measured.
        if (!run.Wait(3000))
            return false;
        // At range 0 both bars start again from 0. At range 1 only bar 1 is reset, so bar 0 keeps
        // its full 4.
        if (range == 0)
            sweep.bars[0]->setValue(0);
        sweep.bars[1]->setValue(0);
        for (int n = 0; n < 4; ++n) {
            bit = LfRangeResistors(range)[size_t(n)];
            reading = run.Measure(bit, QString("Messung %1. Widerstand - Bereich %2").arg(n + 1).arg(range + 1),
                                  sweep.waits(range, n));
            if (reading.outcome != LfRun::Outcome::Counts)
                return false;
            if (!sweep.accept(range, n, reading)) {
                reading.outcome = LfRun::Outcome::BadCounts;
                return false;
            }
            sweep.grids[range]->item(n, 1)->setText(LfCountsText(reading.counts));
            // For example, the third resistor of range 1 (n=2) sets bar 1 to 3.
            sweep.bars[range]->setValue(n + 1);
        }
    }
    return true;
}

// ---------------------------------------------------------------- step buttons

void TLfWizard::Button265Click()
{
    // Nothing happens without a protocol window to take the data sheet.
    if (m_main->RefusedByRun() || !m_pages->ProtocolWindow)
        return;
    LfDataSheetData d;
    d.baudRate = m_main->Edit5->text();
    d.modbusId = m_main->Edit4->text();
    d.firmware = m_main->Edit2->text();
    d.serialNumber = m_main->Edit3->text();
    d.testDate = Edit199->text();
    // The termination is true only for the value 1 that step 3 of the configuration read stored.
    d.termination = LfRecord.Termination == 1;
    d.rangeMountingType = LfRecord.RangeMountingType;
    m_pages->ProtocolWindow->CreateLfDataSheet(d);
}

void TLfWizard::Button259Click()
{
    if (m_main->RefusedByRun())
        return;
    showEndTestSteps(false);
    Edit203->setText("0");
    PageControl2->setCurrentWidget(TabSheet48);
    RunLfQpTest();
}

void TLfWizard::Button262Click()
{
    if (m_main->RefusedByRun())
        return;
    for (int set = 0; set < 4; ++set)
        SetMemo(set)->clear();
    PageControl2->setCurrentWidget(TabSheet49);
    // The back button is disabled for the whole calibration and enabled again afterwards, whatever
    // its outcome.
    Button266->setEnabled(false);
    RunLfCalibration();
    Button266->setEnabled(true);
}

void TLfWizard::Button263Click()
{
    PageControl2->setCurrentWidget(TabSheet47);
}

void TLfWizard::Button267Click()
{
    if (m_main->RefusedByRun())
        return;
    m_main->ShowPage(TabSheet46);
    PageControl2->setCurrentWidget(TabSheet51);
    // The tree shows where the page is: the production child, not "Parameter".
    selectNodeOfPage(m_main, TabSheet46, TabSheet46);
    RunLfTestLoop();
}

void TLfWizard::Button268Click()
{
    m_main->ShowPage(m_pages->TabSheet3);
    PageControl2->setCurrentWidget(TabSheet47);
    // Returns the tree to the pages' "TabSheet3" child as it shows that page.
    selectNodeOfPage(m_main, m_pages->TabSheet3, TabSheet46);
}

void TLfWizard::TabSheet46Show()
{
    // Copies the main window's six info fields, in the order of the sensor info captions, then
    // resets the wizard to its first page with the end-test steps hidden.
    QLineEdit *info[6] = {m_main->Edit1, m_main->Edit2, m_main->Edit3, m_main->Edit4, m_main->Edit5, m_main->Edit6};
    QLineEdit *copies[6] = {Edit194, Edit195, Edit196, Edit197, Edit198, Edit199};
    for (int k = 0; k < 6; ++k)
        copies[k]->setText(info[k]->text());
    showEndTestSteps(false);
    enableCalibrationBySerial();
    Button259->show();
    Button260->show();
    PageControl2->setCurrentWidget(TabSheet47);
}

void TLfWizard::showEndTestSteps(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{GroupBox3, GroupBox4, Button262})
        w->setVisible(on);
}

void TLfWizard::enableCalibrationBySerial()
{
    // Calibration needs a serial of 100 or more. For example, "99" disables it and "100" enables
    // it, while text that is not a number counts as 0.
    Button262->setEnabled(ParseInteger(Edit196->text()).value_or(0) >= 100);
}

void TLfWizard::Button260Click()
{
    // Only shows other groups and sends nothing, so it needs no run refusal.
    showEndTestSteps(true);
    Button259->hide();
    Button260->hide();
}

void TLfWizard::Button261Click()
{
    if (m_main->RefusedByRun())
        return;
    showEndTestSteps(false);
    Button259->show();
    Button260->show();
    Edit200->clear();
    // Resets the program's side only: slave ID 1, baud index 0 and 9600 shown. Nothing is written
    // to the sensor here before Button5Click.
    CurrentSlaveId = 1;
    m_pages->ApplyBaudIndex(0);
    m_main->ComboBox1->setCurrentIndex(0);
    m_main->Edit5->setText("9600");
    if (m_pages->ProtocolWindow)
        m_pages->ProtocolWindow->SetDeliveryGroupsEnabled(true);
    Edit197->setText("1");
    Edit198->setText("9600");
    m_main->Button5Click();
}

// Kestrom: range 0, ID 1, baud index 0, and the window's delivery groups left enabled. The two
// Marbeck variants use range 2, ID 15 or 16, baud index 1, and lock those groups.
void TLfWizard::Button253Click() { deliveryVariant(0, 1, 0, true); }
void TLfWizard::Button254Click() { deliveryVariant(2, 15, 1, false); }
void TLfWizard::Button255Click() { deliveryVariant(2, 16, 1, false); }

void TLfWizard::deliveryVariant(uint16_t range, uint8_t slaveId, int baudIndex, bool protocolGroups)
{
    if (m_main->RefusedByRun())
        return;
    {
        // Each return inside this block ends the lock, which restores the four groups. The failure
        // dialog after the block therefore opens with the wizard unlocked.
        StepLock lock(m_main, m_pages, {GroupBox3, GroupBox4, GroupBox5, GroupBox6});
        m_pages->WriteRangeRegister(range);
        BusyWait(1500);
        m_main->statusBar()->showMessage("Messbereich schreiben");
        // The record takes the new range after the fixed 1500 ms wait; the write's result is not
        // checked.
        LfRecord.RangeMountingType = range;
        // Only a new address or rate needs the proof that the sensor answers there.
        bool moved = false;
        if (CurrentSlaveId != slaveId) {
            // A refused ID change ends the variant without a message of its own here.
            if (!m_main->ChangeSlaveId(slaveId))
                return;
            Edit197->setText(m_main->Edit4->text());
            moved = true;
        }
        BusyWait(500);
        // The rate is written only when the pages' baud combo shows a different index from the
        // variant's.
        if (m_pages->ComboBox15->currentIndex() != baudIndex) {
            moved = true;
            PrepareSingleWrite(CommandBlock, 6, LfRegister::BaudRate, uint16_t(baudIndex));
            CommandBlock.SlaveId = CurrentSlaveId;
            // The program's speed follows only a write that went out.
            if (!m_main->CmdTimerTimer())
                return;
            m_main->statusBar()->showMessage("schreibe neue Baudrate");
            BusyWait(1000);
            m_pages->ApplyBaudIndex(baudIndex);
            Edit198->setText(m_main->Edit5->text());
            m_main->statusBar()->showMessage("Neue Baudrate geschrieben");
        }
        if (m_pages->ProtocolWindow)
            m_pages->ProtocolWindow->SetDeliveryGroupsEnabled(protocolGroups);
        // The check's own status does not hide what the variant did.
        const QString done = m_main->statusBar()->currentMessage();
        // When neither the ID nor the rate changed, the answer check is skipped. On success the
        // variant's own status message is put back.
        if (!moved || sensorAnswers()) {
            m_main->statusBar()->showMessage(done);
            return;
        }
    }
    const QString text = QString("The sensor does not answer at ID %1 and %2 baud.")
                             .arg(CurrentSlaveId)
                             .arg(m_pages->ComboBox15->currentText());
    m_main->statusBar()->showMessage(text);
    Dialogs::message(text, QString(), m_main);
}

bool TLfWizard::sensorAnswers()
{
    // The whole configuration read: it ends only on answers to each of its steps,
    // which the send timer sends for this step.
    const LineHold::TimedSends readSteps;
    // The step tag is reset so the chain starts at step 1. Only step 7 sets the tag back to 0, so
    // a 0 here means every step was answered.
    SetTag(m_pages->TabSheet3, 0);
    m_pages->ReadConfigStepLf();
    QElapsedTimer clock;
    clock.start();
    // Polls every 10 ms for at most 3000 ms.
    while (Tag(m_pages->TabSheet3) != 0 && clock.elapsed() < 3000)
        BusyWait(10);
    const bool ended = Tag(m_pages->TabSheet3) == 0;
    // A read left half-way must not go on with a later answer.
    SetTag(m_pages->TabSheet3, 0);
    return ended;
}

void TLfWizard::Button257Click()
{
    // Refused before anything is checked or said: a box would hold the run.
    if (m_main->RefusedByRun())
        return;
    const std::optional<long long> shown = ParseInteger(m_main->Edit3->text());
    if (!shown) {
        Dialogs::message(NotANumberMessage(m_main->Edit3->text()), QString(), m_main);
        return;
    }
    // The record takes the shown serial before the check, even when no write follows.
    LfRecord.SerienNr = uint16_t(*shown);
    // 99 is the only serial that allows a write. Any other number means the sensor already has
    // one.
    if (*shown != 99) {
        Dialogs::message("Der Sensor hat bereits eine Seriennummer bekommen!", QString(), m_main);
        enableCalibrationBySerial();
        return;
    }
    if (!Dialogs::question(QString::fromUtf8("Soll die Seriennummer in den Sensor übertragen werden?"), QString(),
                           m_main))
        return;
    bool written = false;
    {
        StepLock lock(m_main, m_pages, {GroupBox3, GroupBox4, GroupBox5, GroupBox6});
        // Stops reading the same way StopReadingPrefix does, inside the lock.
        m_main->ReadTimer->stop();
        SetTag(m_pages->SpeedButton17, 0);
        m_pages->SpeedButton17->setText(T("IDS_69"));
        BusyWait(50);
        written = WriteSerialNumber(m_main, Edit200);
        if (written) {
            BusyWait(1000);
            // The production date is written only after the serial write succeeded, with a 1000 ms
            // wait on each side.
            WriteProductionDate(m_main);
            BusyWait(1000);
        }
    }
    if (written) {
        // What the sensor reported after the writes, not what was typed.
        Edit196->setText(m_main->Edit3->text());
        Edit199->setText(m_main->Edit6->text());
        const std::optional<long long> now = ParseInteger(m_main->Edit3->text());
        if (now)
            LfRecord.SerienNr = uint16_t(*now);
        if (now != ParseInteger(Edit200->text()))
            Dialogs::message("The sensor did not confirm the serial number " + Edit200->text() + ": it reports "
                                 + m_main->Edit3->text() + ".",
                             QString(), m_main);
    }
    enableCalibrationBySerial();
}

void TLfWizard::Button264Click()
{
    if (m_main->RefusedByRun() || !Nasstest)
        return;
    {
        StepLock lock(m_main, m_pages, {Button264, Button265, Button266});
        // The wet test runs in range 0. The dialog opens only after this block's lock is released.
        m_pages->WriteRangeRegister(0);
        BusyWait(1500);
        if (RunLock::Ending()) {
            // The program is closing: the sensor goes back to its own range, and no dialog opens.
            m_pages->WriteRangeRegister(uint16_t(LfRecord.RangeMountingType));
            BusyWait(250);
            return;
        }
    }
    Nasstest->Bind(m_main, m_pages);
    Nasstest->Prepare();
    Nasstest->exec();
    // Tag 1 on the dialog, which Prepare sets back to 0 for each showing, enables the protocol
    // button.
    if (Tag(Nasstest) == 1)
        Button265->setEnabled(true);
}

void TLfWizard::Button269Click()
{
    // Below firmware 300 the production page keeps its protocol button. From 300 up the boxes get
    // the resistor names, the button is hidden until TabSheet29Hide shows it again, and the range
    // label gets "Tauch" for codes 0-1 and "Rohr" for codes 2-3.
    if (m_main->FirmwareVersion < 300) {
        m_pages->Button248->show();
    } else {
        for (int bit = 0; bit < 8; ++bit)
            m_pages->ResistorBox(bit)->setText(LfResistorNames[size_t(bit)]);
        m_pages->Button248->hide();
        const int type = LfRecord.RangeMountingType;
        const QString range = LfRangeText(type);
        if (!range.isEmpty())
            m_pages->Label221->setText(range + (type < 2 ? " Tauch" : " Rohr"));
    }
    m_main->ShowPage(m_pages->TabSheet29);
}

// Column 2 gets each row's minimum and column 3 its maximum. A missing item is created, and rows
// or columns the grid lacks are skipped.
void TLfWizard::ShowCountLimits()
{
    QTableWidget *const grids[2] = {StringGrid5, StringGrid6};
    for (int range = 0; range < 2; ++range) {
        QTableWidget *grid = grids[range];
        for (int row = 0; row < 4 && row < grid->rowCount(); ++row)
            for (int column : {2, 3}) {
                if (column >= grid->columnCount())
                    continue;
                const uint16_t limit = LfCountLimits[size_t(vellix3::CountLimitIndex(range, row, column == 3))];
                if (QTableWidgetItem *item = grid->item(row, column))
                    item->setText(QString::number(limit));
                else
                    grid->setItem(row, column, new QTableWidgetItem(QString::number(limit)));
            }
    }
}
