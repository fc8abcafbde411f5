/*
 * Defines the program-wide fit results and the widget-free helpers of the fitting page. Table rows
 * go through CollectPoints, which turns each usable row into an x/y pair; conductivity rows pass
 * through ParseLfReference and CompensateLfTemperature on the way. CurveSamples evaluates a
 * six-coefficient polynomial for drawing, and CoefficientLines turns the same coefficients into
 * text. The formatting adapters and MovingAverage stand alone and share no state with the rest.
 */
#include "devices/conductivity/core/fitting_workbench.h"

#include "platform/core/number_text.h"
#include "devices/conductivity/core/fitting_math.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::array<double, 6> FitCoefficients{};
float LfFitSets[4][6] = {};
std::array<float, 11> LfReferenceValues{};
std::array<float, 11> LfReferenceTemperatures{};
std::array<float, 11> LfCompensatedValues{};
std::vector<FitPoint> FittingCurve;
std::vector<FitPoint> FittingPoints;

namespace fitbench {

// One formatter serves every page: this only adapts the arguments.

QString FormatExponent(double value, int precision, int digits, QChar decimalPoint)
{
    return FloatToStrF(value, FloatFormat::Exponent, precision, digits, QString(decimalPoint));
}

QString FormatFixed73(double value, QChar decimalPoint)
{
    return FloatToStrF(value, FloatFormat::Fixed, 7, 3, QString(decimalPoint));
}

QString LfReferenceCell(const QString &value, const QString &temperature)
{
    return value + QStringLiteral("   ") + temperature;
}

std::optional<LfReference> ParseLfReference(QStringView cell)
{
    // Built once; splitting on whitespace runs with SkipEmptyParts lets the three blanks of
    // LfReferenceCell, and any leading or trailing blanks, yield only the two numbers, e.g. "1413
    // 24.5" gives ["1413", "24.5"].
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = cell.toString().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    const std::optional<double> value = ::ParseNumber(parts[0]);
    if (!value)
        return std::nullopt;
    LfReference r;
    r.value = float(*value);
    // Parts after the second are ignored. Without a temperature the default 25 stays, and
    // compensation then gives ((25-25)*k + 1)*value, which is the value unchanged.
    if (parts.size() > 1) {
        const std::optional<double> t = ::ParseNumber(parts[1]);
        // A second part that is not a number rejects the whole cell rather than falling back to 25
        // °C.
        if (!t)
            return std::nullopt;
        r.temperature = float(*t);
    }
    return r;
}

CollectedPoints CollectPoints(const std::vector<TableRow> &rows, ReferenceRule rule)
{
    CollectedPoints out;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The 1-based row counts every table row, skipped ones included, so the reported numbers
        // match the table's rows.
        const int row = int(i) + 1;
        const std::optional<double> x = ::ParseNumber(rows[i].key);
        if (!x)
            continue;
        double y = 0;
        if (rule == ReferenceRule::Conductivity) {
            const std::optional<LfReference> ref = ParseLfReference(rows[i].value);
            if (!ref)
                continue;
            y = CompensateLfTemperature(ref->value, ref->temperature);
        } else {
            const std::optional<double> v = ::ParseNumber(rows[i].value);
            if (!v)
                continue;
            y = *v;
            // Zero is caught before the logarithm because log10(0) is minus infinity; the NonZero
            // rule records such rows here as well.
            if ((rule == ReferenceRule::Logarithm || rule == ReferenceRule::NonZero) && y == 0) {
                out.zeroRows.push_back(row);
                continue;
            }
            if (rule == ReferenceRule::Logarithm) {
                // A negative reference would make log10 return NaN. Only the Logarithm rule
                // rejects negatives; Plain and NonZero keep them.
                if (y < 0) {
                    out.negativeRows.push_back(row);
                    continue;
                }
                y = std::log10(y);
            }
        }
        // The three vectors grow together, so index i of each describes the same point.
        out.x.push_back(*x);
        out.y.push_back(y);
        out.rows.push_back(row);
    }
    return out;
}

std::vector<FitPoint> CurveSamples(const std::array<double, 6> &c, double xmin, double xmax)
{
    std::vector<FitPoint> curve(CurveSampleCount);
    // For example, xmin 0 and xmax 4096 give step 1 and samples at x = 0..4095. Equal bounds put
    // every sample at xmin.
    const double step = (xmax - xmin) / CurveSampleCount;
    for (int i = 0; i < CurveSampleCount; ++i) {
        const double x = xmin + i * step;
        // Horner's scheme over all six coefficients: ((((c5·x + c4)·x + c3)·x + c2)·x + c1)·x +
        // c0. Coefficients above the fitted degree must therefore be 0, or they bend the curve.
        double y = c[5];
        for (int k = 4; k >= 0; --k)
            y = y * x + c[k];
        curve[i] = {x, y};
    }
    return curve;
}

QStringList CoefficientLines(const std::array<double, 6> &c, int order, QChar decimalPoint)
{
    QStringList lines;
    // Order is capped at 5 by the array size; a negative order yields an empty list.
    for (int i = 0; i <= order && i < 6; ++i)
        lines << QStringLiteral("A%1 =  %2").arg(i).arg(FormatExponent(c[i], 7, 2, decimalPoint));
    return lines;
}

void MovingAverage::reset()
{
    // Only the flag matters for the next add, which overwrites every slot anyway.
    m_restart = true;
    m_slots.fill(0.0f);
}

float MovingAverage::add(float value)
{
    if (m_restart) {
        // After a restart every slot holds the first value and writing resumes at slot 1, so the
        // oldest slot is always replaced next. For example, add(10) returns 10; then add(55)
        // returns (44·10 + 55)/45 = 11.
        m_slots.fill(value);
        m_restart = false;
        m_position = 1;
    } else {
        m_slots[m_position] = value;
        ++m_position;
    }
    if (m_position >= AverageLength)
        m_position = 0;
    // The sum is recomputed over all 45 slots on every call instead of being kept as a running
    // total.
    float sum = 0.0f;
    for (float v : m_slots)
        sum += v;
    return sum / float(AverageLength);
}

} // namespace fitbench
