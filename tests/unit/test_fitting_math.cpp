#include "devices/conductivity/core/fitting_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kKept = 42.0;  // marks coefficients a fit must not touch

std::array<double, 6> Untouched()
{
    std::array<double, 6> c;
    c.fill(kKept);
    return c;
}

}  // namespace

TEST(CompensateLfTemperature, ReferenceValues)
{
    EXPECT_EQ(CompensateLfTemperature(1000.0f, 25.0f), 1000.0f);
    EXPECT_FLOAT_EQ(CompensateLfTemperature(1000.0f, 20.0f), 896.2322f);
    EXPECT_FLOAT_EQ(CompensateLfTemperature(1000.0f, 30.0f), 1106.9822f);
    // Same factor for a value in mS: the unit passes through.
    EXPECT_FLOAT_EQ(CompensateLfTemperature(12.5f, 20.0f), 12.5f * 0.8962322f);
    EXPECT_EQ(CompensateLfTemperature(0.0f, 5.0f), 0.0f);
}

TEST(FitPolynomial, StraightLineThroughThreePoints)
{
    const std::vector<double> x{1, 2, 3}, y{2, 4, 6};
    auto c = Untouched();
    const FitResult r = FitPolynomial(x, y, 1, c);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.degree, 1u);
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], 2.0, 1e-12);
    EXPECT_EQ(r.rSquaredText, "1.000");
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(c[i], kKept) << i;
}

TEST(FitPolynomial, CubicWithKnownCoefficients)
{
    // y = 1 - 2x + 0.5x² + 0.25x³ sampled at eight points, one of them x = 0.
    std::vector<double> x, y;
    for (double v : {-2.0, -1.0, 0.0, 0.5, 1.5, 3.0, 4.0, 6.0}) {
        x.push_back(v);
        y.push_back(1 - 2 * v + 0.5 * v * v + 0.25 * v * v * v);
    }
    auto c = Untouched();
    const FitResult r = FitPolynomial(x, y, 3, c);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(c[0], 1.0, 1e-8);
    EXPECT_NEAR(c[1], -2.0, 1e-8);
    EXPECT_NEAR(c[2], 0.5, 1e-8);
    EXPECT_NEAR(c[3], 0.25, 1e-9);
    EXPECT_EQ(c[4], kKept);
    EXPECT_EQ(r.rSquaredText, "1.000");
}

TEST(FitPolynomial, QuinticThroughSixPoints)
{
    // Highest order with just enough points: an exact interpolation.
    const std::array<double, 6> want{0.5, -1.0, 0.0, 2.0, -0.25, 0.03125};
    std::vector<double> x, y;
    for (int i = 0; i < 6; ++i) {
        const double v = 1.0 + 0.5 * i;
        double sum = 0, p = 1;
        for (double k : want) {
            sum += k * p;
            p *= v;
        }
        x.push_back(v);
        y.push_back(sum);
    }
    auto c = Untouched();
    const FitResult r = FitPolynomial(x, y, 5, c);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.degree, 5u);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(c[i], want[i], 1e-6) << i;
}

TEST(FitPolynomial, DegreeClampedByPointCount)
{
    // Three points, order 5 asked: a parabola through them, c3..c5 kept.
    {
        const std::vector<double> x{0, 1, 2}, y{1, 2, 5};  // y = 1 + x²
        auto c = Untouched();
        const FitResult r = FitPolynomial(x, y, 5, c);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.degree, 2u);
        EXPECT_NEAR(c[0], 1.0, 1e-12);
        EXPECT_NEAR(c[1], 0.0, 1e-12);
        EXPECT_NEAR(c[2], 1.0, 1e-12);
        EXPECT_EQ(c[3], kKept);
        EXPECT_EQ(c[4], kKept);
        EXPECT_EQ(c[5], kKept);
    }
    // One point, order 1 asked: the constant through it.
    {
        const std::vector<double> x{7}, y{3.5};
        auto c = Untouched();
        const FitResult r = FitPolynomial(x, y, 1, c);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.degree, 0u);
        EXPECT_EQ(c[0], 3.5);
        EXPECT_EQ(c[1], kKept);
    }
    // Twelve points may not lift the order above what was asked nor above 5.
    {
        std::vector<double> x, y;
        for (int i = 0; i < 12; ++i) {
            x.push_back(i);
            y.push_back(3 * i - 1);
        }
        auto c = Untouched();
        EXPECT_EQ(FitPolynomial(x, y, 2, c).degree, 2u);
        EXPECT_EQ(c[3], kKept);
        EXPECT_FALSE(FitPolynomial(x, y, 6, c).ok);
    }
}

TEST(FitPolynomial, SingularSystemFailsWithoutWriting)
{
    struct Case {
        const char* what;
        std::vector<double> x, y;
        unsigned degree;
    };
    const Case cases[] = {
        {"two equal x, straight line", {1, 1}, {2, 3}, 1},
        {"all x zero", {0, 0, 0}, {1, 2, 3}, 2},
        {"no points", {}, {}, 1},
    };
    for (const Case& t : cases) {
        auto c = Untouched();
        const FitResult r = FitPolynomial(t.x, t.y, t.degree, c);
        EXPECT_FALSE(r.ok) << t.what;
        EXPECT_TRUE(r.rSquaredText.empty()) << t.what;
        for (double v : c)
            EXPECT_EQ(v, kKept) << t.what;
    }
}

TEST(FitPolynomial, CoefficientOfDetermination)
{
    struct Case {
        std::vector<double> x, y;
        unsigned degree;
        double r2;
        const char* text;
    };
    const Case cases[] = {
        // Residuals -1/6, 1/3, -1/6: the x = 0 point counts with c0 = 1/6.
        {{0, 1, 2}, {0, 1, 1}, 1, 0.75, "0.750"},
        // Line through a symmetric V: slope 0, nothing explained.
        {{-1, 0, 1}, {1, 0, 1}, 1, 0.0, "0.000"},
        // Equal y values: no spread to explain, shown as 0.
        {{1, 2, 3}, {5, 5, 5}, 1, 0.0, "0.000"},
    };
    for (const Case& t : cases) {
        std::array<double, 6> c{};
        const FitResult r = FitPolynomial(t.x, t.y, t.degree, c);
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.rSquared, t.r2, 1e-12) << t.text;
        EXPECT_EQ(r.rSquaredText, t.text);
    }
}

TEST(FormatRSquared, SevenSignificantDigitsThreeDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.000"},
        {0.99999996, "1.000"},
        {0.99949, "0.999"},
        {0.0, "0.000"},
        {-0.0001, "0.000"},
        {-2.5, "-2.500"},
        {12345.6789, "12345.680"},  // rounded to 7 digits before the decimals
        {-123456789.0, "-1.234568E+8"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatRSquared(value), text) << value;
}
