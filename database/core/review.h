// The production review page's value rows: captions and value texts of the
// connected device type's record, before it is written.
#pragma once

#include "database/core/records.h"

#include <QLocale>
#include <QString>
#include <QStringList>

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

// Adds the value rows of a record to a layout, each value in its text form.
class ReviewRows {
public:
    ReviewRows(ReviewLayout &layout, const QLocale &locale) : m_layout(layout), m_locale(locale) {}

    void e(const QString &caption, float v);    // exponent form
    void u(const QString &caption, uint16_t v);
    void i(const QString &caption, int32_t v);
    void n(const QString &caption, const QStringList &names, qlonglong code);   // the code's name
    void add(const QString &caption, const QString &value) { m_layout.rows.push_back({caption, value}); }

    // One exponent row per suffix: prefix + suffix, values[k].
    template <std::size_t N>
    void e(const QString &prefix, const char *const (&suffixes)[N], const float *values)
    {
        for (std::size_t k = 0; k < N; ++k)
            e(prefix + suffixes[k], values[k]);
    }

private:
    ReviewLayout &m_layout;
    QLocale m_locale;
};

// The review rows of each table's global record, named by its entry in the
// table registry (tables.cpp). The conductivity rows of firmware 300 and
// above show LfActiveSet as it stands; the oxygen module's unit row is "0"
// for mg/l, "1" for %.
namespace review {
void Conductivity(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Oil(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Turbidity(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void PlusTurbidity(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void PlusOil(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void CrudeOil(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Ph(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Ise(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Redox(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Oxygen(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Mb2Can(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void CurrentIn(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void CurrentOut(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void Relay(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
void DigitalIn(ReviewRows &r, int firmwareVersion, bool oxygenInMgL);
} // namespace review

// The two coefficient groups of the own certificate and the review page, each
// A0..A3, TC, TF: below firmware 300 the range-1 group and set 0, as the
// record keeps them; from 300 on the two sets of the sensor's mounting (0 and
// 1 immersion, 2 and 3 flow-through) with the temperature correction; none
// for a mounting code outside 0..3.
std::vector<std::array<float, 6>> LfCertificateSets(const vellix &record, int firmware);
// The conductivity sensor's active set: A0..A3 of the coefficient set chosen
// by RangeMountingType, then TC and TF of the range-1 group; nothing for a
// code outside 0..3.
std::optional<std::array<float, 6>> LfActiveSetOf(const vellix &record);

// Puts the record's active set into LfActiveSet; false (LfActiveSet as it
// was) for a code outside 0..3.
bool RefreshLfActiveSet();

// The rows of the device type's global record, as its table's entry gives
// them; a type without a table has none.
ReviewLayout ReviewLayoutOf(int deviceType, int firmwareVersion, bool oxygenInMgL,
                            const QLocale &locale = QLocale());
