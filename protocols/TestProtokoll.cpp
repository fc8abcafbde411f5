/*
 * Builds and runs the test-protocol dialog: four tabs (coil test, own certificate, OEM
 * certificate, data sheet) laid out in code with fixed geometry, whose fields the opener methods
 * fill and the request builders read back into DocumentRequest values that makeDocument turns into
 * PDF files. Buttons registered in m_wanted keep an operator-wanted state that applyLocks combines
 * with a run counter, so each Run object disables them while it lives and restores the previous
 * refusal text when it ends. Sensor actions (coil test, range change, control read) go through
 * MainForm's command path and wait with BusyWait, comparing answer counters to tell a fresh reply
 * from an older one. Making a document sets ProtocolCreated and closes with Accepted; FormShow
 * clears that state on every non-spontaneous show.
 */
#include "protocols/TestProtokoll.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/RunLock.h"
#include "app/Tags.h"
#include "database/core/records.h"
#include "platform/core/end_signals.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"
#include "platform/wait.h"
#include "app/core/transport.h"
#include "protocols/core/documents.h"
#include "protocols/Abweichung.h"
#include "protocols/FixedGrid.h"
#include "protocols/Hilfe.h"
#include "protocols/ManEingabe.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/article_numbers.h"
#include "protocols/core/test_values.h"

#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

// Background of a field the operator still has to fill; PaintRequired and the combo-box handlers
// switch between it and FilledColour.
QColor RequiredColour()
{
    return QColor(255, 229, 153);   // 0x99E5FF, stored as BGR
}

// Background of a required field once it holds a value; replaces RequiredColour in the same
// widgets.
QColor FilledColour()
{
    return QColor(192, 220, 192);   // money green
}

