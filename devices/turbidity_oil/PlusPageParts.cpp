/*
 * Builds the rows of the second-generation option, measuring and production pages. Each builder
 * class puts a QGridLayout on its page and keeps an `m_row` counter: every call places its widgets
 * at `m_row` and moves the counter on, so the order of calls is the order of rows. Controls come
 * from the `pagewidgets` helpers and are stored through each `Named` pair's out-pointer, so the
 * page keeps them. Option rows also bind the change marks. The closing calls (`writeChanges`,
 * `indicators`, `database`) stretch the row below the last one, so they must be called last.
 */
#include "devices/turbidity_oil/PlusPageParts.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "app/PageWidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>

using namespace pagewidgets;

namespace {

// The caption of a row, named after the control it describes.
QLabel *rowLabel(const char *control, const QString &en, const QString &de)
{
    // The label is named "Label_" plus the control's name, e.g. "Edit5" gives "Label_Edit5". The
    // QByteArray must outlive the call, because `constData` points into it.
    const QByteArray name = QByteArray("Label_") + control;
    return label(name.constData(), en, de);
}

// Stores the button through the out-pointer and also returns it, so one expression both keeps the
// button for the page and places it in the grid.
QPushButton *writeButton(Named<QPushButton> b)
{
    return *b.second = button(b.first, "write", "schreiben");
}

QLineEdit *markedEdit(Named<QLineEdit> e)
{
    // `textChanged` also fires on `setText`, so an edit filled by a read is marked too, until the
    // page clears its marks.
    QLineEdit *edit = *e.second = pagewidgets::edit(e.first);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { MarkEdit(edit); });
    return edit;
}

QLineEdit *readOnly(QLineEdit *e)
{
    e->setReadOnly(true);
    return e;
}

// A radio pair whose clicked radio carries the mark.
void markPair(QRadioButton *a, QRadioButton *b)
{
    // `toggled` fires both for the radio that turns off and for the one that turns on. The `on`
    // test lets only the newly checked radio call MarkRadio, with its partner passed second.
    QObject::connect(a, &QRadioButton::toggled, a, [a, b](bool on) { if (on) MarkRadio(a, b); });
    QObject::connect(b, &QRadioButton::toggled, b, [a, b](bool on) { if (on) MarkRadio(b, a); });
}

QFrame *panelAround(Named<QFrame> p, QWidget *inside)
{
    // The 3-pixel margin leaves a visible frame around the inner widget, which MarkPanel can then
    // mark.
    QFrame *panel = *p.second = named(new QFrame, p.first);
    auto *box = new QHBoxLayout(panel);
    box->setContentsMargins(3, 3, 3, 3);
    box->addWidget(inside);
    return panel;
}

// Two radios side by side, the first checked, the clicked one carrying the mark.
QWidget *radioPair(Named<QRadioButton> first, const char *firstCaption, Named<QRadioButton> second,
                   const char *secondCaption, const char *firstGerman, const char *secondGerman)
{
    QRadioButton *r1 = *first.second = radio(first.first, firstCaption, firstGerman);
    QRadioButton *r2 = *second.second = radio(second.first, secondCaption, secondGerman);
    // The first radio is checked before `markPair` binds the marks, so this starting state is not
    // marked as a change.
    r1->setChecked(true);
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(r1);
    row->addWidget(r2);
    markPair(r1, r2);
    return box;
}

// Used for rows that are placed in the grid but kept hidden. The hidden rows still take their row
// numbers.
void hideAll(std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        w->hide();
}

} // namespace

// ---------------------------------------------------------------- option page

PlusOptionRows::PlusOptionRows(QWidget *page) : m_grid(new QGridLayout(page)) {}

void PlusOptionRows::termination(Named<QRadioButton> on, Named<QRadioButton> off, Named<QPushButton> write)
{
    // The pair sits in column 1 and the write button beside it. The button is hidden, as in the
    // other option rows.
    QWidget *box = radioPair(on, "on", off, "off", "ein", "aus");
    addFieldRow(m_grid, m_row++, 0, rowLabel(on.first, "RS485 Termination", "RS485 Abschluss"), box,
                writeButton(write));
    (*write.second)->hide();
}

