// Arithmetic of the first-generation turbidity sensor and the crude-oil
// sensor: configuration steps, record truncation, the status picture and the
// settings-file lines.
#include "devices/turbidity_oil/core/turbidity_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Field = TurbiditySettingsLine::Field;

// Each step reads every register the sensor's map marks as read in that step,
// whole floats included, and no other: the read spans exactly those registers.
TEST(TurbidityValues, ConfigurationStepsReadTheirDocumentedRegisters)
{
    // One entry of the sensor's register map: the step that reads it, a note, and the span from
    // first over registers registers.
    struct Quantity {
        int step;
        const char *meaning;
        uint16_t first, registers;
    };
    // Turbidity step 2 spans registers 16 to 31, and step 3 spans 32 to 47.
    const Quantity turbidity[] = {
        {1, "RS-485 termination, 1 on", 211, 1},
        {2, "temperature correction A1, float", 16, 2},
        {2, "temperature correction A2, float", 18, 2},
        {2, "coefficients A0..A5, six floats", 20, 12},
        {3, "offset correction, float", 32, 2},
        {3, "read, not evaluated", 34, 2},
        {3, "average filter, float 1.0 on", 36, 2},
        {3, "filter length in s, float", 38, 2},
        {3, "temperature correction factor, float", 40, 2},
        {3, "TSS coefficient A0, float", 42, 2},
        {3, "offset 0..4095, float", 44, 2},
        {3, "TSS coefficient A1, float", 46, 2},
    };
    // The crude-oil map has no A1/A2 temperature entries, so its step 2 starts at 20 with 12
    // registers. Entries that are read but not evaluated fill its step 3 to the same 32..47 span.
    const Quantity rohoel[] = {
        {1, "RS-485 termination, 1 on", 211, 1},
        {2, "coefficients A0..A5, six floats", 20, 12},
        {3, "read, not evaluated", 32, 4},
        {3, "average filter, float 1.0 on", 36, 2},
        {3, "filter length in s, float", 38, 2},
        {3, "read, not evaluated", 40, 4},
        {3, "offset, float", 44, 2},
        {3, "read, not evaluated", 46, 2},
    };
    // readOf(step) gives something that tests as a boolean and has start and count. Every entry of
    // the step must lie inside the read, and the read must begin at the lowest first and end at
    // the highest end. For turbidity step 2 that is start 16, count 16.
    auto check = [](const char *sensor, const auto &quantities, auto readOf) {
        for (int step = 1; step <= 3; ++step) {
            SCOPED_TRACE(std::string(sensor) + " step " + std::to_string(step));
            const auto read = readOf(step);
            ASSERT_TRUE(read);
            // first starts above any 16-bit register and end at 0, so min and max take the map's
            // values. A step with no entries would keep them and fail the checks below.
            int first = 1 << 16, end = 0;
            for (const Quantity &q : quantities) {
                if (q.step != step)
                    continue;
                EXPECT_GE(q.first, read->start) << q.meaning;
                EXPECT_LE(q.first + q.registers, read->start + read->count) << q.meaning;
                first = std::min(first, int(q.first));
                end = std::max(end, q.first + q.registers);
            }
            EXPECT_EQ(read->start, first);
            EXPECT_EQ(read->start + read->count, end);
        }
        // Steps outside 1..3 give no read.
        for (int step : {0, 4, 99})
            EXPECT_FALSE(readOf(step)) << sensor << " " << step;
    };
    check("turbidity", turbidity, TurbidityConfigReadOf);
    check("crude oil", rohoel, RohoelConfigReadOf);
}

