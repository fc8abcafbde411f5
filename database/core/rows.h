// A production record as the values of one table row, in table order.
#pragma once

#include "database/core/tables.h"

#include <QVariant>

#include <array>
#include <vector>

// One value of a row. 'd': integer (qlonglong); 'g': float, held as the double
// of its six-significant-digit text, so 0.1f is stored as 0.1; 's': text.
struct RowCell {
    QString column;
    char form;
    QVariant value;
};
using Row = std::vector<RowCell>;

// "%g" of the float widened to double: six significant digits, '.' as the
// decimal point whatever the locale.
QString FloatText(float value);

// What a newer vellix row (firmware 300 and above) takes besides LfRecord.
struct LfRowExtras {
    std::array<float, 6> activeSet{};       // LfActiveSet
    std::array<float, 4> testReference{};   // entries 0..3 of the test-value tables
    std::array<float, 4> testMeasured{};
};

struct RowResult {
    Row row;
    QString error;   // a float that is no finite number, by column; the row is then empty
};

// The row of `table` from its global record, then its entry's values over
// it. vellix rows take the older meaning below firmware 300 and the newer
// one from 300 on.
RowResult TableRow(const ProductionTable &table, int firmwareVersion, const LfRowExtras &lf);

// From firmware 300 on, the newer vellix meaning of columns 4..17 and 23..56
// (1-based), written over the older row, whose names and other columns stay.
void NewerVellixValues(Row &row, int firmwareVersion, const LfRowExtras &lf);