void PlusOptionRows::hiddenCombo(const QString &en, const QString &de, Named<QFrame> panel, Named<QComboBox> combo,
                                 const QStringList &items, Named<QPushButton> write)
{
    QComboBox *c = *combo.second = named(new QComboBox, combo.first);
    c->addItems(items);
    // Index -1 leaves the list empty until a read selects an entry.
    c->setCurrentIndex(-1);
    QFrame *p = panelAround(panel, c);
    QLabel *caption = rowLabel(combo.first, en, de);
    addFieldRow(m_grid, m_row++, 0, caption, p, writeButton(write));
    hideAll({caption, p, *write.second});
    // `activated` fires only on a user's choice and not on `setCurrentIndex`, so a read filling
    // the list does not mark the panel.
    QObject::connect(c, &QComboBox::activated, p, [p] { MarkPanel(p); });
}

void PlusOptionRows::hiddenMeasurementType(Named<QFrame> panel, Named<QRadioButton> standard,
                                           Named<QRadioButton> chirp, Named<QPushButton> write)
{
    // Only the radios carry marks here; the panel itself is not bound to MarkPanel.
    QFrame *p = panelAround(panel, radioPair(standard, "Standard", chirp, "Chirp", "Standard", "Chirp"));
    QLabel *caption = rowLabel(standard.first, "Measurement ", "Messung ");
    addFieldRow(m_grid, m_row++, 0, caption, p, writeButton(write));
    hideAll({caption, p, *write.second});
}

void PlusOptionRows::coefficients(const QString &en, const QString &de, const std::vector<Named<QLineEdit>> &edits,
                                  const std::vector<Named<QPushButton>> &writes, bool hidden)
{
    // `edits` must not be empty, and `writes` must have at least as many entries, because both are
    // indexed by the same `k`. The caption shares the first coefficient's row.
    QLabel *caption = rowLabel(edits.front().first, en, de);
    m_grid->addWidget(caption, m_row, 0);
    if (hidden)
        caption->hide();
    for (size_t k = 0; k < edits.size(); ++k) {
        // The row names come from the index alone, e.g. "A0" to "A5" for six edits.
        auto *name = new QLabel(QString("A%1").arg(k));
        QLineEdit *edit = markedEdit(edits[k]);
        QPushButton *write = writeButton(writes[k]);
        m_grid->addWidget(name, m_row, 1, Qt::AlignRight);
        m_grid->addWidget(edit, m_row, 2);
        m_grid->addWidget(write, m_row, 3);
        ++m_row;
        write->hide();
        if (hidden)
            hideAll({name, edit});
    }
}

QLineEdit *PlusOptionRows::field(const QString &en, const QString &de, Named<QLineEdit> edit, Named<QPushButton> write)
{
    QLineEdit *e = markedEdit(edit);
    addFieldRow(m_grid, m_row++, 0, rowLabel(edit.first, en, de), e, writeButton(write));
    (*write.second)->hide();
    return e;
}

QPushButton *PlusOptionRows::writeChanges(const char *name)
{
    QPushButton *b = button(name, "write changes", "Änderungen schreiben");
    m_grid->addWidget(b, m_row++, 1);
    // The stretch goes on the row after the last one, pushing all rows to the top. The column-4
    // stretch keeps columns 0 to 3 narrow.
    m_grid->setRowStretch(m_row, 1);
    m_grid->setColumnStretch(4, 1);
    return b;
}

// ---------------------------------------------------------------- measuring page

PlusMeasuringRows::PlusMeasuringRows(QWidget *page) : m_grid(new QGridLayout(page)) {}

QToolButton *PlusMeasuringRows::readButton(const char *name)
{
    auto *b = named(new QToolButton, name);
    b->setText("read    ");
    // Starts in the not-reading state.
    TMainForm::SetReadButtonState(b, false);
    m_grid->addWidget(b, m_row++, 0);
    return b;
}