// The value is cut toward zero and its low 16 bits kept: 12.7 gives 12, -0.9 gives 0, -1.5 gives
// -1 and so 65535, and 65536 gives 0. NaN and infinity give 0.
TEST(TurbidityValues, RecordFieldsTruncateTowardZero)
{
    EXPECT_EQ(TruncatedField(0.5f), 0);
    EXPECT_EQ(TruncatedField(12.7f), 12);
    EXPECT_EQ(TruncatedField(1.0f), 1);
    EXPECT_EQ(TruncatedField(4095.9f), 4095);
    EXPECT_EQ(TruncatedField(-0.9f), 0);
    EXPECT_EQ(TruncatedField(-1.5f), 65535);   // the low 16 bits, as the record keeps them
    EXPECT_EQ(TruncatedField(65536.0f), 0);
    EXPECT_EQ(TruncatedField(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(TruncatedField(std::numeric_limits<float>::infinity()), 0);
}

// Returns 1 exactly when 0x04 of the low byte is set. 0x00FB has every other low bit and gives 0,
// and 0x0400 sets that bit in the high byte and gives 0.
TEST(TurbidityValues, OnlyBitTwoOfTheLowByteSelectsTheStatusPicture)
{
    EXPECT_EQ(TurbidityStatusImage(0x0004), 1);
    EXPECT_EQ(TurbidityStatusImage(0x0104), 1);
    EXPECT_EQ(TurbidityStatusImage(0x00FF), 1);
    EXPECT_EQ(TurbidityStatusImage(0x0400), 0);
    EXPECT_EQ(TurbidityStatusImage(0x00FB), 0);
    EXPECT_EQ(TurbidityStatusImage(0), 0);
}

TEST(TurbidityValues, SettingsLinesInTheirOrder)
{
    TurbiditySettings s;
    s.title = "Quenor Turbidity";
    s.serialNumber = "70123";
    s.slaveId = 7;
    s.terminationOn = true;
    s.year = 2024;
    s.month = 3;
    s.day = 5;
    // Coefficient texts are stored as strings and appear in the lines unchanged.
    for (int k = 0; k < 6; ++k)
        s.coefficients[k] = QString("%1.000000E+00").arg(k + 1);
    s.averageOn = false;
    s.filterLength = "30";
    s.withTss = true;
    s.tssA0 = "1.500000E-01";
    s.tssA1 = "1.200000E+00";
    // The filter line here is expected as "Avarage filter: off", while the second run below
    // expects "Average filter: on"; both spellings are pinned as produced.
    EXPECT_EQ(TurbiditySettingsLines(s),
              QStringList({"Quenor Turbidity", "Serial Number: 70123", "Slave ID: 7", "Termination: on",
                           "Date: 2024.3.5", "A0: 1.000000E+00", "A1: 2.000000E+00", "A2: 3.000000E+00",
                           "A3: 4.000000E+00", "A4: 5.000000E+00", "A5: 6.000000E+00", "Avarage filter: off",
                           "Filter length: 30", "TSS A0: 1.500000E-01", "TSS A1: 1.200000E+00"}));
    s.title = "Quenor Crude oil";
    s.withTss = false;
    s.averageOn = true;
    s.terminationOn = false;
    const QStringList crude = TurbiditySettingsLines(s);
    // Without TSS the two TSS lines drop, leaving 13, with the filter at index 11 and its length
    // at 12.
    ASSERT_EQ(crude.size(), 13);
    EXPECT_EQ(crude[0], "Quenor Crude oil");
    EXPECT_EQ(crude[3], "Termination: off");
    EXPECT_EQ(crude[11], "Average filter: on");
    EXPECT_EQ(crude[12], "Filter length: 30");
}

// "TSS A0: ..." contains "A0:", so the TSS keys have to be tried before the coefficient keys. With
// withTss false they are not tried, and the line becomes coefficient 0.
TEST(TurbidityValues, SettingsKeysTssBeforeTheCoefficientsTheyContain)
{
    struct Case {
        const char *line;
        bool withTss;
        Field field;
        // The coefficient index, -1 for lines that are no coefficient.
        int coefficient;
        const char *text;
    };
    const Case cases[] = {
        {"TSS A0: 1.5E-01", true, Field::TssA0, -1, "1.5E-01"},
        {"TSS A1: 2,5", true, Field::TssA1, -1, "2,5"},
        {"A0: 1.000000E+00", true, Field::Coefficient, 0, "1.000000E+00"},
        {"A5: -3", true, Field::Coefficient, 5, "-3"},
        {"Filter length: 13", true, Field::FilterLength, -1, "13"},
        // The crude-oil sensor has no TSS lines: its "A0:" is found inside.
        {"TSS A0: 1.5E-01", false, Field::Coefficient, 0, "1.5E-01"},
        // A value that is no number goes into its field as given (its write
        // refuses it), and no later key gets the line; an empty one sets nothing.
        {"TSS A0: abc", true, Field::TssA0, -1, "abc"},
        {"A1: ", true, Field::None, -1, ""},
        {"A2: 1.2.3", true, Field::Coefficient, 2, "1.2.3"},
        {"Filter length: long", true, Field::FilterLength, -1, "long"},
        {"Quenor Turbidity", true, Field::None, -1, ""},
        {"Serial Number: 70123", true, Field::None, -1, ""},
        {"Slave ID: 1", true, Field::None, -1, ""},
        {"Termination: on", true, Field::None, -1, ""},
        {"Date: 2024.3.5", true, Field::None, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const TurbiditySettingsLine line = ParseTurbiditySettingsLine(c.line, c.withTss);
        EXPECT_EQ(line.field, c.field);
        EXPECT_EQ(line.coefficient, c.coefficient);
        // The text after the key is kept as written, including a decimal comma.
        EXPECT_EQ(line.text, c.text);
    }
}

// Both spellings set AverageFilter. "on" and "off" set averageOn, another value yields NotShown
// with averageOn false, and nothing after the colon yields None.
TEST(TurbidityValues, AverageFilterLinesInBothSpellings)
{
    struct Case {
        const char *line;
        Field field;
        bool on;
    };
    const Case cases[] = {
        {"Average filter: on", Field::AverageFilter, true},
        {"Average filter: off", Field::AverageFilter, false},
        {"Avarage filter: off", Field::AverageFilter, false},   // as the sensors' files spell it
        {"Avarage filter: on", Field::AverageFilter, true},
        {"Average filter: maybe", Field::NotShown, false},   // the radios cannot show it
        {"Average filter:", Field::None, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const TurbiditySettingsLine line = ParseTurbiditySettingsLine(c.line, true);
        EXPECT_EQ(line.field, c.field);
        EXPECT_EQ(line.averageOn, c.on);
    }
}

} // namespace
