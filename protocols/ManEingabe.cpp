/*
 * Manual entry of measured and reference values for two measuring ranges, tied to a sensor on the
 * main window's serial port. Selecting a radio button writes the range into register 208 through
 * WriteSensorRange. While that write is waited for, both radio buttons are disabled and the change
 * is flagged; afterwards only the chosen range's grid is enabled. Entering a grid's measured-value
 * column switches measuring on in the fitting page. Every way of closing goes through done, which
 * refuses while a range change waits and otherwise runs FormClose once: it stops measuring and
 * writes CloseRange back.
 */
#include "protocols/ManEingabe.h"

#include "app/Main.h"
#include "app/core/transport.h"
#include "app/Forms.h"
#include "app/GridColumnTitles.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"
#include "platform/wait.h"
#include "protocols/FixedGrid.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// The register that holds the range code; the close writes CloseRange into it as well.
constexpr int kRangeRegister = 208;

QLabel *Head(const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}

// Does nothing when the main window or its fitting page does not exist.
void SetMeasuring(bool on)
{
    if (MainForm && MainForm->FittingPage)
        MainForm->FittingPage->SetMeasuring(on);
}

} // namespace

bool WriteSensorRange(int code, bool tellWhenClosed)
{
    if (!MainForm)
        return false;
    // A closed port sends nothing; the close path passes false so that no message appears then.
    if (!MainForm->ApdComPort1->isOpen()) {
        if (tellWhenClosed)
            Dialogs::message(T("IDS_56"));
        return false;
    }
    // The read timer is stopped before the single write is prepared in CommandBlock; CmdTimerTimer
    // sends it, and its result becomes the return value.
    MainForm->ReadTimer->stop();
    PrepareSingleWrite(CommandBlock, 6, kRangeRegister, uint16_t(code));
    return MainForm->CmdTimerTimer();
}

TManEingabe::TManEingabe(QWidget *parent) : QDialog(parent)
{
    setObjectName("ManEingabe");
    setWindowTitle("Referenz/Messwert Eingabe");
    resize(601, 399);
    auto *layout = new QGridLayout(this);
    RadioButton1 = new QRadioButton(QString::fromUtf8("Messbereich 0-3000µS"));
    RadioButton1->setObjectName("RadioButton1");
    // Range 1 is checked before the toggled connections exist, so no range is written at
    // construction and only StringGrid1 takes input.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton("Messbereich 0-120mS");
    RadioButton2->setObjectName("RadioButton2");
    StringGrid1 = FixedGrid("StringGrid1", 10, 2);
    StringGrid2 = FixedGrid("StringGrid2", 10, 2);
    StringGrid2->setEnabled(false);
    Button8 = new QPushButton(QString::fromUtf8("übernehmen..."));
    Button8->setObjectName("Button8");
    // Not auto-default, so pressing Enter does not press it.
    Button8->setAutoDefault(false);

    layout->addWidget(RadioButton1, 0, 0, 1, 2);
    layout->addWidget(RadioButton2, 0, 2, 1, 2);
    layout->addWidget(new GridColumnTitles(StringGrid1, {{0, Head("Label2", QString::fromUtf8("Messwert [µS]"))},
                                                        {1, Head("Label1", QString::fromUtf8("Referenz [µS]"))}}),
                      1, 0, 1, 2);
    layout->addWidget(new GridColumnTitles(StringGrid2, {{0, Head("Label4", "Messwert [mS]")},
                                                        {1, Head("Label3", "Referenz [mS]")}}),
                      1, 2, 1, 2);
    layout->addWidget(StringGrid1, 2, 0, 1, 2);
    layout->addWidget(StringGrid2, 2, 2, 1, 2);
    layout->addWidget(Button8, 3, 0, 1, 4, Qt::AlignCenter);

    // The class library runs a radio's click when it becomes selected, by a click or by code.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    // Only the new column matters; the new row is ignored.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int, int column) { StringGrid1SelectCell(column); });
    connect(StringGrid2, &QTableWidget::currentCellChanged, this,
            [this](int, int column) { StringGrid2SelectCell(column); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
}

void TManEingabe::changeRange(int range)
{
    // m_changing keeps done from closing the dialog until the change is complete.
    m_changing = true;
    SetMeasuring(false);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    BusyWait(500);
    // Range 2 is written as code 1 and range 1 as code 0; the second wait follows only a write
    // that was sent.
    if (WriteSensorRange(range == 2 ? 1 : 0))
        BusyWait(1000);
    for (QTableWidget *g : {StringGrid1, StringGrid2}) {
        const QSignalBlocker quiet(g);   // placing the cell is no selection by the operator
        g->setCurrentCell(0, 1);
    }
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
    // Only the grid of the chosen range takes input.
    StringGrid1->setEnabled(range == 1);
    StringGrid2->setEnabled(range == 2);
    m_changing = false;
}

void TManEingabe::RadioButton1Click()
{
    changeRange(1);
}

void TManEingabe::RadioButton2Click()
{
    changeRange(2);
}

void TManEingabe::FormShow()
{
    // When the dialog is shown by code, both grids start on row 0 of the reference column.
    for (QTableWidget *g : {StringGrid1, StringGrid2}) {
        const QSignalBlocker quiet(g);
        g->setCurrentCell(0, 1);
    }
}

void TManEingabe::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, keep the cells that are current.
    if (!event->spontaneous())
        FormShow();
}

void TManEingabe::StringGrid1SelectCell(int column)
{
    // Column 0 is the measured-value column: entering it starts measuring, while leaving it does
    // not stop it.
    if (column == 0)
        SetMeasuring(true);
}

void TManEingabe::StringGrid2SelectCell(int column)
{
    if (column == 0)
        SetMeasuring(true);
}

void TManEingabe::Button8Click()
{
    accept();
}

void TManEingabe::FormClose()
{
    // Measuring stops whichever column is current.
    SetMeasuring(false);
    // Back to the range the sensor is delivered with, not whatever was typed last.
    // A closed port was reported when the range was to be switched; nothing changed then.
    if (CloseRange >= 0 && WriteSensorRange(CloseRange, false))
        BusyWait(1000);
}

void TManEingabe::done(int result)
{
    // A range change still waits for its write: the dialog stays.
    if (m_changing || m_closing)
        return;
    // m_closing keeps a second done, arriving during FormClose's wait, from closing the dialog
    // twice.
    m_closing = true;
    FormClose();
    m_closing = false;
    QDialog::done(result);
}

void TManEingabe::reject()
{
    done(QDialog::Rejected);
}

void TManEingabe::closeEvent(QCloseEvent *event)
{
    // The event is always ignored; when done does end the dialog, it hides the dialog itself.
    event->ignore();
    done(QDialog::Rejected);
}
