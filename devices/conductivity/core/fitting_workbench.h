// Data and arithmetic of the curve-fitting workbench that need no widget:
// the program-wide fit results, reading the point table, the curve samples,
// the texts the page shows and the 45-sample average of the oil sensors.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

struct FitPoint {
    double x = 0;
    double y = 0;
};

// c0..c5 of the last fit (y = c0 + c1·x + ... + c5·x⁵); zero before every fit,
// so coefficients above the fitted degree read 0. The O2 calibration stores
// its A0 and A1 here as well.
extern std::array<double, 6> FitCoefficients;
// One row per RangeMountingType 0..3, laid out like LfRecord's coefficient
// sets; the range fit writes (c0, c1, 0, 0) into elements 0..3.
extern float LfFitSets[4][6];
// Conductivity reference entries of the point table, index = data row 1..10
// (index 0 unused).
extern std::array<float, 11> LfReferenceValues;
extern std::array<float, 11> LfReferenceTemperatures;
extern std::array<float, 11> LfCompensatedValues;
// The drawn curve and the points of the last fit.
extern std::vector<FitPoint> FittingCurve;
extern std::vector<FitPoint> FittingPoints;

namespace fitbench {

constexpr int MaxDataRows = 10;
constexpr int CurveSampleCount = 4096;
constexpr int AverageLength = 45;

// The class library's ffExponent: one digit, separator, precision-1 digits,
// "E", sign, at least `digits` exponent digits ("1.250000E+01").
QString FormatExponent(double value, int precision, int digits, QChar decimalPoint = u'.');
// ffFixed precision 7, 3 decimals, as captured raw values are shown.
QString FormatFixed73(double value, QChar decimalPoint = u'.');

// Reference cell of a conductivity row: reference value, three blanks,
// temperature in °C.
struct LfReference {
    float value = 0;
    float temperature = 25;
};
QString LfReferenceCell(const QString &value, const QString &temperature);
// The value and the temperature of a reference cell; a cell with the value
// only is taken at 25 °C (no compensation). Empty or no number: nothing.
std::optional<LfReference> ParseLfReference(QStringView cell);

// How the value column of the table becomes the y of a point.
enum class ReferenceRule {
    Plain,         // the number itself
    Conductivity,  // value at 25 °C converted to the measured temperature
    Logarithm,     // log10 of the number (ion-selective module)
    NonZero,       // the number itself, 0 refused (ion-selective pre-calibration)
};

struct TableRow {
    QString key;    // raw value x
    QString value;  // reference y
};

struct CollectedPoints {
    std::vector<double> x, y;
    std::vector<int> rows;           // data row (1-based) of each accepted point
    std::vector<int> zeroRows;       // logarithm rule: rows rejected for a reference of 0
    std::vector<int> negativeRows;   // logarithm rule: rows rejected for a negative reference
};

// The accepted points of the table in row order: a row counts when its key is
// a number and its value gives a y by the rule.
CollectedPoints CollectPoints(const std::vector<TableRow> &rows, ReferenceRule rule);

// CurveSampleCount samples of the polynomial from xmin in steps of
// (xmax - xmin) / CurveSampleCount (the last one stops a step short of xmax).
std::vector<FitPoint> CurveSamples(const std::array<double, 6> &c, double xmin, double xmax);

// The coefficient listing: "A<i> =  <ffExponent 7,2>" for i = 0..order.
QStringList CoefficientLines(const std::array<double, 6> &c, int order, QChar decimalPoint = u'.');

// Moving average over the last 45 captured values. After a restart the first
// value fills every slot, so the first result equals it.
class MovingAverage {
public:
    void reset();
    float add(float value);

private:
    bool m_restart = true;
    int m_position = 0;
    std::array<float, AverageLength> m_slots{};
};

} // namespace fitbench
