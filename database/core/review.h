// The production review page's value rows: captions and value texts of the
// connected device type's record, before it is written.
#pragma once

#include "database/core/records.h"

#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

struct ReviewRow {
    QString caption;
    QString value;
};

struct ReviewLayout {
    bool known = false;   // false: the type has no rows; the page shows its header alone
    int rows3 = 0;        // StringGrid3's row count, the five header rows included
    int rows4 = 0;        // StringGrid4's row count
    // The rows in order: the first rows3 - 5 below the header of StringGrid3,
    // the rest from the top of StringGrid4.
    std::vector<ReviewRow> rows;
};

// The conductivity sensor's active set: A0..A3 of the coefficient set chosen
// by RangeMountingType, then TC and TF of the range-1 group; nothing for a
// code outside 0..3.
std::optional<std::array<float, 6>> LfActiveSetOf(const vellix &record);

// Puts the record's active set into LfActiveSet; false (LfActiveSet as it
// was) for a code outside 0..3.
bool RefreshLfActiveSet();

// The rows of the device type's global record. The conductivity rows of
// firmware 300 and above show LfActiveSet as it stands; the oxygen module's
// unit row is "0" for mg/l, "1" for %.
ReviewLayout ReviewLayoutOf(int deviceType, int firmwareVersion, bool oxygenInMgL,
                            const QLocale &locale = QLocale());