namespace {

// File names of the two help PDFs, looked up by FindHelpFile when the own or the OEM tab's help
// button is pressed.
const QString kHelpOwn = QStringLiteral("Vellix Zertifikat Generator Kurzbeschreibung.pdf");
const QString kHelpOem = QStringLiteral("Vellix Zertifikat Generator Marbeck Kurzbeschreibung.pdf");

// Sets both the Base and the Button palette roles, so the same call colours a line edit and a
// combo box alike.
void Paint(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
}

// Decides by emptiness only: a field holding just spaces counts as filled and turns the filled
// colour.
void PaintRequired(QLineEdit *edit)
{
    Paint(edit, edit->text().isEmpty() ? RequiredColour() : FilledColour());
}

// Reparents, names and positions a freshly made widget and returns it with its own type, so
// creation and assignment to a member fit in one expression.
template <class W>
W *Place(W *w, QWidget *parent, const char *name, int x, int y, int width, int height)
{
    w->setParent(parent);
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

// Caption labels are unnamed and 22 px high; their text is the only way to find them again, which
// WidenTo relies on.
QLabel *Text(QWidget *parent, const QString &text, int x, int y, int width = 115, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, width, 22);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Line edits are read-only unless the caller passes false, so only fields the operator must type
// are made editable explicitly.
QLineEdit *Field(QWidget *parent, const char *name, int x, int y, int width = 120, bool readOnly = true,
                 const QString &text = QString())
{
    auto *e = Place(new QLineEdit(text), parent, name, x, y, width, 22);
    e->setReadOnly(readOnly);
    return e;
}

// Gives the caption `text` of `parent` the width `width`.
void WidenTo(QWidget *parent, const QString &text, int width)
{
    // Searches direct children only, so a caption of the same text inside a nested group box is
    // left alone; every direct caption with that exact text is resized.
    for (QLabel *l : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (l->text() == text)
            l->resize(width, l->height());
}

// Not auto-default, so pressing Enter in a line edit of the dialog does not click one of these
// buttons.
QPushButton *Button(QWidget *parent, const char *name, const QString &caption, int x, int y, int width)
{
    auto *b = Place(new QPushButton(caption), parent, name, x, y, width, 26);
    b->setAutoDefault(false);
    return b;
}

// Starts with no item selected (index -1) and the required colour; the item at kCableTypedItem is
// the one whose choice shows a typed-length field in the change handlers.
QComboBox *CableList(QWidget *parent, const char *name, int x, int y)
{
    auto *c = Place(new QComboBox, parent, name, x, y, 100, 22);
    for (int i = 0; i < kCableItemCount; ++i)
        c->addItem(QString::fromLatin1(CableItemText(i)));
    c->setCurrentIndex(-1);
    Paint(c, RequiredColour());
    return c;
}

// A 5 by 2 grid: row 0 holds captions, rows 1..4 one resistor each. Disabled so the operator only
// reads what the coil test writes.
QTableWidget *CoilGrid(QWidget *parent, const char *name, int x, int y)
{
    QTableWidget *g = FixedGrid(name, 5, 2, 128, 24);
    g->setParent(parent);
    g->move(x, y);
    g->resize(g->minimumSize());
    g->setEnabled(false);
    return g;
}

// Takes column before row, the reverse of QTableWidget's own order; creates the item when the cell
// has none yet.
void SetCell(QTableWidget *grid, int column, int row, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// Takes row before column; a cell without item reads as an empty string, the same as a cell
// cleared by SetCell.
QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The fields both certificate tabs have, from "Ser. Nr.:" to "Artikel Nr.:".
struct CertificateHead {
    // Widgets created by BuildCertificateHead and owned by the tab; nextRow is the y just below
    // the last row, where a tab adds rows of its own.
    QLineEdit *serial, *firmware, *date, *tester;
    QRadioButton *immersion, *flowThrough;
    QLineEdit *address;
    QCheckBox *termination;
    QComboBox *cable;
    QLineEdit *typedCable;
    QLabel *unit;
    QLineEdit *baud, *article;
    int nextRow;
};

// Object names for the head widgets in CertificateHead's field order, so both tabs share one
// builder while their widgets keep distinct names.
struct CertificateHeadNames {
    const char *serial, *firmware, *date, *tester, *immersion, *flowThrough, *address, *termination, *cable,
        *typedCable, *unit, *baud, *article;
};

// Rows are 28 px apart from y = 34: row() draws the caption at x = 10 and returns its y, so the
// nth row lies at 34 + 28 * (n - 1), e.g. firmware at 62 and the type row at 146. After the ten
// rows nextRow is 34 + 280 = 314.
CertificateHead BuildCertificateHead(QWidget *t, const CertificateHeadNames &n)
{
    int y = 34;
    auto row = [&](const QString &caption) {
        Text(t, caption, 10, y);
        const int at = y;
        y += 28;
        return at;
    };
    // Value-initialised, so every pointer starts as null before the fields are made.
    CertificateHead h{};
    h.serial = Field(t, n.serial, 130, row("Ser. Nr.:"));
    h.firmware = Field(t, n.firmware, 130, row("Firmware Version:"));
    h.date = Field(t, n.date, 130, row("Test Datum:"));
    // The tester name is the only head field made editable here, and it starts in the required
    // colour.
    h.tester = Field(t, n.tester, 130, row("Tester:"), 120, false);
    Paint(h.tester, RequiredColour());
    const int typeRow = row("Typ:");
    h.immersion = Place(new QRadioButton("Tauch"), t, n.immersion, 130, typeRow, 80, 22);
    h.flowThrough = Place(new QRadioButton("Durchfluss"), t, n.flowThrough, 215, typeRow, 100, 22);
    // Flow-through is the preset type; the radio handlers of the own tab rely on one of the two
    // always being checked.
    h.flowThrough->setChecked(true);
    h.address = Field(t, n.address, 130, row("Modbus Adresse:"));
    // The longest caption of the column: its box goes right of it.
    h.termination = Place(new QCheckBox, t, n.termination, 165, row("Modbus Terminierung an"), 22, 22);
    WidenTo(t, "Modbus Terminierung an", 150);
    h.termination->setChecked(true);
    const int cableRow = row(QString::fromUtf8("Kabellänge:"));
    h.cable = CableList(t, n.cable, 130, cableRow);
    // Starts with "10" and hidden; it only shows when the typed cable item is chosen, and the unit
    // label, also at x = 240, is then moved right of it.
    h.typedCable = Field(t, n.typedCable, 240, cableRow, 40, false, "10");
    h.typedCable->hide();
    Paint(h.typedCable, RequiredColour());
    h.unit = Place(new QLabel("m"), t, n.unit, 240, cableRow, 20, 22);
    h.baud = Field(t, n.baud, 130, row("Baudrate:"));
    h.article = Field(t, n.article, 130, row("Artikel Nr.:"), 170);
    // Callers place further rows from here, e.g. the OEM tab's item number at y = 314.
    h.nextRow = y;
    return h;
}

} // namespace

// ---------------------------------------------------------------- runs

TTestProtokoll::Run::Run(TTestProtokoll *window, const QString &refusal) : m_window(window), m_previous(window->m_refusal)
{
    // Runs may nest: the counter counts live Run objects and each keeps the refusal text it
    // replaced, so destroying them in reverse order restores the outer text. applyLocks disables
    // every registered button while the counter is above zero.
    ++m_window->m_runs;
    m_window->m_refusal = refusal;
    RunLock::SetRefusal(m_window, refusal);
    m_window->applyLocks();
}

TTestProtokoll::Run::~Run()
{
    // Undoes exactly the constructor's steps; when the count reaches zero applyLocks gives each
    // registered button back its wanted state.
    --m_window->m_runs;
    m_window->m_refusal = m_previous;
    RunLock::SetRefusal(m_window, m_previous);
    m_window->applyLocks();
}

// Unregistered buttons are set at once; a registered one only records the wish and applyLocks
// decides, so enabling it during a run takes effect when the last Run ends.
void TTestProtokoll::SetButtonEnabled(QPushButton *button, bool enabled)
{
    auto it = m_wanted.find(button);
    if (it == m_wanted.end()) {
        button->setEnabled(enabled);
        return;
    }
    it->second = enabled;
    applyLocks();
}

// For registered buttons this is the wanted state, which can be true while the button is disabled
// only because a run is active.
bool TTestProtokoll::ButtonWanted(QPushButton *button) const
{
    auto it = m_wanted.find(button);
    return it != m_wanted.end() ? it->second : button->isEnabled();
}

// Enabled only when wanted and no Run is alive; called after every change of either.
void TTestProtokoll::applyLocks()
{
    for (auto &[button, wanted] : m_wanted)
        button->setEnabled(wanted && m_runs == 0);
}

// ---------------------------------------------------------------- construction

TTestProtokoll::TTestProtokoll(QWidget *parent) : QDialog(parent)
{
    setObjectName("TestProtokoll");
    setWindowTitle("Test-Protokoll");
    // The flags list no close-button hint, so the window closes through the Close button, Escape
    // (reject) or a close event, all of which pass through refuseClose.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    // The layout below uses absolute coordinates, so the dialog keeps this size.
    setFixedSize(784, 561);
    QFont f = font();
    f.setFamily("Segoe UI");
    setFont(f);

    // Tab order follows the build calls: coil test, own certificate, OEM certificate, data sheet.
    PageControl1 = Place(new QTabWidget, this, "PageControl1", 0, 0, 784, 490);
    buildCoilTab();
    buildOwnTab();
    buildOemTab();
    buildDataSheetTab();

    Button1 = Button(this, "Button1", "Close", 680, 496, 90);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    StatusBar1 = Place(new QStatusBar, this, "StatusBar1", 0, 535, 784, 26);
    StatusBar1->setSizeGripEnabled(false);
    // Single-shot 500 ms: startCoilTestFirst starts it after switching to the coil tab, and
    // Timer1Timer then starts the coil test.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);

    // A radio or check box takes clicks on its mark and caption only: as wide as they are.
    for (QCheckBox *b : findChildren<QCheckBox *>())
        b->resize(b->sizeHint().width(), b->height());
    // Radio buttons are narrowed to their size hint the same way as the check boxes above.
    for (QRadioButton *b : findChildren<QRadioButton *>())
        b->resize(b->sizeHint().width(), b->height());

    // Registers the six buttons whose enabled state a run overrides, with their state after
    // construction as the first wish; the build methods must have created them before.
    for (QPushButton *b : {Button5, Button7, Button8, Button10, Button11, Button12})
        m_wanted[b] = b->isEnabled();
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    // Tag 0 makes the first conductivity showing reread the settings in FormShow.
    SetTag(this, 0);

    // The settings files are read once the window exists; the main window
    // (head-test grids) was created before it.
    LoadVellixIni(Edit23, Edit2);
    // Reads the template names used by the request builders of the sensor protocols.
    LoadQuenorIni();
}

void TTestProtokoll::buildCoilTab()
{
    Spule = new QWidget;
    Spule->setObjectName("Spule");
    // Text already places the label; Place then names it and sets the same geometry again.
    Label167 = Place(Text(Spule, QString::fromUtf8("Leitfähigkeit (unkompensiert)"), 20, 10, 300, true), Spule,
                     "Label167", 20, 10, 300, 22);
    Label191 = Place(Text(Spule, "Kopf Test", 20, 36, 200, true), Spule, "Label191", 20, 36, 200, 22);
    Label20 = Place(Text(Spule, "Messbereich 1", 20, 66), Spule, "Label20", 20, 66, 200, 22);
    Label21 = Place(Text(Spule, "Messbereich 2", 320, 66), Spule, "Label21", 320, 66, 200, 22);
    StringGrid1 = CoilGrid(Spule, "StringGrid1", 20, 92);
    StringGrid2 = CoilGrid(Spule, "StringGrid2", 320, 92);
    ProgressBar1 = Place(new QProgressBar, Spule, "ProgressBar1", 20, 230, 260, 18);
    ProgressBar2 = Place(new QProgressBar, Spule, "ProgressBar2", 320, 230, 260, 18);
    // Range 0..4: one step per resistor row; coilTestStep and Button8Click set the values.
    for (QProgressBar *bar : {ProgressBar1, ProgressBar2}) {
        bar->setRange(0, 4);
        bar->setValue(0);
    }
    Button8 = Button(Spule, "Button8", "Test starten...", 20, 270, 150);
    // The tab text is replaced by ShowReferenceTest and set back by FormShow.
    PageControl1->addTab(Spule, "Test Spule");
}

void TTestProtokoll::buildOwnTab()
{
    Kestrom = new QWidget;
    Kestrom->setObjectName("Kestrom");
    QWidget *t = Kestrom;
    Label30 = Place(Text(t, "Kestrom", 10, 6, 200, true), t, "Label30", 10, 6, 200, 22);
    const CertificateHead head = BuildCertificateHead(
        t, {"Edit22", "Edit23", "Edit24", "Edit25", "RadioButton9", "RadioButton10", "Edit26", "CheckBox2",
            "ComboBox1", "Edit27", "Label56", "Edit28", "Edit29"});
    Edit22 = head.serial;
    Edit23 = head.firmware;
    Edit24 = head.date;
    // Only the own tab's test date is editable; the OEM tab's date field stays read-only.
    Edit24->setReadOnly(false);
    Edit25 = head.tester;
    RadioButton9 = head.immersion;
    RadioButton10 = head.flowThrough;
    Edit26 = head.address;
    // Preset address and baud rate for the own sensor; openers and the production data overwrite
    // them.
    Edit26->setText("1");
    CheckBox2 = head.termination;
    ComboBox1 = head.cable;
    Edit27 = head.typedCable;
    Label56 = head.unit;
    Edit28 = head.baud;
    Edit28->setText("9600");
    Edit29 = head.article;
    // The article number is recomputed by ComboBox1Change and the type radio handlers.
    Edit29->setText(kOwnArticlePlaceholder);

    Text(t, QString::fromUtf8("Kalibrierung 40-3000µS:"), 400, 34, 180);
    Text(t, QString::fromUtf8("Kalibrierung 0-120mS:"), 590, 34, 180);
    // Object names of the twelve coefficient fields, first six for the first range, last six for
    // the second.
    const char *const ownNames[12] = {"Edit31", "Edit32", "Edit33", "Edit34", "Edit35", "Edit36",
                                      "Edit37", "Edit38", "Edit39", "Edit40", "Edit41", "Edit42"};
    // Entry i lies at x = 400 for i < 6 and x = 590 otherwise, at y = 62 + 28 * (i % 6); e.g. i =
    // 8 gives x = 590, y = 118.
    for (int i = 0; i < 12; ++i)
        OwnCoefficients[i] = Field(t, ownNames[i], i < 6 ? 400 : 590, 62 + 28 * (i % 6), 170);
    // Entries 4 and 5 of each range's six get the same preset values; an opener's coefficient list
    // replaces them.
    OwnCoefficients[4]->setText("2.500000000E+01");
    OwnCoefficients[5]->setText("1.930000000E-02");
    OwnCoefficients[10]->setText("2.500000000E+01");
    OwnCoefficients[11]->setText("1.930000000E-02");

    // Button3 and Button10 share one position; the type radio handlers show the file buttons for
    // flow-through and the manual-entry button for immersion.
    Button3 = Button(t, "Button3", QString::fromUtf8("Datei mit Testwerten  0-3000µS öffnen..."), 10, 352, 300);
    Button9 = Button(t, "Button9", QString::fromUtf8("Datei mit Testwerten  0-120mS öffnen..."), 10, 384, 300);
    Button10 = Button(t, "Button10", "Testwerte eingeben...", 10, 352, 300);
    Button10->hide();
    CheckBox3 = Place(new QCheckBox("Pdf mit Spulentest"), t, "CheckBox3", 400, 320, 180, 22);
    Button4 = Button(t, "Button4", "Hilfe", 400, 384, 100);
    Button5 = Button(t, "Button5", "Pdf erzeugen", 590, 384, 170);
    // The PDF button stays disabled until test values were read or typed.
    Button5->setEnabled(false);
    PageControl1->addTab(Kestrom, "Kestrom Vellix");

    // activated fires only on the operator's choice, not on setCurrentIndex, so programmatic
    // selections need an explicit ComboBox1Change call.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(Edit27, &QLineEdit::textChanged, this, [this] { Edit27Change(); });
    connect(RadioButton9, &QRadioButton::clicked, this, [this] { RadioButton9Click(); });
    connect(RadioButton10, &QRadioButton::clicked, this, [this] { RadioButton10Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    connect(Button10, &QPushButton::clicked, this, [this] { Button10Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Edit25, &QLineEdit::editingFinished, this, [this] { Edit25Exit(); });
}

void TTestProtokoll::buildOemTab()
{
    Marbeck = new QWidget;
    Marbeck->setObjectName("Marbeck");
    QWidget *t = Marbeck;
    Label19 = Place(Text(t, "Marbeck", 10, 6, 200, true), t, "Label19", 10, 6, 200, 22);
    const CertificateHead head = BuildCertificateHead(
        t, {"Edit1", "Edit2", "Edit3", "Edit4", "RadioButton1", "RadioButton2", "Edit5", "CheckBox1", "ComboBox2",
            "Edit6", "Label28", "Edit7", "Edit8"});
    Edit1 = head.serial;
    Edit2 = head.firmware;
    // On this tab the firmware is editable, unlike on the own tab.
    Edit2->setReadOnly(false);
    Edit3 = head.date;
    Edit4 = head.tester;
    RadioButton1 = head.immersion;
    // The immersion choice is disabled, so this certificate keeps the flow-through type preset by
    // the builder.
    RadioButton1->setEnabled(false);
    RadioButton2 = head.flowThrough;
    Edit5 = head.address;
    // Preset address 15 and, below, baud rate 19200 for the OEM sensor.
    Edit5->setText("15");
    CheckBox1 = head.termination;
    // Termination stays as set by the opener; the operator cannot change it here.
    CheckBox1->setEnabled(false);
    ComboBox2 = head.cable;
    Edit6 = head.typedCable;
    Label28 = head.unit;
    Edit7 = head.baud;
    Edit7->setText("19200");
    Edit8 = head.article;
    // The item number is the row BuildCertificateHead leaves free, at y = 314.
    Edit9 = Field(t, "Edit9", 130, head.nextRow, 170);
    Text(t, "Marbeck Artikel Nr.:", 10, head.nextRow, 119);

    Text(t, QString::fromUtf8("Kalibrierung 40-3000µS:"), 400, 34, 180);
    // Only one range's six coefficients exist on this tab.
    const char *const oemNames[6] = {"Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15"};
    for (int i = 0; i < 6; ++i)
        OemCoefficients[i] = Field(t, oemNames[i], 400, 62 + 28 * i, 170);
    OemCoefficients[4]->setText("2.500000000E+01");
    OemCoefficients[5]->setText("1.930000000E-02");

    Button2 = Button(t, "Button2", QString::fromUtf8("Datei mit Testwerten öffnen..."), 10, 384, 300);
    CheckBox4 = Place(new QCheckBox("Pdf mit Spulentest"), t, "CheckBox4", 400, 320, 180, 22);
    // Unlike the own tab, the OEM certificate includes the coil test by default, so Button7Click
    // asks for a coil test unless it is unchecked.
    CheckBox4->setChecked(true);
    Button6 = Button(t, "Button6", "Hilfe", 400, 384, 100);
    Button7 = Button(t, "Button7", "Pdf erzeugen", 590, 384, 170);
    Button7->setEnabled(false);
    PageControl1->addTab(Marbeck, "Marbeck");

    // Same pattern as the own tab: choice, typed length and tester exit keep article number and
    // colours current.
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    connect(Edit6, &QLineEdit::textChanged, this, [this] { Edit6Change(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Edit4, &QLineEdit::editingFinished, this, [this] { Edit4Exit(); });
}

void TTestProtokoll::buildDataSheetTab()
{
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    QWidget *t = TabSheet1;

    // Sensor info rows are 25 px apart from y = 20 inside the group box; only the test date is
    // editable.
    GroupBox1 = Place(new QGroupBox(" Sensor Info "), t, "GroupBox1", 8, 4, 320, 176);
    {
        int y = 20;
        auto row = [&](const QString &caption) {
            Text(GroupBox1, caption, 10, y);
            const int at = y;
            y += 25;
            return at;
        };
        Edit46 = Field(GroupBox1, "Edit46", 130, row("Ser. Nr.:"));
        Edit47 = Field(GroupBox1, "Edit47", 130, row("Firmware Version:"));
        Edit48 = Field(GroupBox1, "Edit48", 130, row("Test Datum:"), 120, false);
        Edit20 = Field(GroupBox1, "Edit20", 130, row("Modbus Adresse:"), 120, true, "1");
        Edit43 = Field(GroupBox1, "Edit43", 130, row("Baudrate:"), 120, true, "9600");
        // Termination is shown fixed; its state comes from the openers.
        CheckBox5 = Place(new QCheckBox, GroupBox1, "CheckBox5", 165, row("Modbus Terminierung an"), 22, 22);
        WidenTo(GroupBox1, "Modbus Terminierung an", 150);
        CheckBox5->setChecked(true);
        CheckBox5->setEnabled(false);
    }

    // Radios in the order RadioButton7, 12, 11, 13 match codes 0..3 as the delivery arrays below
    // index them.
    GroupBox2 = Place(new QGroupBox(" Sensor Auslieferungs-Konfiguration "), t, "GroupBox2", 8, 186, 320, 130);
    RadioButton7 = Place(new QRadioButton(QString::fromUtf8("Tauch 40 - 3000µS")), GroupBox2, "RadioButton7", 10, 20,
                         200, 22);
    RadioButton7->setChecked(true);
    RadioButton12 = Place(new QRadioButton("Tauch 0 - 120mS"), GroupBox2, "RadioButton12", 10, 45, 200, 22);
    RadioButton11 = Place(new QRadioButton(QString::fromUtf8("Durchfluss 40 - 3000µS")), GroupBox2, "RadioButton11",
                          10, 70, 200, 22);
    RadioButton13 = Place(new QRadioButton("Durchfluss 0 - 120mS"), GroupBox2, "RadioButton13", 10, 95, 200, 22);
    // Writes the checked configuration to the sensor; until then the choice is unconfirmed and
    // Button12Click refuses the data sheet.
    Button11 = Button(GroupBox2, "Button11", QString::fromUtf8("ändern"), 220, 95, 90);

    // Data-sheet type; ShowDeliveryConfiguration and Button11Click enable the types the
    // configuration allows.
    GroupBox3 = Place(new QGroupBox(" Datenblatt Sensor "), t, "GroupBox3", 8, 322, 320, 130);
    Text(GroupBox3, "Typ:", 10, 20, 40);
    RadioButton5 = Place(new QRadioButton("Kestrom Tauch"), GroupBox3, "RadioButton5", 60, 20, 200, 22);
    RadioButton5->setChecked(true);
    RadioButton6 = Place(new QRadioButton("Kestrom Durchfluss"), GroupBox3, "RadioButton6", 60, 45, 200, 22);
    RadioButton14 = Place(new QRadioButton("Kestrom MSH"), GroupBox3, "RadioButton14", 60, 70, 200, 22);
    RadioButton15 = Place(new QRadioButton("Marbeck"), GroupBox3, "RadioButton15", 60, 95, 200, 22);

    Text(t, "Artikel Nr.:", 345, 10);
    Edit44 = Field(t, "Edit44", 470, 10, 180, true, kOwnArticlePlaceholder);
    // The OEM item number shows only while the OEM type is chosen; UpdateArticleNumber shows and
    // hides it.
    Label60 = Place(new QLabel("Marbeck Artikel Nr.:"), t, "Label60", 345, 38, 120, 22);
    Label60->hide();
    Edit45 = Field(t, "Edit45", 470, 38, 180);
    Edit45->hide();

    GroupBox4 = Place(new QGroupBox(QString::fromUtf8(" Sensor Kabellänge ")), t, "GroupBox4", 340, 66, 330, 56);
    Text(GroupBox4, QString::fromUtf8("Kabellänge:"), 10, 22, 90);
    ComboBox3 = CableList(GroupBox4, "ComboBox3", 100, 22);
    // Typed length field, hidden until the typed item is chosen; it starts with "10" and the
    // required colour.
    Edit21 = Field(GroupBox4, "Edit21", 236, 22, 50, false, "10");
    Edit21->hide();
    Paint(Edit21, RequiredColour());
    Label61 = Place(new QLabel("m"), GroupBox4, "Label61", 236, 22, 20, 22);

    GroupBox5 = Place(new QGroupBox(" Name "), t, "GroupBox5", 340, 128, 330, 54);
    Text(GroupBox5, "Tester:", 10, 22, 90);
    Edit19 = Field(GroupBox5, "Edit19", 100, 22, 200, false);
    Paint(Edit19, RequiredColour());
    // Right of where the plus sensors' validation group is shown, which would cover it.
    Button12 = Button(t, "Button12", "PDF erzeugen", 500, 192, 170);

    // Hidden and placed low, partly outside the page; FormShow moves it to 17, 183 and shows it
    // for the plus sensors only.
    GroupBox6 = Place(new QGroupBox("Validierung"), t, "GroupBox6", 335, 447, 440, 150);
    Text(GroupBox6, "Referenz ", 10, 18, 100);
    Text(GroupBox6, "Messwert ", 115, 18, 100);
    Text(GroupBox6, "Abweichung [%FS]", 220, 18, 115);
    Text(GroupBox6, "Full Scale Wert", 335, 18, 100);
    // Object names of the three validation rows: reference, measured, deviation.
    const char *names[3][3] = {{"Edit16", "Edit17", "Edit18"}, {"Edit49", "Edit50", "Edit51"},
                               {"Edit52", "Edit53", "Edit54"}};
    QLineEdit **rows[3][3] = {{&Edit16, &Edit17, &Edit18}, {&Edit49, &Edit50, &Edit51}, {&Edit52, &Edit53, &Edit54}};
    // Column c lies at x = 10 + 105 * c and row r at y = 44 + 30 * r; the deviation column is
    // read-only and the measured column gets the placeholder text.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            *rows[r][c] = Field(GroupBox6, names[r][c], 10 + 105 * c, 44 + 30 * r, 100, c == 2,
                                c == 1 ? kValidationPlaceholder : QString());
        QLineEdit *reference = *rows[r][0], *measured = *rows[r][1], *deviation = *rows[r][2];
        // Typing in reference or measured recomputes the row quietly; the problem text shows only
        // when the deviation field is clicked.
        for (QLineEdit *e : {reference, measured})
            connect(e, &QLineEdit::textChanged, this,
                    [=, this] { computeValidationRow(reference, measured, deviation, false); });
        // The filter turns a mouse release on the read-only deviation field into the matching
        // Edit18/51/54Click.
        deviation->installEventFilter(this);
    }
    // Full-scale value: digits only and at most five, so 0..99999; any change recomputes all three
    // rows.
    Edit55 = Field(GroupBox6, "Edit55", 335, 44, 80, false);
    Edit55->setMaxLength(5);
    Edit55->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit55));
    connect(Edit55, &QLineEdit::textChanged, this, [this] {
        computeValidationRow(Edit16, Edit17, Edit18, false);
        computeValidationRow(Edit49, Edit50, Edit51, false);
        computeValidationRow(Edit52, Edit53, Edit54, false);
    });
    GroupBox6->hide();
    PageControl1->addTab(TabSheet1, "Datenblatt");

    // Turning on any of these type or delivery radios recomputes the article number through
    // RadioButton5Click.
    for (QRadioButton *r : {RadioButton5, RadioButton6, RadioButton14, RadioButton7, RadioButton11, RadioButton12,
                            RadioButton13})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButton5Click();
        });
    // The OEM type has its own handler, which asks for the address and may take the choice back.
    connect(RadioButton15, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton15Click();
    });
    // After the handlers: a refused choice is taken back before it counts.
    for (QRadioButton *r : {RadioButton5, RadioButton6, RadioButton14, RadioButton15})
        connect(r, &QRadioButton::toggled, this, [this, r](bool on) {
            // Slots run in connection order, so RadioButton15Click has already run; if it
            // re-checked the previous type, r is no longer checked and m_sheetType keeps that
            // type.
            if (on && r->isChecked())
                m_sheetType = r;
        });
    // The preset type, matching RadioButton5 being checked above.
    m_sheetType = RadioButton5;
    connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
    connect(Edit21, &QLineEdit::editingFinished, this, [this] { Edit21Exit(); });
    connect(Edit19, &QLineEdit::editingFinished, this, [this] { Edit19Exit(); });
    // The filter paints the cable list when it loses focus, through ComboBox3Exit.
    ComboBox3->installEventFilter(this);
    // Leaving the coil tab clears the coil test's status text.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() != Spule)
            SpuleHide();
    });
}

