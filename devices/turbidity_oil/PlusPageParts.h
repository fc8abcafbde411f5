// Builders of the second-generation pages' rows: each makes the named
// controls of one row, hides what the pages keep hidden and binds the change
// marks, so the two types' pages differ only in their names and rows.
#pragma once

#include "devices/turbidity_oil/PlusFamilies.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QComboBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

template <class W>
using Named = std::pair<const char *, W **>;

class PlusOptionRows {
public:
    explicit PlusOptionRows(QWidget *page);
    // "RS485 Termination": "on" checked at start; the write button hidden.
    void termination(Named<QRadioButton> on, Named<QRadioButton> off, Named<QPushButton> write);
    // A hidden list in its mark panel, with its hidden write button.
    void hiddenCombo(const QString &en, const QString &de, Named<QFrame> panel, Named<QComboBox> combo,
                     const QStringList &items, Named<QPushButton> write);
    // "Measurement ": "Standard" / "Chirp", hidden.
    void hiddenMeasurementType(Named<QFrame> panel, Named<QRadioButton> standard, Named<QRadioButton> chirp,
                               Named<QPushButton> write);
    // A0..A5 with their hidden write buttons; `hidden`: the whole row too.
    void coefficients(const QString &en, const QString &de, const std::vector<Named<QLineEdit>> &edits,
                      const std::vector<Named<QPushButton>> &writes, bool hidden);
    // One edit with its hidden write button.
    QLineEdit *field(const QString &en, const QString &de, Named<QLineEdit> edit, Named<QPushButton> write);
    QPushButton *writeChanges(const char *name);

private:
    QGridLayout *m_grid;
    int m_row = 0;
};

class PlusMeasuringRows {
public:
    explicit PlusMeasuringRows(QWidget *page);
    QToolButton *readButton(const char *name);
    QLineEdit *value(const QString &en, const QString &de, const char *edit, const QString &unit);
    // Kept for its value, not shown.
    QLineEdit *hiddenValue(const QString &caption, const char *edit);
    PlusIndicators indicators(const QStringList &shapes, const QStringList &labels);

private:
    QGridLayout *m_grid;
    int m_row = 0;
};

class PlusProductionRows {
public:
    explicit PlusProductionRows(QWidget *page);
    QPushButton *readButton(const char *name);
    // Serial number with "write" and the database's "Next free No".
    void serial(Named<QLineEdit> edit, Named<QPushButton> write, Named<QPushButton> nextFree);
    void date(Named<QLineEdit> edit, Named<QPushButton> write);
    // Digits only, at most `maxLength`.
    void integer(const QString &en, const QString &de, Named<QLineEdit> edit, int maxLength, Named<QPushButton> write);
    void configuration(const QString &en, const QString &de, Named<QComboBox> combo, PlusType type,
                       Named<QPushButton> write);
    // A number with sign and decimals.
    void number(const QString &en, const QString &de, Named<QLineEdit> edit, Named<QPushButton> write);
    // Offset edit, step radios "1000", "100", "10", "1" and "-", "+", "write".
    void offset(Named<QLineEdit> edit, const std::vector<Named<QRadioButton>> &steps,
                const std::vector<Named<QPushButton>> &buttons);
    // "mV", "LED off [mV]", "LED on [mV]": filled by nothing.
    void displays(const std::vector<Named<QLineEdit>> &edits);
    QPushButton *database(const char *name);

private:
    QGridLayout *m_grid;
    int m_row = 0;
};
