// Controls and timers carry an integer Tag (step counters, marks), kept in a
// dynamic property so any QObject can hold one.
#pragma once

#include <QObject>
#include <QVariant>

inline int Tag(const QObject *o) { return o ? o->property("Tag").toInt() : 0; }
inline void SetTag(QObject *o, int value) { if (o) o->setProperty("Tag", value); }