// ---------------------------------------------------------------- tabs and openers

void TTestProtokoll::ShowTabs(bool spule, bool kestrom, bool marbeck, bool dataSheet)
{
    // Pairs each tab with its flag so one loop shows or hides all four.
    const std::pair<QWidget *, bool> tabs[] = {{Spule, spule}, {Kestrom, kestrom}, {Marbeck, marbeck},
                                                {TabSheet1, dataSheet}};
    for (const auto &[tab, visible] : tabs)
        showTab(tab, visible);
}

void TTestProtokoll::showTab(QWidget *tab, bool shown)
{
    // Every tab page was added in construction, so indexOf finds it.
    const int index = PageControl1->indexOf(tab);
    PageControl1->setTabVisible(index, shown);
    // A hidden tab is also disabled: Ctrl+Tab and the tab bar's keys pass over
    // disabled tabs only, and its buttons must not work when reached anyhow.
    PageControl1->setTabEnabled(index, shown);
}

// exec blocks until done is called; the openers read their results after it returns.
int TTestProtokoll::showModalOn(QWidget *tab)
{
    PageControl1->setCurrentWidget(tab);
    return exec();
}

// Goes through SetButtonEnabled, so the wish is kept even while a run holds the buttons.
void TTestProtokoll::DisableCertificateButtons()
{
    SetButtonEnabled(Button5, false);
    SetButtonEnabled(Button7, false);
}

