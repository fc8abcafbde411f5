/*
 * Runs the wet test dialog of the conductivity sensor: four rows, two in the µS range (full scale
 * 3000) and two in the mS range (full scale 120), each with a typed reference, a measured value
 * and a computed deviation in percent. A click on a measured field arms it and selects its row.
 * TLfPages's LiveConductivity callback, hooked up in FormShow, writes live values into the armed
 * field of the selected row of the range the radio buttons switched the sensor to. Button8 checks
 * every deviation against MaxToleranz, fills TestValues and accepts with tag 1; closing unhooks
 * the callback and writes the record's range back. Without Bind no range is written and no live
 * value arrives.
 */
#include "devices/conductivity/Nasstest.h"

#include "app/Main.h"
#include "app/Peers.h"
#include "app/Tags.h"
#include "database/core/records.h"
#include "devices/conductivity/Main_lf.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "platform/wait.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

#include <charconv>
#include <cmath>

TNasstest *Nasstest = nullptr;

namespace {

// Per measured field, kept in its tag: Untouched after Prepare, Armed while it may take live
// values, and Frozen (grey) after a reference click or its partner's double-click.
enum FieldState { Untouched = 0, Armed = 1, Frozen = 2 };

// The read-only edits made here form the deviation column.
QLineEdit *field(const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

// The tolerance as it was typed: the shortest text of its single ("1.2").
QString toleranceText(float value)
{
    // std::to_chars without a format gives the shortest text that reads back to the same float, so
    // 1.2f prints as "1.2" rather than its long exact expansion; 32 chars hold any float.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    text.replace('.', SystemDecimalPoint());
    return text;
}

} // namespace

TNasstest::TNasstest(QWidget *parent) : QDialog(parent)
{
    setObjectName("Nasstest");
    setWindowTitle("Nasstest Tauch");
    auto *layout = new QGridLayout(this);

    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString::fromUtf8("Zuerst den Referenzwert eingeben, dann das zugehörige Messwert-Feld \n"
                                          "anklicken. Messwert und Abweichung werden angezeigt. \v\n"
                                          "\n"
                                          "Wenn das Messwert-Feld grau hinterlegt ist, wird dieses durch ein \n"
                                          "Doppel-Click wieder für Live-Werte freigegeben."));
    layout->addWidget(Memo1, 0, 0, 1, 3);

    RadioButton1 = new QRadioButton(QString::fromUtf8("Messbereich 0-3000µS"));
    RadioButton1->setObjectName("RadioButton1");
    RadioButton2 = new QRadioButton("Messbereich 0-120mS");
    RadioButton2->setObjectName("RadioButton2");
    RadioButton1->setChecked(true);
    layout->addWidget(RadioButton1, 1, 0);
    layout->addWidget(RadioButton2, 1, 1);

    // Edits run row by row, three per row (reference, measured, deviation), so k % 3 == 2 makes
    // Edit3, Edit6, Edit9 and Edit12 read-only.
    QLineEdit **edits[12] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6,
                             &Edit7, &Edit8, &Edit9, &Edit10, &Edit11, &Edit12};
    const char *const names[12] = {"Edit1", "Edit2", "Edit3", "Edit4",  "Edit5",  "Edit6",
                                   "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12"};
    for (int k = 0; k < 12; ++k)
        *edits[k] = field(names[k], k % 3 == 2);
    Label5 = new QLabel;
    Label5->setObjectName("Label5");
    Label6 = new QLabel;
    Label6->setObjectName("Label6");
    for (int block = 0; block < 2; ++block) {
        const QString unit = block == 0 ? QString::fromUtf8("µS") : QString("mS");
        // Block 0 (µS) starts at grid row 2 and block 1 (mS) at row 5, each with a header row
        // followed by its two rows of edits.
        const int top = 2 + 3 * block;
        layout->addWidget(new QLabel("Referenz [" + unit + "]"), top, 0);
        layout->addWidget(new QLabel("Messwert [" + unit + "]"), top, 1);
        layout->addWidget(block == 0 ? Label5 : Label6, top, 2);
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < 3; ++c)
                layout->addWidget(*edits[6 * block + 3 * row + c], top + 1 + row, c);
    }
    Label5->setText("Abweichung [%]");
    Label6->setText("Abweichung [%]");

    CheckBox1 = new QCheckBox("Live Messwerte");
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    Button8 = new QPushButton(QString::fromUtf8("übernehmen..."));
    Button8->setObjectName("Button8");
    Button8->setAutoDefault(false);
    layout->addWidget(CheckBox1, 8, 0);
    layout->addWidget(Button8, 8, 2);

    // The filter feeds clicks and double-clicks on reference and measured fields to fieldClicked
    // and fieldDoubleClicked; deviation fields get none.
    for (const Row &r : rows()) {
        r.reference->installEventFilter(this);
        r.measured->installEventFilter(this);
        r.measured->setText("<click>");
    }
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
}

