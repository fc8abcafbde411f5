// Controls of the device pages, named as in the original (objectName = member
// name) and with their captions registered for both languages.
#pragma once

#include "app/Main.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace pagewidgets {

template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(name);
    return w;
}

inline QPushButton *button(const char *name, const QString &en, const QString &de)
{
    auto *b = named(new QPushButton(en), name);
    Caption(b, name, en, de);
    return b;
}

inline QLabel *label(const char *name, const QString &en, const QString &de)
{
    auto *l = named(new QLabel(en), name);
    Caption(l, name, en, de);
    return l;
}

inline QRadioButton *radio(const char *name, const QString &en, const QString &de)
{
    auto *r = named(new QRadioButton(en), name);
    Caption(r, name, en, de);
    return r;
}

inline QGroupBox *group(const char *name, const QString &en, const QString &de)
{
    auto *g = named(new QGroupBox(en), name);
    Caption(g, name, en, de, "title");
    return g;
}

inline QLineEdit *edit(const char *name)
{
    return named(new QLineEdit, name);
}

} // namespace pagewidgets