namespace {

// While the production page's hand-over shows the window: a certificate made
// now is followed by the sensor's row.
bool RowFollows = false;

// A document whose row follows is made only when that row can be written.
bool SerialReadyForRow()
{
    // Without a main form or a database writer the document is allowed; otherwise the writer
    // decides.
    return !MainForm || !MainForm->DatabaseWriter || MainForm->DatabaseWriter->SerialReady();
}

} // namespace

bool TTestProtokoll::CreateLfTestProtocol(const LfProtocolData &d)
{
    // The same production values go into both certificate tabs, so either certificate shows the
    // same head.
    Edit7->setText(d.baudRate);
    Edit28->setText(d.baudRate);
    Edit5->setText(d.modbusId);
    Edit26->setText(d.modbusId);
    Edit2->setText(d.firmware);
    Edit23->setText(d.firmware);
    Edit1->setText(d.serialNumber);
    Edit22->setText(d.serialNumber);
    CheckBox1->setChecked(d.termination);
    CheckBox2->setChecked(d.termination);
    // Copies at most six and twelve coefficients; a shorter list leaves the remaining fields as
    // they were.
    for (int i = 0; i < 6 && i < d.oemCoefficients.size(); ++i)
        OemCoefficients[i]->setText(d.oemCoefficients[i]);
    for (int i = 0; i < 12 && i < d.ownCoefficients.size(); ++i)
        OwnCoefficients[i]->setText(d.ownCoefficients[i]);
    if (!d.oemArticleNumber.isEmpty())
        Edit8->setText(d.oemArticleNumber);
    if (!d.oemItemNumber.isEmpty())
        Edit9->setText(d.oemItemNumber);
    // setCurrentIndex does not emit activated, so ComboBox2Change does not run for this choice.
    if (d.oemCableLength10)
        ComboBox2->setCurrentIndex(2);
    const int firmware = MainForm ? MainForm->FirmwareVersion : 0;
    // The data-sheet tab shows only for firmware 300 and above; the OEM tab only when the data
    // says so.
    ShowTabs(true, true, d.oem, firmware >= 300);
    if (!d.oem) {
        if (!d.ownArticleNumber.isEmpty())
            Edit29->setText(d.ownArticleNumber);
        // Run directly because the signal only follows the operator's choice: it recomputes the
        // own article number for the current cable item.
        ComboBox1Change();
    }
    // RowFollows is true only during exec, so the certificate creators check the writer's serial
    // only for this opener.
    RowFollows = true;
    showModalOn(Kestrom);
    RowFollows = false;
    // True when a document was made during this showing and the data-sheet path did not already
    // write the record; FormShow reset both flags when exec showed the window.
    return ProtocolCreated == 1 && !m_recordWritten;
}

// Shown without exec, with only the coil tab, renamed; FormShow keeps the English captions when
// the reference test is asked.
void TTestProtokoll::ShowReferenceTest()
{
    ShowTabs(true, false, false, false);
    PageControl1->setTabText(PageControl1->indexOf(Spule), "Test");
    setWindowTitle("Reference Test");
    PageControl1->setCurrentWidget(Spule);
    show();
    raise();
}

// Codes 0..3 check the matching delivery radio; other codes leave them, but DataSheetTypesFor
// still decides which types are enabled and chosen.
void TTestProtokoll::ShowDeliveryConfiguration(int code, bool oemAddress)
{
    QRadioButton *const delivery[4] = {RadioButton7, RadioButton12, RadioButton11, RadioButton13};
    if (code >= 0 && code < 4)
        delivery[code]->setChecked(true);
    const DataSheetTypes types = DataSheetTypesFor(code, oemAddress);
    RadioButton5->setEnabled(types.immersion);
    RadioButton6->setEnabled(types.flowThrough);
    RadioButton14->setEnabled(types.msh);
    RadioButton15->setEnabled(types.oem);
    QRadioButton *chosen = types.chosen == DataSheetTypes::Oem           ? RadioButton15
                           : types.chosen == DataSheetTypes::FlowThrough ? RadioButton6
                                                                         : RadioButton5;
    chosen->setChecked(true);
}

// Fills the sensor info, then shows only the data-sheet tab modally.
void TTestProtokoll::CreateLfDataSheet(const LfDataSheetData &d)
{
    Edit43->setText(d.baudRate);
    Edit20->setText(d.modbusId);
    Edit47->setText(d.firmware);
    Edit46->setText(d.serialNumber);
    Edit48->setText(d.testDate);
    CheckBox5->setChecked(d.termination);
    ShowDeliveryConfiguration(d.rangeMountingType, IsOemAddress(d.modbusId));
    ShowTabs(false, false, false, true);
    // GroupBox2's tag holds the configuration the sensor confirmed; Button11Click restores it and
    // Button12Click compares the checked radio with it.
    SetTag(GroupBox2, d.rangeMountingType);
    showModalOn(TabSheet1);
}

// The delivery and type groups are hidden during exec and, once exec returns, all four tabs and
// both groups show again.
void TTestProtokoll::ShowForRecordWriter(const WriterDataSheet &f)
{
    ShowTabs(false, false, false, true);
    GroupBox2->hide();
    GroupBox3->hide();
    Edit48->setText(f.testDate);
    Edit46->setText(f.serial);
    Edit47->setText(f.firmware);
    Edit19->setText(f.tester);
    PaintRequired(Edit19);
    CheckBox5->setChecked(f.terminationOn);
    // Always this device's address: a document must not print the previous sensor's.
    Edit20->setText(f.modbusAddress);
    showModalOn(TabSheet1);
    ShowTabs(true, true, true, true);
    GroupBox2->show();
    GroupBox3->show();
}

// FormClose re-enables both groups whenever the window hides.
void TTestProtokoll::SetDeliveryGroupsEnabled(bool enabled)
{
    GroupBox2->setEnabled(enabled);
    GroupBox3->setEnabled(enabled);
}

// ---------------------------------------------------------------- showing and closing

void TTestProtokoll::showEvent(QShowEvent *event)
{
    // Spontaneous shows, such as restoring from minimised, skip FormShow and keep the window's
    // state.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

TTestProtokoll::Sheet TTestProtokoll::CurrentSheet() const
{
    // Without a main form or a row for its device type, no sheet is chosen and Button12Click does
    // nothing.
    const DeviceTypeRow *row = MainForm ? MainForm->DeviceTable.find(MainForm->DeviceType) : nullptr;
    return row ? row->protocolSheet : Sheet::None;
}

void TTestProtokoll::FormShow()
{
    // Nothing of an earlier showing: its status text ("Datenbankeintrag
    // erzeugt"), its document or its record.
    StatusBar1->clearMessage();
    // Reset at each showing so CreateLfTestProtocol's result reflects only this showing.
    ProtocolCreated = 0;
    m_recordWritten = false;
    if (!MainForm)
        return;
    const Sheet sheet = CurrentSheet();
    const int firmware = MainForm->FirmwareVersion;
    // Both plus sensor kinds share the validation rows and the same protocol request.
    const bool plus = sheet == Sheet::QuenorPlusOil || sheet == Sheet::QuenorPlusTurbidity;
    if (!plus) {
        // The validation rows belong to the plus sensors only.
        GroupBox6->hide();
        // Moved back to its hidden place so a later plus showing starts from the same position.
        GroupBox6->move(335, 447);
    }
    if (sheet == Sheet::Conductivity) {
        // Tag 0 rereads the conductivity settings once; tag 1 skips it on later showings.
        if (Tag(this) == 0) {
            LoadVellixIni(Edit23, Edit2);
            SetTag(this, 1);
        }
        // Tag 0 on Button8 means no completed coil test is kept: every cell, captions included, is
        // cleared and rewritten below. A completed test sets tag 1, the next showing keeps its
        // values and resets the tag, so the showing after clears them.
        if (Tag(Button8) == 0) {
            for (QTableWidget *g : {StringGrid1, StringGrid2})
                for (int r = 0; r < g->rowCount(); ++r)
                    for (int c = 0; c < 2; ++c)
                        SetCell(g, c, r, QString());
        }
        for (QTableWidget *g : {StringGrid1, StringGrid2}) {
            g->setRowCount(5);
            g->setColumnWidth(0, 128);
            g->setColumnWidth(1, 128);
        }
        // The reference test uses English captions and numbers its rows Value 1..8 instead of
        // resistor names.
        const bool referenceTest = Conductivity && Conductivity->ReferenceTestAsked();
        Label167->setText(referenceTest ? "Conductivity uncompensated"
                                        : QString::fromUtf8("Leitfähigkeit (unkompensiert)"));
        Label191->setText(referenceTest ? QString() : QStringLiteral("Kopf Test"));
        Button8->setText(referenceTest ? "start test..." : "Test starten...");
        const QString resistors1[4] = {"22K", "3K3", "1K69", "1K2"};
        const QString resistors2[4] = {"1K", "330", "120", "68"};
        SetCell(StringGrid1, 0, 0, referenceTest ? "Reference" : "Widerstand [Ohm]");
        SetCell(StringGrid2, 0, 0, referenceTest ? "Reference" : "Widerstand [Ohm]");
        for (int i = 0; i < 4; ++i) {
            SetCell(StringGrid1, 0, i + 1, referenceTest ? QStringLiteral("Value %1").arg(i + 1) : resistors1[i]);
            SetCell(StringGrid2, 0, i + 1, referenceTest ? QStringLiteral("Value %1").arg(i + 5) : resistors2[i]);
        }
        SetCell(StringGrid1, 1, 0,
                referenceTest ? QString::fromUtf8("Measure value [µS]") : QString::fromUtf8("Messwert [µS]"));
        SetCell(StringGrid2, 1, 0, referenceTest ? "Measure value [mS]" : "Messwert [mS]");
        // For a normal test the data-sheet tab follows firmware 300 and above; below it the own
        // certificate tab is shown.
        if (!referenceTest) {
            showTab(TabSheet1, firmware >= 300);
            if (firmware < 300)
                showTab(Kestrom, true);
            PageControl1->setTabText(PageControl1->indexOf(Spule), "Test Spule");
            setWindowTitle("Test-Protokoll");
            const QDate date = MainForm->CCalendar1()->selectedDate();
            // Day and month without leading zeros, so day 5 of month 3 gives "5.3." followed by
            // the year.
            Edit24->setText(QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year()));
        }
        if (Conductivity)
            Conductivity->ReferenceTestShown();
        if (Tag(Button8) == 1)
            SetTag(Button8, 0);
        // Only firmware 300 and above has the data sheet whose article number this computes.
        if (firmware >= 300)
            UpdateArticleNumber();
    } else if (plus) {
        showTab(TabSheet1, true);
        // Moves the validation rows into view on the data-sheet tab for the plus sensors.
        GroupBox6->move(17, 183);
        GroupBox6->show();
    } else if (sheet == Sheet::Quenor) {
        showTab(TabSheet1, true);
    }
}

