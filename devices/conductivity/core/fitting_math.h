// Least-squares polynomial fit of the fitting workbench and the temperature
// compensation of conductivity reference values. No Qt: plain numbers only.
#pragma once

#include <span>
#include <string>

// Outcome of one fit. On failure nothing was written to the coefficients.
struct FitResult {
    bool ok = false;
    unsigned degree = 0;       // degree actually fitted (after clamping by the point count)
    double rSquared = 0.0;     // coefficient of determination, 0 when implausible
    std::string rSquaredText;  // rSquared for the "Correlation coefficient:" label
};

// Fits y = c0 + c1*x + ... + c(degree)*x^degree through the points by least
// squares (normal equations, Gauss-Jordan without pivot search). The degree is
// lowered to n-1 when there are not enough points; a degree above 5 after that
// (no points at all) or an exactly zero pivot fails. Only c0..c(degree) are
// written, and only on success; the other elements keep their contents.
// x and y must hold the same number of points; extra elements of the longer
// one are ignored.
FitResult FitPolynomial(std::span<const double> x, std::span<const double> y,
                        unsigned degree, std::span<double, 6> c);

// R² text as the workbench shows it: fixed notation, 7 significant digits,
// 3 decimals, '.' as separator ("1.000").
std::string FormatRSquared(double rSquared);

// Converts a conductivity that the reference instrument reports referenced to
// 25 °C into the conductivity at the measured temperature (same unit as value).
float CompensateLfTemperature(float value, float temperature);
