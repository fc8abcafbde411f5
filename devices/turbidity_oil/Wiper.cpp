/*
 * Builds the "Wiper" tab as grid rows, each with a label, a field and its own write button. All
 * rows except the interval and operations lists are hidden, and those two lists' own write buttons
 * are hidden too, so only "write changes" writes. Choosing a list item marks its panel;
 * Button346Click writes each marked list through Button344Click or Button343Click and then clears
 * its mark. ShowInterval and ShowOperations take register values from the configuration read and
 * turn them back into list indices.
 */
#include "devices/turbidity_oil/Wiper.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"
#include "app/Tags.h"
#include "devices/turbidity_oil/PlusFamilies.h"
#include "devices/turbidity_oil/core/plus_values.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/wait.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStatusBar>

using namespace pagewidgets;

namespace {

// A combo-index setting whose values run from 0 to items-1. The interval uses indexBase 0 and the
// operations list uses 1, the same offsets that ShowInterval and ShowOperations undo when reading
// back.
RegisterSetting listSetting(QComboBox *combo, int items, int indexBase, uint16_t reg, const char *status)
{
    RegisterSetting s;
    s.source = combo;
    s.rule.kind = ValueRule::ComboIndex;
    s.rule.min = 0;
    s.rule.max = items - 1;
    s.rule.indexBase = indexBase;
    s.reg = reg;
    s.status = status;
    return s;
}

// Every number row writes an integer with function 0x60 within [min, max].
RegisterSetting wiperNumber(QLineEdit *edit, int min, int max, uint16_t reg, const char *status)
{
    return PlusIntegerSetting(edit, min, max, 0x60, reg, status);
}

// The frame around the combo is the widget that carries the list's change mark, so the mark is
// tested on the panel and not on the combo.
QFrame *comboPanel(const char *name, QComboBox *combo)
{
    auto *panel = named(new QFrame, name);
    auto *box = new QHBoxLayout(panel);
    box->setContentsMargins(3, 3, 3, 3);
    box->addWidget(combo);
    return panel;
}

} // namespace

TWiperPage::TWiperPage(TMainForm *main) : QObject(main), m_main(main)
{
    setObjectName("WiperPage");
    TabSheet63 = new QWidget;
    auto *grid = new QGridLayout(TabSheet63);

    ComboBox23 = named(new QComboBox, "ComboBox23");
    ComboBox23->addItems({"normal", "360 degree"});
    ComboBox23->setCurrentIndex(0);
    // The mode has no register, so its combo stays disabled on "normal".
    ComboBox23->setEnabled(false);
    Panel90 = comboPanel("Panel90", ComboBox23);
    Button345 = button("Button345", "write", "schreiben");
    QWidget *modeLabel = label("WiperModeLabel", "Wiper mode", "Wischermodus");
    addFieldRow(grid, 0, 0, modeLabel, Panel90, Button345);

    ComboBox24 = named(new QComboBox, "ComboBox24");
    ComboBox24->addItems(WiperIntervalItems());
    // The interval starts with no selection until a configuration read sets it; the operations
    // list starts on its first item.
    ComboBox24->setCurrentIndex(-1);
    Panel91 = comboPanel("Panel91", ComboBox24);
    Button344 = button("Button344", "write", "schreiben");
    addFieldRow(grid, 1, 0, label("WiperIntervalLabel", "Interval", "Intervall"), Panel91, Button344);

    ComboBox25 = named(new QComboBox, "ComboBox25");
    ComboBox25->addItems(WipingOperationItems());
    ComboBox25->setCurrentIndex(0);
    Panel92 = comboPanel("Panel92", ComboBox25);
    Button343 = button("Button343", "write", "schreiben");
    addFieldRow(grid, 2, 0, label("WiperOperationsLabel", "Wiping operations", "Wischvorgänge"), Panel92, Button343);

    Button346 = button("Button346", "write changes", "Änderungen schreiben");
    grid->addWidget(Button346, 3, 1);

    Edit274 = DigitsOnly(edit("Edit274"));
    Button340 = button("Button340", "write", "schreiben");
    QWidget *switchOff = label("WiperSwitchOffLabel", "Switch-off value", "Abschaltwert");
    addFieldRow(grid, 4, 0, switchOff, Edit274, Button340);
    Edit275 = DigitsOnly(edit("Edit275"));
    Button341 = button("Button341", "write", "schreiben");
    QWidget *left = label("WiperHallLeftLabel", "Left Hall  correction [ms]", "Korrektur Hall links [ms]");
    addFieldRow(grid, 5, 0, left, Edit275, Button341);
    Edit276 = DigitsOnly(edit("Edit276"));
    Button342 = button("Button342", "write", "schreiben");
    QWidget *right = label("WiperHallRightLabel", "Right Hall  correction [ms]", "Korrektur Hall rechts [ms]");
    addFieldRow(grid, 6, 0, right, Edit276, Button342);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(3, 1);

    // The mode has no register; the single writes and the rows below run from
    // "write changes" or not at all.
    for (QWidget *w : std::initializer_list<QWidget *>{modeLabel, Panel90, Button345, Button344, Button343, switchOff,
                                                       Edit274, Button340, left, Edit275, Button341, right, Edit276,
                                                       Button342})
        w->hide();
    // The page is added only after the unused rows are hidden.
    m_main->AddPage(TabSheet63, "TabSheet63", "Wiper");

    connect(Button340, &QPushButton::clicked, this, [this] { Button340Click(); });
    connect(Button341, &QPushButton::clicked, this, [this] { Button341Click(); });
    connect(Button342, &QPushButton::clicked, this, [this] { Button342Click(); });
    connect(Button343, &QPushButton::clicked, this, [this] { Button343Click(); });
    connect(Button344, &QPushButton::clicked, this, [this] { Button344Click(); });
    connect(Button345, &QPushButton::clicked, this, [this] { Button345Click(); });
    connect(Button346, &QPushButton::clicked, this, [this] { Button346Click(); });
    // QComboBox::activated is emitted only on a user's choice, not on setCurrentIndex. So a
    // configuration read through ShowInterval or ShowOperations never marks a panel as changed.
    connect(ComboBox24, &QComboBox::activated, this, [this] { ComboBox24Change(); });
    connect(ComboBox25, &QComboBox::activated, this, [this] { ComboBox25Change(); });
}

