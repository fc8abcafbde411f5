#include "devices/conductivity/core/fitting_workbench.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fitbench;

TEST(FittingWorkbench, ExponentFormat)
{
    const struct {
        double value;
        int digits;
        QChar dp;
        const char *text;
    } cases[] = {
        {12.5, 2, u'.', "1.250000E+01"},
        {12.5, 2, u',', "1,250000E+01"},
        {-0.001234567, 2, u'.', "-1.234567E-03"},
        {0.0, 2, u'.', "0.000000E+00"},
        {-0.0, 2, u'.', "0.000000E+00"},
        {1e100, 2, u'.', "1.000000E+100"},
        {2.0, 3, u'.', "2.000000E+000"},
        {9.9999996, 2, u'.', "1.000000E+01"},   // rounded to seven digits
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatExponent(c.value, 7, c.digits, c.dp), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(FormatFixed73(1413.25, u','), "1413,250");   // never a thousands separator
}

TEST(FittingWorkbench, ConductivityReferenceCell)
{
    EXPECT_EQ(LfReferenceCell("1000", "20"), "1000   20");
    const struct {
        const char *cell;
        bool ok;
        float value, temperature;
    } cases[] = {
        {"1000   20", true, 1000, 20},
        {"1,5   20,5", true, 1.5f, 20.5f},
        {" 12.5\t18 ", true, 12.5f, 18},
        {"1000", true, 1000, 25},   // no temperature: taken as referenced to 25 °C
        {"", false, 0, 0},
        {"abc   20", false, 0, 0},
        {"1000   x", false, 0, 0},
    };
    for (const auto &c : cases) {
        const auto r = ParseLfReference(QString::fromLatin1(c.cell));
        ASSERT_EQ(r.has_value(), c.ok) << c.cell;
        if (c.ok) {
            EXPECT_FLOAT_EQ(r->value, c.value) << c.cell;
            EXPECT_FLOAT_EQ(r->temperature, c.temperature) << c.cell;
        }
    }
}

TEST(FittingWorkbench, CollectPointsPerRule)
{
    // Plain: rows whose key or value is no number are left out; both separators count.
    {
        const auto p = CollectPoints({{"1", "2"}, {"", "3"}, {"2,5", "x"}, {"3.5", "7,5"}, {"4", ""}},
                                     ReferenceRule::Plain);
        EXPECT_EQ(p.rows, (std::vector<int>{1, 4}));
        EXPECT_EQ(p.x, (std::vector<double>{1, 3.5}));
        EXPECT_EQ(p.y, (std::vector<double>{2, 7.5}));
    }
    // Conductivity: rows 1 and 3 filled, row 2 without a key; the references
    // are converted to the measured temperature.
    {
        const auto p = CollectPoints({{"1200", "1000   20"}, {"", "500   25"}, {"2400", "1000   30"}, {"300", ""}},
                                     ReferenceRule::Conductivity);
        EXPECT_EQ(p.rows, (std::vector<int>{1, 3}));
        ASSERT_EQ(p.y.size(), 2u);
        EXPECT_FLOAT_EQ(float(p.y[0]), 896.2322f);
        EXPECT_FLOAT_EQ(float(p.y[1]), 1106.9822f);
    }
    // Logarithm: a reference of 0 (or below) is refused and reported by row.
    {
        const auto p = CollectPoints({{"1", "10"}, {"2", "0"}, {"3", "1000"}, {"4", "-1"}}, ReferenceRule::Logarithm);
        EXPECT_EQ(p.rows, (std::vector<int>{1, 3}));
        EXPECT_EQ(p.y, (std::vector<double>{1, 3}));
        EXPECT_EQ(p.zeroRows, (std::vector<int>{2}));
        EXPECT_EQ(p.negativeRows, (std::vector<int>{4}));
    }
    // Pre-calibration of the ion-selective module: no logarithm, but 0 is still refused.
    {
        const auto p = CollectPoints({{"1", "10"}, {"2", "0"}, {"3", "-1"}}, ReferenceRule::NonZero);
        EXPECT_EQ(p.rows, (std::vector<int>{1, 3}));
        EXPECT_EQ(p.y, (std::vector<double>{10, -1}));
        EXPECT_EQ(p.zeroRows, (std::vector<int>{2}));
        EXPECT_TRUE(p.negativeRows.empty());
    }
}

TEST(FittingWorkbench, CurveStopsOneStepShortOfTheLargestX)
{
    const std::array<double, 6> c{1, 2, 0, 0, 0, 0.5e-9};
    const auto curve = CurveSamples(c, 0, 4096);
    ASSERT_EQ(curve.size(), 4096u);
    EXPECT_EQ(curve.front().x, 0);
    EXPECT_EQ(curve.front().y, 1);
    EXPECT_EQ(curve.back().x, 4095);
    EXPECT_NEAR(curve.back().y, 1 + 2 * 4095.0 + 0.5e-9 * std::pow(4095.0, 5), 1e-3);
}

TEST(FittingWorkbench, ListingShowsTheRequestedOrder)
{
    // Order 5 asked of three points: A3..A5 are listed as zero.
    const std::array<double, 6> c{-3.25, 0.5, 1e-3, 0, 0, 0};
    const QStringList lines = CoefficientLines(c, 5);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "A0 =  -3.250000E+00");
    EXPECT_EQ(lines[2], "A2 =  1.000000E-03");
    EXPECT_EQ(lines[5], "A5 =  0.000000E+00");
}

TEST(FittingWorkbench, MovingAverageOfFortyFiveSamples)
{
    MovingAverage avg;
    avg.reset();
    // The first value after a restart fills every slot.
    EXPECT_FLOAT_EQ(avg.add(10), 10);
    EXPECT_FLOAT_EQ(avg.add(55), (44 * 10 + 55) / 45.0f);
    // Slot 0 keeps the first value until the position wraps around to it.
    for (int i = 0; i < 42; ++i)
        avg.add(55);
    EXPECT_FLOAT_EQ(avg.add(55), (10 + 44 * 55) / 45.0f);
    EXPECT_FLOAT_EQ(avg.add(55), 55);
    // A restart forgets everything.
    avg.reset();
    EXPECT_FLOAT_EQ(avg.add(-2), -2);
}