// Index i maps to block i / 2 and row i % 2 + 1 within it, the numbering m_selectedRow uses;
// fullScale is the divisor of the deviation.
std::array<TNasstest::Row, 4> TNasstest::rows() const
{
    return {{{Edit1, Edit2, Edit3, 3000.0f, "\xC2\xB5S row 1"},
             {Edit4, Edit5, Edit6, 3000.0f, "\xC2\xB5S row 2"},
             {Edit7, Edit8, Edit9, 120.0f, "mS row 1"},
             {Edit10, Edit11, Edit12, 120.0f, "mS row 2"}}};
}

void TNasstest::Bind(TMainForm *main, TLfPages *pages)
{
    m_main = main;
    m_pages = pages;
}

// Switching the radio back to the µS range writes range 0 to the sensor; tag 0 marks the test as
// not passed until Button8 sets 1.
void TNasstest::Prepare()
{
    if (!RadioButton1->isChecked()) {
        RadioButton1->setChecked(true);
        RadioButton1Click();
    }
    SetTag(this, 0);
    for (const Row &r : rows()) {
        r.measured->setText("<click>");
        SetTag(r.measured, Untouched);
    }
}

void TNasstest::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TNasstest::FormShow()
{
    // 0 means no row selected in that block, so no live value lands until a measured field is
    // clicked.
    m_selectedRow[0] = m_selectedRow[1] = 0;
    const float tolerance = MaxToleranz;
    for (const Row &r : rows()) {
        r.deviation->clear();
        r.measured->setPalette(QPalette());
    }
    for (QLabel *header : {Label5, Label6})
        header->setText("Abweichung (max. " + toleranceText(tolerance) + "%)");
    if (m_pages)
        m_pages->LiveConductivity = [this](const QString &text) { liveValue(text); };
}

void TNasstest::done(int result)
{
    // A range switch still waits for its write, or the closing already puts
    // the range back: the dialog stays, the first Cancel is carried out.
    if (m_changing || m_closing)
        return;
    // The rollback clears m_closing on every return, so a later close is handled again.
    const QScopedValueRollback closing(m_closing, true);
    m_selectedRow[0] = m_selectedRow[1] = 0;
    if (m_pages) {
        m_pages->LiveConductivity = nullptr;
        setMeasuring(false);
        // Puts back the range stored in the record, undoing the test's range switches; the 3 s
        // wait runs before the dialog goes.
        writeRange(uint16_t(LfRecord.RangeMountingType));
        BusyWait(3000);
    }
    QDialog::done(result);
}

void TNasstest::setMeasuring(bool on)
{
    if (m_main && m_main->FittingPage)
        m_main->FittingPage->SetMeasuring(on);
}

void TNasstest::writeRange(uint16_t range)
{
    if (m_pages)
        m_pages->WriteRangeRegister(range);
}

void TNasstest::RadioButton1Click()
{
    // While set, done() refuses to close, so the range cannot be restored in the middle of this
    // switch.
    const QScopedValueRollback changing(m_changing, true);
    setMeasuring(false);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, Button8})
        w->setEnabled(false);
    BusyWait(500);
    // Range 1 for the mS block, 0 for µS; the write sits between a 0.5 s and a 1.5 s wait, with
    // the controls disabled throughout.
    writeRange(RadioButton2->isChecked() ? 1 : 0);
    BusyWait(1500);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioButton1, RadioButton2, Button8})
        w->setEnabled(true);
}

void TNasstest::RadioButton2Click()
{
    // Both buttons run the same switch, which reads the new checked state.
    RadioButton1Click();
}

void TNasstest::setArmed(QLineEdit *field, bool armed)
{
    SetTag(field, armed ? Armed : Frozen);
    QPalette palette;
    // Armed keeps the default palette; Frozen gets a grey base.
    if (!armed)
        palette.setColor(QPalette::Base, QColor(192, 192, 192));
    field->setPalette(palette);
}

bool TNasstest::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::MouseButtonPress)
        fieldClicked(edit);
    else if (edit && event->type() == QEvent::MouseButtonDblClick)
        fieldDoubleClicked(edit);
    // Returns the base result, so the edit still receives the press as usual.
    return QDialog::eventFilter(watched, event);
}

