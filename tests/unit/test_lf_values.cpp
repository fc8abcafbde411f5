// Number texts of the pages and the scaled register values, without windows.
#include "devices/conductivity/core/lf_values.h"
#include "platform/core/number_text.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the shared number texts, the readers of typed numbers and the scaled register values
// against hand-worked tables, plus the lines of the conductivity settings block. Fixed format
// rounds to a count of significant digits, pads to the given decimals and switches to exponent
// form when the integer part is too wide.
TEST(NumberText, FormatsAsThePagesShowNumbers)
{
    struct Case {
        double value;
        FloatFormat format;
        int precision, digits;
        const char *text;
    };
    // Precision counts significant digits and the last argument decimals: 1234.56789 at seven
    // digits is 1234.568, padded to four decimals as 1234.5680, while 12345678 needs eight integer
    // digits and so switches to exponent form; a negative value that rounds to zero prints without
    // a sign.
    const Case cases[] = {
        {25.0, FloatFormat::Fixed, 7, 4, "25.0000"},
        {double(0.02f), FloatFormat::Fixed, 7, 4, "0.0200"},   // the single's noise is rounded away
        {double(0.64f), FloatFormat::Fixed, 7, 2, "0.64"},
        {1413.0, FloatFormat::Fixed, 7, 3, "1413.000"},
        {1234.56789, FloatFormat::Fixed, 7, 4, "1234.5680"},    // 7 significant digits, then zeros
        {2.0 / 3.0, FloatFormat::Fixed, 7, 3, "0.667"},
        {-0.0001, FloatFormat::Fixed, 7, 3, "0.000"},           // no "-0.000"
        {-24.5, FloatFormat::Fixed, 7, 3, "-24.500"},
        {23456.0, FloatFormat::Fixed, 7, 0, "23456"},
        {12345678.0, FloatFormat::Fixed, 7, 3, "1.234568E7"},   // too wide for the precision
        {12.5, FloatFormat::Exponent, 7, 2, "1.250000E+01"},
        {-1.25e-9, FloatFormat::Exponent, 7, 2, "-1.250000E-09"},
        {0.0, FloatFormat::Exponent, 7, 2, "0.000000E+00"},
        {1e100, FloatFormat::Exponent, 7, 2, "1.000000E+100"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, "."), c.text) << c.value;
    // Never a thousands separator; the decimal separator is the system's.
    EXPECT_EQ(FloatToStrF(1413.0, FloatFormat::Fixed, 7, 3, ","), "1413,000");
    EXPECT_EQ(FloatToStrF(12.5, FloatFormat::Exponent, 7, 2, ","), "1,250000E+01");
}

TEST(NumberText, ReadsWhatTheOperatorTypes)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Comma or point reads as the decimal point, outer blanks are dropped and exponent form is
    // read, but a second separator, both separators together, infinity, NaN or trailing text give
    // no value.
    const Case cases[] = {
        {"0.237", 0.237}, {"0,021", 0.021}, {" 25 ", 25.0}, {"1.250000E+01", 12.5}, {"-3", -3.0}, {"+7", 7.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}, {"1,234.5", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"12 kg", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<double> v = ParseNumber(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
    EXPECT_FALSE(ParseSingle("1e39"));   // does not fit the registers' single
    EXPECT_FLOAT_EQ(*ParseSingle("0,02"), 0.02f);
    // Integers also trim blanks but refuse a fractional part.
    EXPECT_EQ(ParseInteger(" 60 "), 60);
    EXPECT_FALSE(ParseInteger("6.5"));
}

TEST(NumberText, ScaledValuesInSinglePrecision)
{
    struct Case {
        float value, offset, factor;
        uint16_t reg;
    };
    // Value plus offset, times factor, loses its fraction: (0.237 + 0.005) · 100 = 24.2 gives 24
    // and (0.004 + 0.005) · 100 = 0.9 gives 0; negatives are stored as 16-bit two's complement, so
    // −1500 is 0xFA24.
    const Case cases[] = {
        {0.237f, 0.005f, 100.0f, 24},   {0.004f, 0.005f, 100.0f, 0},      {1.0f, 0.005f, 100.0f, 100},
        {123.456f, 0.005f, 100.0f, 12346}, {600.0f, 0.005f, 100.0f, 60000}, {-1.5f, 0.0f, 1000.0f, 0xFA24},
        // Beyond 16 bits (or no number): the nearest end, never an undefined cast.
        {3.0e38f, 0.0f, 100.0f, 0xFFFF},  {-3.0e38f, 0.0f, 100.0f, 0x8000}, {1000.0f, 0.005f, 100.0f, 0xFFFF},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0},
    };
    // Past the ends, large positives stop at 0xFFFF, large negatives at 0x8000, and NaN gives 0.
    for (const Case &c : cases)
        EXPECT_EQ(ScaledRegisterValue(c.value, c.offset, c.factor), c.reg) << c.value;
}

TEST(LfValues, SettingsBlockLines)
{
    LfSettings s;
    s.serialNumber = "12345";
    s.slaveId = 7;
    s.terminationOn = false;
    // Date parts print without padding, so 2024, 5 and 7 become 2024.5.7.
    s.year = 2024;
    s.month = 5;
    s.day = 7;
    s.microSiemens = true;
    s.temperature = "25.0000";
    s.factor = "0.0200";
    s.tdsFactor = "0.64";
    s.sensorIndex[0] = 1;
    s.sensorText[0] = "Conductivity";
    s.sensorIndex[1] = 2;
    s.sensorText[1] = "Temperature";
    s.sensorIndex[2] = 6;
    s.sensorText[2] = "Chlorid";
    // After the fixed title the lines follow in this order; false termination shows as off and
    // each sensor joins index and text with a semicolon.
    EXPECT_EQ(LfSettingsLines(s),
              QStringList({"Conductivity", "Serial Number: 12345", "Slave ID: 7", "Termination: off",
                           "Date: 2024.5.7", QString::fromUtf8("Range: 0 - 3000µS"), "Temperature correction:",
                           "Temperature = 25.0000", "Factor = 0.0200", "TDS Factor: 0.64",
                           "Sensor 1 =1;Conductivity", "Sensor 2 =2;Temperature", "Sensor 3 =6;Chlorid"}));
}

} // namespace
