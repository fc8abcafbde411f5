// Controls of the device pages, each named by its control name (objectName = member
// name) and with their captions registered for both languages.
#pragma once

#include "app/Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pagewidgets {

template <class W>
W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

inline QPushButton *button(const QString &name, const QString &en, const QString &de)
{
    auto *b = named(new QPushButton(en), name);
    Caption(b, name, en, de);
    return b;
}

inline QLabel *label(const QString &name, const QString &en, const QString &de)
{
    auto *l = named(new QLabel(en), name);
    Caption(l, name, en, de);
    return l;
}

inline QRadioButton *radio(const QString &name, const QString &en, const QString &de)
{
    auto *r = named(new QRadioButton(en), name);
    Caption(r, name, en, de);
    return r;
}

inline QGroupBox *group(const QString &name, const QString &en, const QString &de)
{
    auto *g = named(new QGroupBox(en), name);
    Caption(g, name, en, de, "title");
    return g;
}

inline QLineEdit *edit(const QString &name)
{
    return named(new QLineEdit, name);
}

inline QCheckBox *checkBox(const QString &name, const QString &caption)
{
    return named(new QCheckBox(caption), name);
}

// One row of a page's grid: caption, field and its button side by side from `column`.
inline void addFieldRow(QGridLayout *grid, int row, int column, QWidget *caption, QWidget *field, QWidget *action)
{
    grid->addWidget(caption, row, column);
    grid->addWidget(field, row, column + 1);
    grid->addWidget(action, row, column + 2);
}

// The three RS-485 baud rates a device can be set to.
inline QComboBox *baudCombo(const QString &name)
{
    auto *c = named(new QComboBox, name);
    c->addItems({"9600", "19200", "57600"});
    c->setCurrentIndex(0);
    return c;
}

} // namespace pagewidgets