bool TTestProtokoll::refuseClose()
{
    // Without an active run the close goes ahead. With one it is always refused: the main form may
    // give its reason in the status line, otherwise the run's refusal text shows in a box unless
    // an end signal was received.
    if (!RunActive())
        return false;
    // A box would hold the run that holds the line: the status lines say it.
    // (its status line says why in this window's own words)
    if (MainForm && MainForm->RefusedByRun(StatusBar1))
        return true;
    // The program is ending: it asks again once the operation is over.
    if (!EndSignals::Received())
        Dialogs::message(m_refusal, QString(), this);
    return true;
}

bool TTestProtokoll::refusedByRun()
{
    // True only when the main form refuses the action because of a run; then its reason is in this
    // window's status line.
    return MainForm && MainForm->RefusedByRun(StatusBar1);
}

bool TTestProtokoll::coilTestRefusedByFirmwarePage()
{
    // The coil test is refused while the main window shows its firmware page; otherwise this
    // returns false.
    if (!MainForm || !MainForm->FirmwarePageShown())
        return false;
    StatusBar1->showMessage(QStringLiteral("Spulentest nicht gestartet: Im Hauptfenster ist die Firmware-Seite offen, "
                                           "deren Terminal die Antworten des Sensors nimmt."));
    return true;
}

// Closes as Rejected, so CreateLfTestProtocol returns false unless a document was made.
void TTestProtokoll::Button1Click()
{
    if (!refuseClose())
        QDialog::done(QDialog::Rejected);
}

// Escape reaches reject; it is refused like the Close button while a run is active.
void TTestProtokoll::reject()
{
    if (!refuseClose())
        QDialog::reject();
}

// Closing from the window system is ignored while a run holds the line.
void TTestProtokoll::closeEvent(QCloseEvent *event)
{
    if (refuseClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TTestProtokoll::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Only hides by done or hide run FormClose, not a minimise.
    if (!event->spontaneous())
        FormClose();
}

void TTestProtokoll::FormClose()
{
    // Undoes SetDeliveryGroupsEnabled(false) so the next showing starts with both groups usable.
    GroupBox2->setEnabled(true);
    GroupBox3->setEnabled(true);
}

void TTestProtokoll::SpuleHide()
{
    StatusBar1->clearMessage();
}

bool TTestProtokoll::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse releases on the three read-only deviation fields act as clicks; leaving the cable list
    // repaints it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Edit18)
            Edit18Click();
        else if (watched == Edit51)
            Edit51Click();
        else if (watched == Edit54)
            Edit54Click();
    } else if (event->type() == QEvent::FocusOut && watched == ComboBox3) {
        ComboBox3Exit();
    }
    // Events are passed on, never consumed, so the fields still get their clicks and focus.
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- required fields

void TTestProtokoll::Edit4Exit()
{
    PaintRequired(Edit4);
}

void TTestProtokoll::Edit25Exit()
{
    PaintRequired(Edit25);
}

void TTestProtokoll::Edit19Exit()
{
    PaintRequired(Edit19);
}

// The typed length also changes the data sheet's article number, so it is recomputed on leaving
// the field.
void TTestProtokoll::Edit21Exit()
{
    PaintRequired(Edit21);
    UpdateArticleNumber();
}

void TTestProtokoll::ComboBox3Exit()
{
    // Index -1 means no choice yet and keeps the required colour.
    Paint(ComboBox3, ComboBox3->currentIndex() < 0 ? RequiredColour() : FilledColour());
}

// ---------------------------------------------------------------- article numbers

namespace {

// The own tab's range digit: 1 and 2 for the immersion configurations, none otherwise.
int OwnRangeDigit()
{
    // Configurations 0 and 1 give digits 1 and 2; any other code gives 0, and the callers then
    // leave the article number unchanged.
    const int code = LfRecord.RangeMountingType;
    return code == 0 || code == 1 ? code + 1 : 0;
}

void PlaceUnit(QLabel *unit, int left)
{
    // Moves the "m" label horizontally only, keeping its row.
    unit->move(left, unit->y());
}

} // namespace

void TTestProtokoll::ComboBox1Change()
{
    const int index = ComboBox1->currentIndex();
    // The typed item is excluded here: its article number comes from Edit27Change once a length is
    // typed.
    if (index >= 0 && index < kCableTypedItem) {
        Paint(ComboBox1, FilledColour());
        if (const int digit = OwnRangeDigit())
            Edit29->setText(OwnArticleNumber(RadioButton9->isChecked() ? SensorType::Immersion
                                                                       : SensorType::FlowThrough,
                                             CableCode(index, QString()), digit));
    }
    // Clearing the typed field emits textChanged, so Edit27Change runs at once; the unit moves to
    // 286, right of the 40 px field at 240.
    if (index == kCableTypedItem) {
        Edit27->show();
        Edit27->setText(QString());
        PlaceUnit(Label56, 286);
    } else {
        Edit27->hide();
        PlaceUnit(Label56, 240);
    }
}

void TTestProtokoll::Edit27Change()
{
    // Any change, the clearing done by ComboBox1Change included, paints the field as filled.
    Paint(Edit27, FilledColour());
    if (const int digit = OwnRangeDigit())
        Edit29->setText(OwnArticleNumber(RadioButton9->isChecked() ? SensorType::Immersion : SensorType::FlowThrough,
                                         Edit27->text(), digit));
}

void TTestProtokoll::RadioButton9Click()
{
    // Swaps the first 'R' of the article number for 'T'; without an 'R' the number stays.
    // Immersion uses manual entry instead of the two file buttons.
    QString number = Edit29->text();
    const qsizetype at = number.indexOf(u'R');
    if (at >= 0) {
        number[at] = u'T';
        Edit29->setText(number);
    }
    Button3->hide();
    Button9->hide();
    Button10->show();
}

void TTestProtokoll::RadioButton10Click()
{
    Button3->show();
    Button9->show();
    Button10->hide();
    // The reverse swap: the first 'T' becomes 'R' when flow-through is chosen.
    QString number = Edit29->text();
    const qsizetype at = number.indexOf(u'T');
    if (at >= 0) {
        number[at] = u'R';
        Edit29->setText(number);
    }
}

void TTestProtokoll::ComboBox2Change()
{
    const int index = ComboBox2->currentIndex();
    if (index >= 0 && index < kCableTypedItem) {
        Paint(ComboBox2, FilledColour());
        // The OEM article number depends on the cable and the current address field.
        Edit8->setText(OemArticleNumber(CableCode(index, QString()), Edit5->text()));
    }
    if (index == kCableTypedItem) {
        Edit6->show();
        Edit6->setText(QString());
        PlaceUnit(Label28, 286);
    } else {
        Edit6->hide();
        PlaceUnit(Label28, 240);
    }
}

void TTestProtokoll::Edit6Change()
{
    Paint(Edit6, FilledColour());
    // Recomputed on every keystroke of the typed length.
    Edit8->setText(OemArticleNumber(Edit6->text(), Edit5->text()));
}

void TTestProtokoll::UpdateArticleNumber()
{
    Label60->hide();
    Edit45->hide();
    // Digit 1 for the two 40-3000 µS configurations (RadioButton7 and RadioButton11), 2 for the
    // 0-120 mS ones.
    const int digit = RadioButton7->isChecked() || RadioButton11->isChecked() ? 1 : 2;
    // The typed length is passed along; CableCode decides whether it matters for the chosen index.
    const QString cable = CableCode(ComboBox3->currentIndex(), Edit21->text());
    if (RadioButton15->isChecked()) {
        Label60->show();
        Edit45->show();
        // Any address other than "15" counts as 16, e.g. "1" gives "16".
        const QString address = Edit20->text() == u"15" ? QStringLiteral("15") : QStringLiteral("16");
        Edit44->setText(OemArticleNumber(cable, address));
        Edit45->setText(OemItemNumber(address));
        return;
    }
    const SensorType type = RadioButton5->isChecked()   ? SensorType::Immersion
                            : RadioButton14->isChecked() ? SensorType::Msh
                                                         : SensorType::FlowThrough;
    // With no own type checked the article number stays as it was.
    if (RadioButton5->isChecked() || RadioButton6->isChecked() || RadioButton14->isChecked()) {
        Edit45->setText(QString());
        Edit44->setText(OwnArticleNumber(type, cable, digit));
    }
}

void TTestProtokoll::ComboBox3Change()
{
    if (ComboBox3->currentIndex() == kCableTypedItem) {
        Edit21->show();
        Edit21->setText(QString());
        // The unit moves to 291, right of the 50 px typed field at 236.
        PlaceUnit(Label61, 291);
    } else {
        Edit21->hide();
        PlaceUnit(Label61, 236);
    }
    UpdateArticleNumber();
}

void TTestProtokoll::RadioButton5Click()
{
    UpdateArticleNumber();
}

void TTestProtokoll::RadioButton15Click()
{
    // While hidden, e.g. when ShowDeliveryConfiguration checks it before exec, no prompt is asked.
    if (!isVisible())
        return;
    if (refusedByRun()) {
        // The type chosen before stays.
        if (m_sheetType && m_sheetType != RadioButton15)
            m_sheetType->setChecked(true);
        return;
    }
    // An empty optional means the prompt was cancelled; the address field then stays.
    const std::optional<QString> typed =
        Dialogs::inputQuery("Marbeck Modbus ID eingeben:", "Prompt", "15", this);
    if (typed) {
        // The trimmed text is checked and stored; the refusal message quotes it as typed.
        const QString address = typed->trimmed();
        if (IsOemAddress(address))
            Edit20->setText(address);
        else
            Dialogs::message(QStringLiteral("Die Marbeck Modbus ID ist 15 oder 16, nicht \u201E%1\u201C.").arg(*typed),
                             QString(), this);
    }
    // The baud rate is set to 19200 whether or not an address was accepted.
    Edit43->setText("19200");
    UpdateArticleNumber();
    Dialogs::message(QString::fromUtf8("Modbus ID und Baudrate müssen noch manuell umgestellt werden!!!"), QString(),
                     this);
}

// ---------------------------------------------------------------- help