QLineEdit *PlusMeasuringRows::value(const QString &en, const QString &de, const char *edit, const QString &unit)
{
    QLineEdit *e = readOnly(pagewidgets::edit(edit));
    // The unit label takes the column where option rows put their write button.
    addFieldRow(m_grid, m_row++, 0, rowLabel(edit, en, de), e, new QLabel(unit));
    return e;
}

QLineEdit *PlusMeasuringRows::hiddenValue(const QString &caption, const char *edit)
{
    QLineEdit *e = readOnly(pagewidgets::edit(edit));
    // The same caption is used for both languages.
    QLabel *l = rowLabel(edit, caption, caption);
    m_grid->addWidget(l, m_row, 0);
    m_grid->addWidget(e, m_row++, 1);
    hideAll({l, e});
    return e;
}

PlusIndicators PlusMeasuringRows::indicators(const QStringList &shapes, const QStringList &labels)
{
    // Captions are in indicator order. `shapes` and `labels` must each hold at least
    // WiperIndicatorCount names, matched by index. The German captions go through `fromUtf8` for
    // their umlauts.
    static const char *const captions[WiperIndicatorCount][2] = {
        {"Raw value < 0", "Rohwert < 0"},
        {"Raw value > 2900", "Rohwert > 2900"},
        {"Start from parking position", "Start aus Parkposition"},
        {"Wiper jam", "Wischer blockiert"},
        {"Wiper running", "Wischer läuft"},
    };
    PlusIndicators out;
    for (int i = 0; i < WiperIndicatorCount; ++i) {
        out.shape[i] = IndicatorShape(shapes[i].toLatin1().constData());
        const QByteArray name = labels[i].toLatin1();
        out.label[i] = label(name.constData(), captions[i][0], QString::fromUtf8(captions[i][1]));
        m_grid->addWidget(out.shape[i], m_row, 0, Qt::AlignRight);
        m_grid->addWidget(out.label[i], m_row++, 1);
    }
    // A measuring page ends with its indicators, so the stretch is set here.
    m_grid->setRowStretch(m_row, 1);
    m_grid->setColumnStretch(3, 1);
    return out;
}

// ---------------------------------------------------------------- production page

PlusProductionRows::PlusProductionRows(QWidget *page) : m_grid(new QGridLayout(page)) {}

QPushButton *PlusProductionRows::readButton(const char *name)
{
    // Fixed captions, not translated.
    auto *b = named(new QPushButton("read"), name);
    m_grid->addWidget(b, m_row++, 0);
    return b;
}

void PlusProductionRows::serial(Named<QLineEdit> edit, Named<QPushButton> write, Named<QPushButton> nextFree)
{
    QLineEdit *e = *edit.second = DigitsOnly(pagewidgets::edit(edit.first));
    // Five digits at most.
    e->setMaxLength(5);
    addFieldRow(m_grid, m_row, 0, rowLabel(edit.first, "Serial Number", "Seriennummer"), e, writeButton(write));
    // Shown: the production database's "Next free No" is reached from here.
    QPushButton *next = *nextFree.second = button(nextFree.first, "Next free No", "Nächste freie Nr");
    // "Next free No" shares the serial's row in column 3, so `m_row` advances only after it is
    // placed.
    m_grid->addWidget(next, m_row++, 3);
}

void PlusProductionRows::date(Named<QLineEdit> edit, Named<QPushButton> write)
{
    // Read-only: the date changes only through its "write new date" button.
    QLineEdit *e = *edit.second = readOnly(pagewidgets::edit(edit.first));
    *write.second = button(write.first, "write new date", "neues Datum schreiben");
    addFieldRow(m_grid, m_row++, 0, rowLabel(edit.first, "Production date", "Fertigungsdatum"), e, *write.second);
}

void PlusProductionRows::integer(const QString &en, const QString &de, Named<QLineEdit> edit, int maxLength,
                                 Named<QPushButton> write)
{
    QLineEdit *e = *edit.second = DigitsOnly(pagewidgets::edit(edit.first));
    e->setMaxLength(maxLength);
    addFieldRow(m_grid, m_row++, 0, rowLabel(edit.first, en, de), e, writeButton(write));
}

