#include "devices/conductivity/core/fitting_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// The fit was tuned on an x87 FPU: every step is evaluated in extended
// precision and then stored as a double. Keeping that order keeps the
// coefficients identical to the ones that went into the field devices.
using Ext = long double;

inline double Store(Ext v) { return static_cast<double>(v); }

constexpr unsigned kMaxDegree = 5;
constexpr unsigned kMaxTerms = kMaxDegree + 1;

}  // namespace

FitResult FitPolynomial(std::span<const double> x, std::span<const double> y,
                        unsigned degree, std::span<double, 6> c)
{
    FitResult result;
    const unsigned n = static_cast<unsigned>(std::min(x.size(), y.size()));

    // Unsigned on purpose: without points n-1 wraps and the degree check fails.
    if (degree >= n)
        degree = n - 1;
    if (degree > kMaxDegree)
        return result;
    result.degree = degree;

    const unsigned m = degree + 1;

    double B[kMaxTerms] = {};
    for (unsigned i = 0; i < n; ++i) {
        double p = 1.0;
        for (unsigned j = 0; j < m; ++j) {
            B[j] = Store(Ext(B[j]) + Ext(y[i]) * p);
            p = Store(Ext(p) * x[i]);
        }
    }

    double S[2 * kMaxTerms + 1] = {};
    S[0] = n;
    for (unsigned i = 0; i < n; ++i) {
        double p = x[i];
        for (unsigned k = 1; k <= 2 * m; ++k) {
            S[k] = Store(Ext(S[k]) + p);
            p = Store(Ext(p) * x[i]);
        }
    }

    // Normal-equation matrix on the left, identity on the right.
    double a[kMaxTerms][2 * kMaxTerms] = {};
    for (unsigned r = 0; r < m; ++r) {
        for (unsigned col = 0; col < m; ++col)
            a[r][col] = S[r + col];
        a[r][m + r] = 1.0;
    }

    const unsigned width = 2 * m;
    for (unsigned r = 0; r < m; ++r) {
        const double pivot = a[r][r];
        if (pivot == 0.0)
            return result;  // singular: caller's coefficients stay untouched
        for (unsigned col = 0; col < width; ++col)
            a[r][col] = Store(Ext(a[r][col]) / pivot);
        for (unsigned q = 0; q < m; ++q) {
            if (q == r)
                continue;
            const double f = a[q][r];
            for (unsigned col = 0; col < width; ++col)
                a[q][col] = Store(Ext(a[q][col]) - Ext(f) * a[r][col]);
        }
    }

    for (unsigned r = 0; r < m; ++r) {
        double sum = 0.0;
        for (unsigned k = 0; k < m; ++k)
            sum = Store(Ext(sum) + Ext(a[r][m + k]) * B[k]);
        c[r] = sum;
    }

    double sumY = 0.0;
    for (unsigned i = 0; i < n; ++i)
        sumY = Store(Ext(sumY) + y[i]);
    const double meanY = Store(Ext(sumY) / n);

    double ssRes = 0.0;
    double ssTot = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        double fitted = 0.0;
        for (unsigned j = 0; j <= degree; ++j)
            fitted = Store(Ext(fitted) + Ext(c[j]) * std::pow(x[i], double(j)));
        ssRes = Store(Ext(ssRes) + std::pow(Store(Ext(y[i]) - fitted), 2.0));
        ssTot = Store(Ext(ssTot) + std::pow(Store(Ext(y[i]) - meanY), 2.0));
    }

    double r2 = Store(1.0L - Ext(ssRes) / ssTot);
    // Above 1 is impossible for a real fit; equal y values (ssTot = 0) give no
    // finite quotient at all. Both are shown as 0 rather than as garbage.
    if (r2 > 1.0 || !std::isfinite(r2))
        r2 = 0.0;

    result.ok = true;
    result.rSquared = r2;
    result.rSquaredText = FormatRSquared(r2);
    return result;
}

std::string FormatRSquared(double value)
{
    constexpr int kPrecision = 7;
    constexpr int kDecimals = 3;
    if (!std::isfinite(value))
        value = 0.0;

    // Round to the significant digits first, then lay out the decimals, so a
    // value like 0.99999996 reads "1.000" and large ones lose trailing digits.
    char sci[64];
    auto sciEnd = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific,
                                kPrecision - 1).ptr;
    const char* ePos = std::find(sci, sciEnd, 'e');
    // to_chars does not terminate the text: parse the exponent within bounds.
    const char* expDigits = ePos + 1;
    const bool negativeExp = *expDigits == '-';
    if (*expDigits == '-' || *expDigits == '+')
        ++expDigits;
    int exponent = 0;
    std::from_chars(expDigits, sciEnd, exponent);
    if (negativeExp)
        exponent = -exponent;

    if (value != 0.0 && exponent >= kPrecision) {
        // Too many integer digits for the precision: scientific notation,
        // trailing zeros of the mantissa dropped, e.g. "1.234568E+10".
        std::string mantissa(static_cast<const char*>(sci), ePos);
        while (mantissa.size() > 1 && mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
        return mantissa + "E+" + std::to_string(exponent);
    }

    double rounded = 0.0;
    std::from_chars(sci, sciEnd, rounded);
    char out[64];
    auto outEnd = std::to_chars(out, out + sizeof out, rounded, std::chars_format::fixed,
                                kDecimals).ptr;
    std::string text(out, outEnd);
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);  // no "-0.000"
    return text;
}

float CompensateLfTemperature(float value, float temperature)
{
    // Double constants widened to extended, not long double literals: k has to
    // round to the same float as the bench software that made the stored coefficients.
    const Ext t = temperature;
    const float k = static_cast<float>(Ext(0.019125) + Ext(9.285705e-05) * t
                                       - Ext(5.714255e-07) * (t * t));
    return static_cast<float>(((t - 25.0L) * k + 1.0L) * value);
}