void TTestProtokoll::Button4Click()
{
    showHelp(kHelpOwn);
}

void TTestProtokoll::Button6Click()
{
    showHelp(kHelpOem);
}

void TTestProtokoll::showHelp(const QString &name)
{
    if (refusedByRun())
        return;
    // An empty path means the file was found in none of the searched places.
    const QString path = FindHelpFile(name);
    if (path.isEmpty()) {
        Dialogs::message(QStringLiteral("Die Hilfedatei \u201E%1\u201C wurde weder im aktuellen Ordner noch beim "
                                        "Programm gefunden.")
                             .arg(name),
                         QString(), this);
        return;
    }
    // Without the help window nothing is shown.
    if (Hilfe)
        Hilfe->ShowPdf(path, this);
}

// ---------------------------------------------------------------- test-value files

void TTestProtokoll::Button2Click()
{
    readTestValueFile(int(TestFileButton::Oem));
}

void TTestProtokoll::Button3Click()
{
    readTestValueFile(int(TestFileButton::OwnRange1));
}

void TTestProtokoll::Button9Click()
{
    readTestValueFile(int(TestFileButton::OwnRange2));
}

void TTestProtokoll::readTestValueFile(int which)
{
    if (refusedByRun())
        return;
    const auto button = TestFileButton(which);
    const bool oem = button == TestFileButton::Oem;
    // Only the own tab's two buttons explain which file to choose first; the OEM button opens the
    // dialog directly.
    if (button == TestFileButton::OwnRange1)
        Dialogs::message(QString::fromUtf8("Vellix Kestrom: Bitte die Testdatei für Messbereich 0-3000µS auswählen!"),
                         QString(), this);
    else if (button == TestFileButton::OwnRange2)
        Dialogs::message(QString::fromUtf8("Vellix Kestrom: Bitte die Testdatei für Messbereich 0-120mS auswählen!"),
                         QString(), this);
    const QString path = Dialogs::openFile(QString(), LfTestFileFolder, QString(), this);
    // An empty path means the dialog was cancelled; nothing changes.
    if (path.isEmpty())
        return;
    QPushButton *pdf = oem ? Button7 : Button5;
    // The serial number of the matching tab goes to ReadTestValueFileAt along with the file.
    const TestFileStore stored = ReadTestValueFileAt(path, button, (oem ? Edit1 : Edit22)->text());
    // A failed read disables this tab's PDF button and shows the reader's message.
    if (!stored.stored) {
        SetButtonEnabled(pdf, false);
        Dialogs::message(stored.message, QString(), this);
        return;
    }
    if (stored.date)
        (oem ? Edit3 : Edit24)->setText(*stored.date);
    SetButtonEnabled(pdf, true);
    // Only the button's own range passes its point count; the other range passes 0, so only that
    // range is checked.
    const int range = ButtonRange(button);
    const int count = ButtonPointCount(button);
    CheckTolerance(TestValues, range == 1 ? count : 0, range == 2 ? count : 0,
                   MaxToleranz);
}

// ---------------------------------------------------------------- manual entry

void TTestProtokoll::Button10Click()
{
    // Refused like other actions during a run; without the entry window nothing happens.
    if (refusedByRun() || !ManEingabe)
        return;
    // Held for the whole entry, so the registered buttons stay disabled while the entry window is
    // open.
    const Run run(this, QStringLiteral("Bitte warten, der Messbereich wird umgeschaltet!"));
    ClearTestValues();
    const int code = LfRecord.RangeMountingType;
    // Configurations outside 0..3 pass -1.
    ManEingabe->CloseRange = code >= 0 && code <= 3 ? code : -1;
    if (code == 0 || code == 1) {
        QRadioButton *radio = code == 0 ? ManEingabe->RadioButton1 : ManEingabe->RadioButton2;
        if (MainForm && MainForm->ApdComPort1->isOpen()) {
            // Selecting a radio that was not selected runs its click once more.
            if (code == 0)
                ManEingabe->RadioButton1Click();
            else
                ManEingabe->RadioButton2Click();
            radio->setChecked(true);
        } else {
            Dialogs::message(T("IDS_56"), QString(), this);
            // Without an open port the radio is checked with signals blocked, so its handler does
            // not run, and only the grid of the current range is enabled.
            const QSignalBlocker quiet(radio);
            radio->setChecked(true);
            ManEingabe->StringGrid1->setEnabled(code == 0);
            ManEingabe->StringGrid2->setEnabled(code == 1);
        }
    }
    ManEingabe->exec();

    // Reads rows 0..9 of each grid; a row counts only when both cells hold text. The count is the
    // last counted row plus one, so rows 0, 1 and 4 give 5.
    int counts[2] = {0, 0};
    QTableWidget *const grids[2] = {ManEingabe->StringGrid1, ManEingabe->StringGrid2};
    for (int range = 1; range <= 2; ++range) {
        QTableWidget *grid = grids[range - 1];
        for (int row = 0; row < 10; ++row) {
            const QString measuredText = CellText(grid, row, 0);
            const QString referenceText = CellText(grid, row, 1);
            if (measuredText.trimmed().isEmpty() || referenceText.trimmed().isEmpty())
                continue;
            const std::optional<float> measured = ParseSingle(measuredText);
            const std::optional<float> reference = ParseSingle(referenceText);
            // The first value that does not parse ends everything: no tolerance check and no PDF
            // button; values stored from earlier rows stay.
            if (!measured || !reference) {
                Dialogs::message(NotANumberMessage(measured ? referenceText : measuredText), QString(), this);
                return;
            }
            TestValues.reference(range)[size_t(row)] = *reference;
            TestValues.measured(range)[size_t(row)] = *measured;
            TestValues.deviation(range)[size_t(row)] = TestDeviation(*reference, *measured, range);
            counts[range - 1] = row + 1;
        }
    }
    // Checks each range over its counted rows against the largest allowed deviation.
    CheckTolerance(TestValues, counts[0], counts[1], MaxToleranz);
    SetButtonEnabled(Button5, true);
}

// ---------------------------------------------------------------- validation rows

void TTestProtokoll::computeValidationRow(QLineEdit *reference, QLineEdit *measured, QLineEdit *deviation,
                                          bool clicked)
{
    // The full-scale field is read for every row, which is why its change recomputes all three.
    const ValidationDeviation d = ComputeValidationRow(Edit55->text(), reference->text(), measured->text());
    deviation->setText(d.deviation);
    // The problem text shows only on a click, so typing does not fill the status line.
    if (clicked && !d.problem.isEmpty())
        StatusBar1->showMessage(d.problem);
}

void TTestProtokoll::Edit18Click()
{
    computeValidationRow(Edit16, Edit17, Edit18, true);
}

void TTestProtokoll::Edit51Click()
{
    computeValidationRow(Edit49, Edit50, Edit51, true);
}

void TTestProtokoll::Edit54Click()
{
    computeValidationRow(Edit52, Edit53, Edit54, true);
}

// ---------------------------------------------------------------- coil test

namespace {

// Register written with the range code and read back to confirm a change.
constexpr int kRangeRegister = 208;
// How long a step waits beyond its second for the live answer.
constexpr int kLiveAnswerBoundMs = 1500;
// Text a coil-test cell gets when the sensor gave no fresh answer.
const QString kNoAnswer = QStringLiteral("keine Antwort");

bool PortOpen()
{
    return MainForm && MainForm->ApdComPort1->isOpen();
}

void SendRange(int code)
{
    // Periodic reads stop before the write so they cannot interleave with it; CmdTimerTimer then
    // sends at once.
    MainForm->ReadTimer->stop();
    PrepareSingleWrite(CommandBlock, 6, kRangeRegister, uint16_t(code));
    MainForm->CmdTimerTimer();
}

// Waits until `answered` holds, at most `boundMs`, processing events.
bool AwaitAnswer(const std::function<bool()> &answered, int boundMs)
{
    // Polls every 10 ms; the last check runs after the bound, so an answer arriving just then
    // still counts.
    QElapsedTimer clock;
    clock.start();
    while (!answered() && clock.elapsed() < boundMs)
        BusyWait(10);
    return answered();
}

} // namespace

void TTestProtokoll::Timer1Timer()
{
    // Button8 was disabled by startCoilTestFirst; it is enabled again before the test starts.
    Timer1->stop();
    SetButtonEnabled(Button8, true);
    Button8Click();
}

bool TTestProtokoll::coilTestStep(int range, int k)
{
    StatusBar1->showMessage(QStringLiteral("Messung %1. Widerstand - Bereich %2").arg(k).arg(range));
    QProgressBar *bar = range == 1 ? ProgressBar1 : ProgressBar2;
    // At k = 1 the bar restarts, and range 1 also empties the second bar; later steps show the
    // finished count, e.g. k = 3 shows 2.
    if (k == 1) {
        bar->setValue(0);
        if (range == 1)
            ProgressBar2->setValue(0);
    } else {
        bar->setValue(k - 1);
    }
    // One bit per resistor: k = 1 gives 0x01, k = 4 gives 0x08.
    Conductivity->SwitchResistors(uint8_t(1u << (k - 1)));
    MainForm->statusBar()->clearMessage();
    // Waits a second after switching before asking for a value.
    BusyWait(1000);
    // The answer counter before the request; only a change proves the reply is to this request.
    const unsigned long long before = Conductivity->LiveAnswers();
    Conductivity->SendLiveRead();
    BusyWait(1000);
    // The cell takes this resistor's answer or none: never the one before.
    const bool fresh = AwaitAnswer([&] { return Conductivity->LiveAnswers() != before; }, kLiveAnswerBoundMs);
    // The measured column of row k gets the answer's uncompensated text or "keine Antwort".
    SetCell(range == 1 ? StringGrid1 : StringGrid2, 1, k, fresh ? Conductivity->UncompensatedText() : kNoAnswer);
    return fresh;
}

void TTestProtokoll::coilTestEnd()
{
    // Always back to range code 0 and all resistors off, so the sensor is left as before the test.
    SendRange(0);
    BusyWait(1000);
    Conductivity->SwitchResistors(0);
    MainForm->statusBar()->clearMessage();
    BusyWait(500);
}