void PlusProductionRows::configuration(const QString &en, const QString &de, Named<QComboBox> combo, PlusType type,
                                       Named<QPushButton> write)
{
    QComboBox *c = *combo.second = named(new QComboBox, combo.first);
    // The entries depend on the sensor type. The first entry is selected until a read sets
    // another.
    c->addItems(PlusConfigurationItems(type));
    c->setCurrentIndex(0);
    addFieldRow(m_grid, m_row++, 0, rowLabel(combo.first, en, de), c, writeButton(write));
}

void PlusProductionRows::number(const QString &en, const QString &de, Named<QLineEdit> edit, Named<QPushButton> write)
{
    QLineEdit *e = *edit.second = SignedNumber(pagewidgets::edit(edit.first));
    addFieldRow(m_grid, m_row++, 0, rowLabel(edit.first, en, de), e, writeButton(write));
}

void PlusProductionRows::offset(Named<QLineEdit> edit, const std::vector<Named<QRadioButton>> &steps,
                                const std::vector<Named<QPushButton>> &buttons)
{
    auto *box = group(QByteArray("Group_").append(edit.first).constData(), "Offset [0-4095]", "Offset [0-4095]");
    auto *grid = new QGridLayout(box);
    // Only "+" and "-" change it; it starts from 0, as the sensor's offset is not read.
    QLineEdit *e = *edit.second = readOnly(pagewidgets::edit(edit.first));
    // Four characters fit the 0..4095 range.
    e->setMaxLength(4);
    e->setText("0");
    const char *captions[4] = {"1000", "100", "10", "1"};
    // At most four steps match the four captions; the first step is checked by default.
    for (size_t i = 0; i < steps.size(); ++i) {
        QRadioButton *r = *steps[i].second = radio(steps[i].first, captions[i], captions[i]);
        grid->addWidget(r, 1, int(i), Qt::AlignLeft);
    }
    (*steps.front().second)->setChecked(true);
    const char *buttonCaptions[3] = {"-", "+", "write"};
    const char *buttonGerman[3] = {"-", "+", "schreiben"};
    QPushButton *made[3];
    // `buttons` must hold exactly three entries, because `made[0]` to `made[2]` are placed below
    // whatever its size.
    for (size_t i = 0; i < buttons.size(); ++i)
        made[i] = *buttons[i].second = button(buttons[i].first, buttonCaptions[i], buttonGerman[i]);
    // Laid out as "-", the edit, "+", "write" in row 0, with the step radios in row 1.
    grid->addWidget(made[0], 0, 0);
    grid->addWidget(e, 0, 1);
    grid->addWidget(made[1], 0, 2);
    grid->addWidget(made[2], 0, 3);
    // The group spans the page's four columns.
    m_grid->addWidget(box, m_row++, 0, 1, 4);
}

void PlusProductionRows::displays(const std::vector<Named<QLineEdit>> &edits)
{
    const char *captions[3][2] = {{"mV", "mV"}, {"LED off [mV]", "LED aus [mV]"}, {"LED on [mV]", "LED ein [mV]"}};
    // At most three edits, one for each caption pair.
    for (size_t i = 0; i < edits.size(); ++i) {
        QLineEdit *e = *edits[i].second = readOnly(pagewidgets::edit(edits[i].first));
        m_grid->addWidget(rowLabel(edits[i].first, captions[i][0], QString::fromUtf8(captions[i][1])), m_row, 0);
        m_grid->addWidget(e, m_row++, 1);
    }
}

QPushButton *PlusProductionRows::database(const char *name)
{
    QPushButton *b = button(name, "--> Database", "--> Datenbank");
    m_grid->addWidget(b, m_row++, 0);
    // The database button is the production page's last row, so the stretch is set here.
    m_grid->setRowStretch(m_row, 1);
    m_grid->setColumnStretch(4, 1);
    return b;
}