void TNasstest::fieldClicked(QLineEdit *field)
{
    const std::array<Row, 4> all = rows();
    for (int i = 0; i < 4; ++i) {
        const int block = i / 2;
        if (field == all[size_t(i)].measured) {
            // A frozen field ignores a single click; only a double-click re-arms it.
            if (Tag(field) == Frozen)
                return;
            field->clear();
            setArmed(field, true);
            // E.g. Edit11 is i = 3: block 1, m_selectedRow[1] = 2.
            m_selectedRow[block] = i % 2 + 1;
            setMeasuring(true);
            return;
        }
        if (field == all[size_t(i)].reference) {
            // Clicking a reference freezes the armed measured fields of its block and deselects
            // it, so the value shown stays while the reference is typed.
            for (int j = 2 * block; j < 2 * block + 2; ++j)
                if (Tag(all[size_t(j)].measured) == Armed)
                    setArmed(all[size_t(j)].measured, false);
            m_selectedRow[block] = 0;
            return;
        }
    }
}

void TNasstest::fieldDoubleClicked(QLineEdit *field)
{
    const std::array<Row, 4> all = rows();
    for (int i = 0; i < 4; ++i) {
        if (field != all[size_t(i)].measured)
            continue;
        const int block = i / 2;
        // i ^ 1 is the partner row in the same block (0↔1, 2↔3); after this, at most the
        // double-clicked field of the block is armed.
        QLineEdit *other = all[size_t(i ^ 1)].measured;
        setArmed(field, true);
        if (Tag(other) == Armed)
            setArmed(other, false);
        m_selectedRow[block] = i % 2 + 1;
        return;
    }
}

void TNasstest::liveValue(const QString &text)
{
    // Only the range the sensor is switched to; only an armed field.
    if (!CheckBox1->isChecked())
        return;
    const int block = RadioButton2->isChecked() ? 1 : 0;
    if (m_selectedRow[block] == 0)
        return;
    // Example: with mS checked and m_selectedRow[1] = 2 this picks index 2*1+2-1 = 3, Edit11.
    QLineEdit *measured = rows()[size_t(2 * block + m_selectedRow[block] - 1)].measured;
    if (Tag(measured) == Armed)
        measured->setText(text);
}

void TNasstest::Button8Click()
{
    const std::array<Row, 4> all = rows();
    // Every point must have been measured: an untouched or mistyped row passes nothing.
    std::array<double, 4> reference{}, measured{};
    for (int i = 0; i < 4; ++i) {
        const Row &r = all[size_t(i)];
        // ParseNumber yields nothing for text such as "<click>", so a never-measured row stops the
        // check.
        const std::optional<double> ref = ParseNumber(r.reference->text());
        const std::optional<double> meas = ParseNumber(r.measured->text());
        if (!ref || !meas) {
            Dialogs::message(QString::fromUtf8(r.name)
                                 + ": the reference and the measured value must both be numbers. The wet test has not passed.",
                             QString(), this);
            return;
        }
        reference[size_t(i)] = *ref;
        measured[size_t(i)] = *meas;
    }
    bool pass = true;
    for (int i = 0; i < 4; ++i) {
        const Row &r = all[size_t(i)];
        // Afresh each time: a corrected measured value gets its own deviation.
        const float deviation = std::fabs(float(reference[size_t(i)]) - float(measured[size_t(i)])) / r.fullScale * 100.0f;
        r.deviation->setText(FloatToStrF(deviation, FloatFormat::Fixed, 4, 2));
        // The check uses the deviation as shown.
        const float shown = float(ParseNumber(r.deviation->text()).value_or(0));
        TestValues.TestReferenceValues[size_t(i)] = float(reference[size_t(i)]);
        TestValues.TestMeasuredValues[size_t(i)] = float(measured[size_t(i)]);
        TestValues.TestDeviationValues[size_t(i)] = shown;
        // All four rows are written to TestValues even when one fails; a deviation equal to
        // MaxToleranz still passes.
        if (shown > MaxToleranz)
            pass = false;
    }
    if (!pass) {
        Dialogs::message(QString::fromUtf8("Es befinden sich Messwerte außerhalb der erlaubten Toleranz!!!"), QString(), this);
        return;
    }
    // Tag 1 records the passed test; accept() goes through done(), which restores the range before
    // closing.
    SetTag(this, 1);
    accept();
}