bool TWiperPage::Button344Click()
{
    // Ten interval items map to register values 0..9.
    return Completed(WriteRegisterSetting(
        m_main, listSetting(ComboBox24, 10, 0, PlusRegister::WiperInterval, "Write new wiper interval")));
}

bool TWiperPage::Button343Click()
{
    // Five items with indexBase 1 give register values 1..5.
    return Completed(WriteRegisterSetting(
        m_main, listSetting(ComboBox25, 5, 1, PlusRegister::WipingOperations, "Write new wiping operations")));
}

bool TWiperPage::Button340Click()
{
    // Accepted switch-off values run from 1 to 5999.
    return Completed(WriteRegisterSetting(
        m_main, wiperNumber(Edit274, 1, 5999, PlusRegister::WiperSwitchOff, "Write new switch-off value")));
}

bool TWiperPage::Button341Click()
{
    // The left and right Hall corrections each accept 0..1999.
    return Completed(WriteRegisterSetting(
        m_main, wiperNumber(Edit275, 0, 1999, PlusRegister::HallLeft, "Write new left hall delay value")));
}

bool TWiperPage::Button342Click()
{
    return Completed(WriteRegisterSetting(
        m_main, wiperNumber(Edit276, 0, 1999, PlusRegister::HallRight, "Write new right hall delay value")));
}

// A tag of 1 on Panel91 or Panel92 means the user changed that list since its last write.
void TWiperPage::Button346Click()
{
    // Pressed without a change, it says so rather than stopping the reading for nothing.
    if (Tag(Panel91) != 1 && Tag(Panel92) != 1) {
        Dialogs::message("No wiper setting was changed: nothing to write.", QString(), m_main);
        return;
    }
    if (!Dialogs::question("   Write changes?   ", QString(), m_main))
        return;
    // Cyclic reading is stopped and given 500 ms before the first write. Nothing in this method
    // starts it again.
    m_main->StopCyclicReading();
    BusyWait(500);
    ShowStatusKey(m_main->statusBar(), "IDS_87");
    if (Tag(Panel91) == 1) {
        // The mark is cleared whatever the write returned.
        Button344Click();
        ClearMark(Panel91);
        // The 500 ms wait follows the interval write whether or not an operations write comes
        // after it.
        BusyWait(500);
    }
    if (Tag(Panel92) == 1) {
        Button343Click();
        ClearMark(Panel92);
    }
}

void TWiperPage::ComboBox24Change() { MarkPanel(Panel91); }
void TWiperPage::ComboBox25Change() { MarkPanel(Panel92); }

// Example: value 3 selects index 3 ("10 min"). Any value of 10 or more leaves the selection as it
// was.
void TWiperPage::ShowInterval(uint16_t value)
{
    if (value < uint16_t(ComboBox24->count()))
        ComboBox24->setCurrentIndex(value);
}

// The device counts operations from 1, so value 1 selects index 0. Both 0 and any value above the
// item count are ignored.
void TWiperPage::ShowOperations(uint16_t value)
{
    if (value >= 1 && value <= uint16_t(ComboBox25->count()))
        ComboBox25->setCurrentIndex(value - 1);
}
