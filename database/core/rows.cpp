/*
 * Turns a production table's column list into one row of values. TableRow reads each column's
 * field from its global record, choosing the conversion by the field pointer's type, and then lets
 * the table's rowValues hook write over cells. Last, it refuses the whole row if any float column
 * holds no finite number. NewerVellixValues is such a hook for vellix rows from firmware 300 on.
 * Floats pass through FloatValue, so a stored double equals its six-digit text.
 */
#include "database/core/rows.h"

#include <cmath>

QString FloatText(float value)
{
    return QString::number(double(value), 'g', 6);
}

namespace {

// A finite float becomes the double of its six-digit text: 0.1f, which widens to
// 0.100000001490116..., is stored as 0.1. NaN and infinities pass on unchanged so that TableRow
// can name the column holding them.
QVariant FloatValue(float value)
{
    if (!std::isfinite(value))
        return double(value);   // refused below, by column
    return FloatText(value).toDouble();
}

} // namespace

void NewerVellixValues(Row &row, int firmwareVersion, const LfRowExtras &lf)
{
    if (firmwareVersion < 300)
        return;
    const vellix &r = LfRecord;
    // Columns are 1-based, so set(4, x) writes row[3]. The row must reach column 56, because
    // operator[] does not check.
    auto set = [&row](int column, float value) { row[size_t(column - 1)].value = FloatValue(value); };
    for (int i = 0; i < 6; ++i)
        set(4 + i, lf.activeSet[size_t(i)]);
    const int counts[6] = {0, 1, 2, 4, 5, 6};   // R4, R2, R1, R8, R6, R5
    for (int i = 0; i < 6; ++i)
        set(10 + i, float(r.LfCalibrationCounts[counts[i]]));
    // Code 3 sets both flags, 1 only column 16, 2 only column 17, and 0 neither.
    const int k = r.RangeMountingType;
    set(16, (k == 1 || k == 3) ? 1.0f : 0.0f);   // 0 - 120 mS
    set(17, (k == 2 || k == 3) ? 1.0f : 0.0f);   // flow-through
    // Set s fills columns 23+6s to 28+6s; for example, s = 2 and i = 3 lands in column 38.
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 6; ++i)
            set(23 + 6 * s + i, r.CoefficientSets[s][i]);
    for (int e = 0; e < 4; ++e) {
        set(47 + 2 * e, lf.testReference[size_t(e)]);
        set(48 + 2 * e, lf.testMeasured[size_t(e)]);
    }
    set(55, float(r.LfCalibrationCounts[3]));   // R3
    set(56, float(r.LfCalibrationCounts[7]));   // R7
}

RowResult TableRow(const ProductionTable &table, int firmwareVersion, const LfRowExtras &lf)
{
    RowResult result;
    // Each column gives one cell, in column order. Integer fields become qlonglong, floats go
    // through FloatValue, and any other alternative gives 0.0.
    for (const RecordColumn &c : table.columns()) {
        RowCell cell{c.name, ColumnForm(c), QVariant()};
        if (auto p = std::get_if<const uint16_t *>(&c.field))
            cell.value = qlonglong(**p);
        else if (auto p = std::get_if<const int32_t *>(&c.field))
            cell.value = qlonglong(**p);
        else if (auto p = std::get_if<const float *>(&c.field))
            cell.value = FloatValue(**p);
        else if (auto p = std::get_if<const QString *>(&c.field))
            cell.value = (*p)->isNull() ? QString("") : **p;   // a null text would be bound as NULL
        else
            cell.value = 0.0;
        result.row.push_back(cell);
    }
    if (table.rowValues)
        table.rowValues(result.row, firmwareVersion, lf);

    // The check runs after rowValues, so values the hook wrote are checked too. Only 'g' cells are
    // looked at, and the first bad one empties the row.
    for (const RowCell &cell : result.row) {
        if (cell.form == 'g' && !std::isfinite(cell.value.toDouble())) {
            result.error = QString("Column %1 of table %2 holds no finite number (%3); nothing was written.")
                               .arg(cell.column, table.name, QString::number(cell.value.toDouble()));
            result.row.clear();
            break;
        }
    }
    return result;
}