void TTestProtokoll::Button8Click()
{
    // A run holds the line: refused as any other action, nothing touched.
    if (refusedByRun() || !MainForm || !Conductivity || RunActive())
        return;
    // Refused with a status message while the firmware page is open in the main window.
    if (coilTestRefusedByFirmwarePage())
        return;
    // Said once, before anything is sent: every step would fail alike.
    if (!PortOpen()) {
        // Said once, before anything is sent: every step would fail alike.
        Dialogs::message(T("IDS_56"), QString(), this);
        return;
    }
    // complete turns false at the first missing answer; ending records an end signal seen by the
    // hold.
    bool complete = true;
    bool ending = false;
    {
        const Run run(this, QStringLiteral("Bitte warten, Spulen-Test l\u00E4uft noch!"));
        // Held as a run holds it: no other request and no run meanwhile.
        const std::unique_ptr<ConductivitySensorPeer::LineHold> hold = Conductivity->HoldLine();
        Conductivity->SetResistorBoxes(0);
        // Clears only the measured cells of rows 1..4; captions stay.
        for (QTableWidget *g : {StringGrid1, StringGrid2})
            for (int r = 1; r <= 4; ++r)
                SetCell(g, 1, r, QString());
        StatusBar1->showMessage("Messung gestartet");
        // Range r sends code r - 1; the loops stop at the first missing answer or an end signal.
        for (int range = 1; range <= 2 && complete && !hold->Ending(); ++range) {
            SendRange(range - 1);
            BusyWait(1000);
            for (int k = 1; k <= 4 && complete && !hold->Ending(); ++k)
                complete = coilTestStep(range, k);
            // A fully answered range shows a full bar and switches the resistors off.
            if (complete && !hold->Ending()) {
                Conductivity->SetResistorBoxes(0);
                (range == 1 ? ProgressBar1 : ProgressBar2)->setValue(4);
            }
        }
        // Switched back also when the program is closing.
        coilTestEnd();
        // Read before the hold is released at the end of this scope.
        ending = hold->Ending();
    }
    if (ending) {
        StatusBar1->showMessage("Messung abgebrochen");
        return;
    }
    if (!complete) {
        StatusBar1->showMessage("Messung abgebrochen");
        Dialogs::message(QStringLiteral("Der Sensor hat auf eine Messung nicht geantwortet. Der Spulentest wurde "
                                        "abgebrochen; bitte Verbindung pr\u00FCfen und erneut starten."),
                         QString(), this);
        return;
    }
    StatusBar1->showMessage("Messung abgeschlossen");
    // Tag 1 keeps the results for the next showing; startCoilTestFirst checks range 1's last
    // resistor cell.
    SetTag(Button8, 1);
}

// ---------------------------------------------------------------- delivery configuration

void TTestProtokoll::Button11Click()
{
    // Indexed by configuration code 0..3 in the order of the group box.
    QRadioButton *const delivery[4] = {RadioButton7, RadioButton12, RadioButton11, RadioButton13};
    // Re-checks the radio of the configuration the sensor last confirmed, stored in GroupBox2's
    // tag.
    auto restore = [&] {
        const int confirmed = Tag(GroupBox2);
        if (confirmed >= 0 && confirmed < 4)
            delivery[confirmed]->setChecked(true);
    };
    // The range a run switches back to is not changed under it.
    if (refusedByRun()) {
        restore();
        return;
    }
    // A no keeps the confirmed configuration.
    if (!Dialogs::question(QStringLiteral("Messbereich wechseln?"), QString(), this)) {
        restore();
        return;
    }
    // The checked radio's index wins; with none checked the record's code is used.
    int code = LfRecord.RangeMountingType;
    for (int i = 0; i < 4; ++i)
        if (delivery[i]->isChecked())
            code = i;
    // Without an open port nothing is sent and the choice is taken back.
    if (!PortOpen()) {
        Dialogs::message(T("IDS_56"), QString(), this);
        restore();
        return;
    }
    bool confirmedByDevice = false;
    {
        const Run run(this, QStringLiteral("Bitte warten, der Messbereich wird umgeschaltet!"));
        SendRange(code);
        // Gives the sensor time to take the write before reading it back.
        BusyWait(1500);
        // The record follows the device only when 208 reads back as written.
        const unsigned long long before = MainForm->AnswersReceived;
        // Reads register 208 with RequestNone as the answer code, so the wait below only accepts
        // an answer to this read.
        PrepareRead(CommandBlock, RequestNone, 3, kRangeRegister, 1);
        MainForm->CmdTimerTimer();
        const bool answered = AwaitAnswer(
            [&] { return MainForm->AnswersReceived != before && MainForm->LastAnswerCode == RequestNone; }, 1500);
        // Confirmed only when an answer came and its first register equals the code written, e.g.
        // writing 3 needs 3 back.
        confirmedByDevice = answered && RxRegister(MainForm->LastAnswer.data(), 0) == code;
    }
    if (!confirmedByDevice) {
        Dialogs::message(QStringLiteral("Der Sensor hat den Messbereich nicht \u00FCbernommen; die Konfiguration "
                                        "bleibt unver\u00E4ndert."),
                         QString(), this);
        restore();
        return;
    }
    // Record and tag follow only a confirmed change.
    LfRecord.RangeMountingType = code;
    SetTag(GroupBox2, code);
    const DataSheetTypes types = DataSheetTypesFor(code, false);
    RadioButton5->setEnabled(types.immersion);
    RadioButton6->setEnabled(types.flowThrough);
    RadioButton14->setEnabled(types.msh);
    // The OEM type is offered only for configuration 2.
    RadioButton15->setEnabled(code == 2);
    (types.chosen == DataSheetTypes::FlowThrough ? RadioButton6 : RadioButton5)->setChecked(true);
}

// ---------------------------------------------------------------- documents

namespace {

CertificateHeadTexts HeadTexts(QLineEdit *serial, QLineEdit *firmware, QLineEdit *date, QLineEdit *tester,
                               QComboBox *cable, QLineEdit *typedCable, QLineEdit *address, QLineEdit *baud)
{
    CertificateHeadTexts h;
    h.serial = serial->text();
    h.firmware = firmware->text();
    h.date = date->text();
    h.tester = tester->text();
    // CableLengthText combines the index, the item text and the typed length into one text.
    h.cableLength = CableLengthText(cable->currentIndex(), cable->currentText(), typedCable->text());
    h.address = address->text();
    h.baud = baud->text();
    return h;
}

bool RowFilled(const QTableWidget *grid, int row)
{
    // A row counts as filled only when both its cells hold text.
    return !CellText(grid, row, 0).isEmpty() && !CellText(grid, row, 1).isEmpty();
}

// The charts lie where the fitting page writes them: in TempPath, the run's
// own folder, which has no closing separator. The fitting page removes them
// when it is reset and at a new search, so what stands there is the current
// device's current fit.
QString TempFile(const QString &name)
{
    // An empty TempPath gives a bare relative name, which makeDocument rejects for pictures
    // because it is not absolute.
    QString folder = MainForm ? MainForm->TempPath : QString();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + name;
}

} // namespace

bool TTestProtokoll::certificateHeadGiven(QLineEdit *tester, QComboBox *cable, QLineEdit *typedCable)
{
    const int index = cable->currentIndex();
    // Needs a cable choice, a typed length when the typed item is chosen, and a tester name;
    // otherwise one message covers all of them.
    if (index >= 0 && (index != kCableTypedItem || !typedCable->text().isEmpty()) && !tester->text().isEmpty())
        return true;
    Dialogs::message(QString::fromUtf8("Kabelänge und Tester-Name müssen angegeben werden !"), QString(), this);
    return false;
}

bool TTestProtokoll::startCoilTestFirst(QCheckBox *withCoilTest)
{
    // Needs a test only when the coil test is wanted and range 1's last resistor cell is empty;
    // then the coil tab opens and Timer1 starts the test after 500 ms. True stops the caller.
    if (!withCoilTest->isChecked() || !CellText(StringGrid1, 4, 1).isEmpty())
        return false;
    Dialogs::message(QString::fromUtf8("Bitte erst den Spulen Test durchführen !!!"), QString(), this);
    SetButtonEnabled(Button8, false);
    PageControl1->setCurrentWidget(Spule);
    Timer1->start();
    return true;
}

// Pictures are checked before MakePdfDocument, so a missing chart fails before the operator names
// a file; a relative path counts as missing.
DocumentResult TTestProtokoll::makeDocument(const DocumentRequest &request)
{
    // A missing chart is said before the operator names a file for nothing.
    for (const DocumentStep &step : request.steps)
        if (step.kind == DocumentStep::Kind::Picture
            && (!QFileInfo(step.file).isAbsolute() || !QFileInfo::exists(step.file))) {
            Dialogs::error(QStringLiteral("Das Bild \u201E%1\u201C fehlt; das PDF wurde nicht erstellt.")
                               .arg(QDir::toNativeSeparators(step.file)),
                           QString(), this);
            return DocumentResult::Failed;
        }
    return MakePdfDocument(request, this);
}

void TTestProtokoll::documentMade(QLineEdit *tester)
{
    // The tester's name becomes the main form's user, the review page shows, and the dialog closes
    // as Accepted with ProtocolCreated set.
    MainForm->UserName = tester->text();
    if (ReviewPage)
        MainForm->ShowPage(ReviewPage);
    ProtocolCreated = 1;
    QDialog::done(QDialog::Accepted);
}

DocumentRequest TTestProtokoll::CertificateBothRangesRequest() const
{
    OwnCertificateInput in;
    in.head = HeadTexts(Edit22, Edit23, Edit24, Edit25, ComboBox1, Edit27, Edit26, Edit28);
    for (int i = 0; i < 12; ++i)
        in.coefficients[size_t(i)] = OwnCoefficients[i]->text();
    in.withCoilTest = CheckBox3->isChecked();
    // Rows 1..4 of each grid's measured column; row 0 holds captions.
    for (int r = 0; r < 4; ++r) {
        in.coil1[size_t(r)] = CellText(StringGrid1, r + 1, 1);
        in.coil2[size_t(r)] = CellText(StringGrid2, r + 1, 1);
    }
    in.immersion = RadioButton9->isChecked();
    in.flowThrough = RadioButton10->isChecked();
    in.termination = CheckBox2->isChecked();
    in.article = Edit29->text();
    // Manual rows: ten for the first range, eight for the second. Without the entry window all
    // stay false.
    if (ManEingabe) {
        for (int r = 0; r < 10; ++r)
            in.manualRows1[size_t(r)] = RowFilled(ManEingabe->StringGrid1, r);
        for (int r = 0; r < 8; ++r)
            in.manualRows2[size_t(r)] = RowFilled(ManEingabe->StringGrid2, r);
    }
    // The output name uses Edit1's serial, which CreateLfTestProtocol sets equal to Edit22.
    return {OwnCertificateTemplate(LfTemplateFolder, LfTemplateKestrom, in.withCoilTest),
            OwnCertificateSteps(in, TestValues), "Vellix_" + Edit1->text()};
}

