#include "devices/modules/core/o2_calibration.h"

#include <gtest/gtest.h>

#include <cmath>

using modules::ComputeO2Calibration;
using modules::O2CalibrationInput;

TEST(O2Calibration, OnePointResults)
{
    struct Case {
        const char *name;
        O2CalibrationInput in;
        double a0;
    };
    const Case cases[] = {
        // 8.2355 mg/l saturation at 25 °C and 1013.25 hPa.
        {"mg/l", {50, 25, 1013.25f, 0, false, 8}, 24.0823},
        // Sea water holds less oxygen: the same reading means a lower A0.
        {"mg/l, salinity 35", {50, 25, 1013.25f, 35, false, 8}, 23.9925},
        {"mg/l, 10 °C, 950 hPa", {50, 10, 950, 0, false, 10}, 24.4245},
        // Saturation: the raw value itself, whatever the reference field holds.
        {"%", {50, 25, 1013.25f, 0, true, 0}, std::log10(50.0) + 22930.0 / 1025.0},
        {"%, pressure and salinity unused", {50, 25, 1, 99, true, -3}, std::log10(50.0) + 22930.0 / 1025.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ComputeO2Calibration(c.in);
        ASSERT_TRUE(r.a0.has_value()) << r.refusal.toStdString();
        EXPECT_NEAR(*r.a0, c.a0, 1e-4);
        // What the module stores is a single.
        EXPECT_EQ(*r.a0, double(float(*r.a0)));
        EXPECT_TRUE(r.refusal.isEmpty());
    }
}

// Nothing under the logarithm that is not above 0, no division by 0 and no
// infinite coefficient: each is refused with its reason.
TEST(O2Calibration, RefusesWhatHasNoLogarithm)
{
    struct Case {
        const char *name;
        O2CalibrationInput in;
        const char *reason;
    };
    const Case cases[] = {
        {"raw 0", {0, 25, 1013.25f, 0, false, 8}, "raw value"},
        {"raw negative, %", {-5, 25, 1013.25f, 0, true, 8}, "raw value"},
        {"reference 0", {50, 25, 1013.25f, 0, false, 0}, "reference"},
        {"reference negative", {50, 25, 1013.25f, 0, false, -8}, "reference"},
        {"salinity beyond saturation", {50, 25, 1013.25f, 500, false, 8}, "saturation"},
        {"pressure 0", {50, 25, 0, 0, false, 8}, "saturation"},
        {"temperature -1000", {50, -1000, 1013.25f, 0, true, 0}, "temperature"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ComputeO2Calibration(c.in);
        EXPECT_FALSE(r.a0.has_value());
        EXPECT_TRUE(r.refusal.contains(c.reason)) << r.refusal.toStdString();
        EXPECT_TRUE(r.refusal.contains("Nothing calculated or written"));
    }
}