// Same shape as the both-ranges request with the OEM tab's fields and one range of coil values.
DocumentRequest TTestProtokoll::CertificateSingleRangeRequest() const
{
    OemCertificateInput in;
    in.head = HeadTexts(Edit1, Edit2, Edit3, Edit4, ComboBox2, Edit6, Edit5, Edit7);
    for (int i = 0; i < 6; ++i)
        in.coefficients[size_t(i)] = OemCoefficients[i]->text();
    in.withCoilTest = CheckBox4->isChecked();
    for (int r = 0; r < 4; ++r)
        in.coil1[size_t(r)] = CellText(StringGrid1, r + 1, 1);
    in.immersion = RadioButton1->isChecked();
    in.flowThrough = RadioButton2->isChecked();
    in.termination = CheckBox1->isChecked();
    in.article = Edit8->text();
    in.itemNumber = Edit9->text();
    return {OemCertificateTemplate(LfTemplateFolder, LfTemplateMarbeck, in.withCoilTest),
            OemCertificateSteps(in, TestValues), "Vellix_" + Edit1->text()};
}

DocumentRequest TTestProtokoll::ConductivityDataSheetRequest() const
{
    DataSheetInput in;
    in.head = HeadTexts(Edit46, Edit47, Edit48, Edit19, ComboBox3, Edit21, Edit20, Edit43);
    in.termination = CheckBox5->isChecked();
    // Immersion follows the delivery configuration, not the data-sheet type.
    in.immersionRadio = RadioButton7->isChecked() || RadioButton12->isChecked();
    in.oemType = RadioButton15->isChecked();
    in.article = Edit44->text();
    // The folder with its closing separator, from TempFile with an empty name.
    in.pictureFolder = TempFile(QString());
    return {LfTemplateFolder + LfTemplateKestrom, DataSheetSteps(in, LfRecord, TestValues), "Vellix_" + Edit46->text()};
}

namespace {

// The production page's serial number of the connected type, from the field its device registered.
QString SerialText()
{
    // Empty when there is no main form, no connected row or no serial field in its record.
    const DeviceTypeRow *row = MainForm ? MainForm->ConnectedRow() : nullptr;
    return row && row->record.serial ? row->record.serial->text() : QString();
}

} // namespace

DocumentRequest TTestProtokoll::QjOilProtocolRequest() const
{
    OilProtocolInput in;
    in.head = HeadTexts(Edit46, Edit47, Edit48, Edit19, ComboBox3, Edit21, Edit20, Edit43);
    in.termination = CheckBox5->isChecked();
    in.picture = TempFile("fit_dump.bmp");
    // The chart of the current fit and the oil record's gain go into the protocol.
    return {QjTemplateFolder + QjTemplateQuenor, OilProtocolSteps(in, QjOilRecord.Gain),
            "Test protocol Quenor " + SerialText()};
}

DocumentRequest TTestProtokoll::PlusProtocolRequest() const
{
    // The connected row says which plus sensor it is.
    const bool oil = CurrentSheet() == Sheet::QuenorPlusOil;
    PlusProtocolInput in;
    in.head = HeadTexts(Edit46, Edit47, Edit48, Edit19, ComboBox3, Edit21, Edit20, Edit43);
    in.termination = CheckBox5->isChecked();
    in.toolVersion = MainForm ? MainForm->ToolVersion : QString();
    const QLineEdit *rows[9] = {Edit16, Edit17, Edit18, Edit49, Edit50, Edit51, Edit52, Edit53, Edit54};
    for (int i = 0; i < 9; ++i)
        in.validation[size_t(i)] = rows[i]->text();
    in.picture = TempFile("fit_dump.bmp");
    // Oil and turbidity plus sensors keep separate records of the same type.
    const quenor_oil2 &record = oil ? QjOil2Record : Turbidity2Record;
    // The record as the configuration read filled it, as its database row
    // stores it; before that read nothing of it is known.
    std::optional<quenor_oil2> known;
    // Passed only after the configuration read filled the record; otherwise the steps get no
    // record.
    if (record.ConfigurationRead)
        known = record;
    const PlusSheet sheet = oil ? PlusSheet::Oil : PlusSheet::Turbidity;
    // The template depends on the sheet and the configuration type read from the sensor.
    const QString name = PlusTemplateName(sheet, record.ConfigurationType, QjTemplateQuenorPlusO,
                                          QjTemplateQuenorPlusT, QjTemplateQuenor20T);
    return {QjTemplateFolder + name, PlusProtocolSteps(in, sheet, known),
            (oil ? "Test protocol QuenorPlus " : "Test protocol QuenorPlus Turbidity ") + SerialText()};
}

void TTestProtokoll::Button5Click()
{
    // Checks in order: no run, head given, coil test present; any failure ends the click.
    if (refusedByRun() || !certificateHeadGiven(Edit25, ComboBox1, Edit27) || startCoilTestFirst(CheckBox3))
        return;
    CreateCertificateBothRanges();
}

void TTestProtokoll::Button7Click()
{
    if (refusedByRun() || !certificateHeadGiven(Edit4, ComboBox2, Edit6) || startCoilTestFirst(CheckBox4))
        return;
    CreateCertificateSingleRange();
}

void TTestProtokoll::CreateCertificateBothRanges()
{
    // Only while CreateLfTestProtocol's exec runs is the writer's serial required.
    if (RowFollows && !SerialReadyForRow())
        return;
    if (makeDocument(CertificateBothRangesRequest()) == DocumentResult::Made)
        documentMade(Edit25);
}

void TTestProtokoll::CreateCertificateSingleRange()
{
    if (RowFollows && !SerialReadyForRow())
        return;
    // Only a made document closes the dialog; a failed or declined one leaves it open.
    if (makeDocument(CertificateSingleRangeRequest()) == DocumentResult::Made)
        documentMade(Edit4);
}

void TTestProtokoll::Button12Click()
{
    // Needs a main form besides the head checks; the sheet decides which document follows.
    if (refusedByRun() || !certificateHeadGiven(Edit19, ComboBox3, Edit21) || !MainForm)
        return;
    switch (CurrentSheet()) {
    case Sheet::Quenor:
        CreateQjOilProtocol();
        return;
    case Sheet::QuenorPlusOil:
    case Sheet::QuenorPlusTurbidity:
        CreatePlusProtocol();
        return;
    case Sheet::Conductivity:
        break;
    case Sheet::None:
        return;
    }
    // The sheet prints the configuration the sensor holds, not an unconfirmed choice.
    QRadioButton *const delivery[4] = {RadioButton7, RadioButton12, RadioButton11, RadioButton13};
    // A configuration checked but not yet written with Button11 blocks the sheet.
    const int confirmed = Tag(GroupBox2);
    if (confirmed >= 0 && confirmed < 4 && !delivery[confirmed]->isChecked()) {
        Dialogs::message(QString::fromUtf8("Die gewählte Auslieferungs-Konfiguration ist noch nicht mit "
                                           "\u201Eändern\u201C in den Sensor geschrieben."),
                         QString(), this);
        return;
    }
    // Unlike the certificates, the data sheet always requires the writer's serial.
    if (!SerialReadyForRow())
        return;
    // Recomputed so the article number matches the current choices before the request reads it.
    UpdateArticleNumber();
    bool stayOpen = true;
    {
        // The run holds the buttons through the document and the control read below.
        const Run run(this, QStringLiteral("Bitte warten, das Datenblatt wird erstellt!"));
        const DocumentResult made = makeDocument(ConductivityDataSheetRequest());
        // Failed ends here; the Run's destructor still unlocks the buttons. Any result other than
        // Made or Failed keeps the dialog open but still does the control read.
        if (made == DocumentResult::Failed)
            return;
        if (made == DocumentResult::Made) {
            StatusBar1->showMessage(QString::fromUtf8("Prüfprotokoll erzeugt"));
            MainForm->statusBar()->showMessage(QString::fromUtf8("Prüfprotokoll erzeugt"));
            MainForm->UserName = Edit19->text();
            if (ReviewPage)
                MainForm->ShowPage(ReviewPage);
            // The record is written right after the document, so m_recordWritten makes
            // CreateLfTestProtocol return false.
            if (MainForm->DatabaseWriter && MainForm->DatabaseWriter->WriteProductionRecord()) {
                m_recordWritten = true;
                StatusBar1->showMessage("Datenbankeintrag erzeugt");
                MainForm->statusBar()->showMessage("Datenbankeintrag erzeugt");
            }
            ProtocolCreated = 1;
            stayOpen = false;
        }
        // Control read of the configuration: 1.5 s, then up to 1.5 s more for any change of the
        // answer counter; its result reports the record's range code.
        if (PortOpen() && Conductivity) {
            const unsigned long long before = MainForm->AnswersReceived;
            Conductivity->ReadConfigStepLf();
            BusyWait(1500);
            const bool answered = AwaitAnswer([&] { return MainForm->AnswersReceived != before; }, 1500);
            if (answered)
                Dialogs::message(ControlMessage(LfRecord.RangeMountingType), QString(), this);
            else
                Dialogs::message(QStringLiteral("Kontrolle: keine Antwort vom Sensor, Messbereich und Typ "
                                                "unbekannt."),
                                 QString(), this);
        } else {
            Dialogs::message(QStringLiteral("Kontrolle: COM Port nicht ge\u00F6ffnet, Messbereich und Typ "
                                            "unbekannt."),
                             QString(), this);
        }
    }
    // Closed after the Run ended, so the buttons are unlocked before the dialog finishes.
    if (!stayOpen)
        QDialog::done(QDialog::Accepted);
}

void TTestProtokoll::sensorProtocol(const DocumentRequest &request)
{
    // No user name and no record here; RecordWritten reports the record later.
    if (makeDocument(request) != DocumentResult::Made)
        return;
    StatusBar1->showMessage(QString::fromUtf8("Prüfprotokoll erzeugt"));
    MainForm->statusBar()->showMessage(QString::fromUtf8("Prüfprotokoll erzeugt"));
    if (ReviewPage)
        MainForm->ShowPage(ReviewPage);
    // "Datenbankeintrag erzeugt" follows once the writer's insert went in.
    ProtocolCreated = 1;
    QDialog::done(QDialog::Accepted);
}

void TTestProtokoll::CreateQjOilProtocol()
{
    sensorProtocol(QjOilProtocolRequest());
}

void TTestProtokoll::CreatePlusProtocol()
{
    sensorProtocol(PlusProtocolRequest());
}

void TTestProtokoll::RecordWritten()
{
    // Called once the writer's insert went in; shows the status in both windows.
    StatusBar1->showMessage("Datenbankeintrag erzeugt");
    if (MainForm)
        MainForm->statusBar()->showMessage("Datenbankeintrag erzeugt");
}
