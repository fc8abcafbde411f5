// Arithmetic of the sensor production pages and of the oil-in-water sensor's
// settings file.
#include "devices/turbidity_oil/core/sensor_values.h"
#include "platform/core/number_text.h"

#include <gtest/gtest.h>

namespace {

// TemporaryOffsetValue adds step × direction and clamps only on the side it moves toward: 4000 +
// 100 gives 4095 and 50 - 100 gives 0. Yet 5000 - 1000 gives 4000 unclamped, 5000 + 1 is pulled
// down to 4095, and 12.5 + 10 keeps its fraction as 22.5.
TEST(SensorValues, TemporaryOffsetStopsOnlyOnItsOwnSide)
{
    struct Case {
        double current;
        int step, direction;
        double expected;
    };
    const Case cases[] = {
        {4000, 100, 1, 4095}, {3500, 1000, 1, 4095}, {3000, 1000, 1, 4000}, {50, 100, -1, 0},
        {5000, 1000, -1, 4000},   // an editable field above the range: only "+" caps
        {5000, 1, 1, 4095},       {0, 1, -1, 0},     {12.5, 10, 1, 22.5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TemporaryOffsetValue(c.current, c.step, c.direction), c.expected)
            << c.current << " " << c.step << " " << c.direction;
}

TEST(SensorValues, StepOfTheCheckedRadioAndOneWhenNoneIs)
{
    // The checked radio's text is read as the step; std::nullopt, meaning no radio is checked,
    // falls back to 1.
    EXPECT_EQ(OffsetStepOf(QString("1000")), 1000);
    EXPECT_EQ(OffsetStepOf(QString("10")), 10);
    EXPECT_EQ(OffsetStepOf(std::nullopt), 1);
}

TEST(SensorValues, PotentiometerCommandsAndTexts)
{
    // In these pairs the command carries the step count's size, plus 128 when the step is upward:
    // -10 gives 10 and +10 gives 138.
    const std::pair<int, uint16_t> commands[] = {{-1, 1}, {1, 129}, {-10, 10}, {10, 138}};
    for (const auto &[steps, command] : commands)
        EXPECT_EQ(PotiCommand(steps), command) << steps;
    // Positive steps get an explicit plus sign; negative ones keep their minus.
    EXPECT_EQ(PotiStatus(-1), "Poti step: -1");
    EXPECT_EQ(PotiStatus(10), "Poti step: +10");
}

TEST(SensorValues, GainFunctionAndFactors)
{
    EXPECT_EQ(QjOilGainFunction(220), 0x60);
    EXPECT_EQ(QjOilGainFunction(221), 6);
    // A factor maps to its power-of-two exponent: 16 = 2^4 gives 4 and 128 = 2^7 gives 7. A
    // non-power such as 3, zero and 256 = 2^8 give no index, so indices run from 0 to 7.
    EXPECT_EQ(QjOilGainIndexOfFactor(1), 0);
    EXPECT_EQ(QjOilGainIndexOfFactor(16), 4);
    EXPECT_EQ(QjOilGainIndexOfFactor(128), 7);
    EXPECT_EQ(QjOilGainIndexOfFactor(3), std::nullopt);
    EXPECT_EQ(QjOilGainIndexOfFactor(256), std::nullopt);
    EXPECT_EQ(QjOilGainIndexOfFactor(0), std::nullopt);
}

// The oil-in-water sensor's three steps bring what its register map marks as
// read in each: the termination, the gain index, the six coefficient floats.
TEST(SensorValues, ConfigurationStepsReadTheirDocumentedRegisters)
{
    // Register start and count for one configuration step.
    struct Step {
        const char *meaning;
        uint16_t first, registers;
    };
    const Step steps[] = {
        {"RS-485 termination, 1 on", 211, 1},
        {"gain index, factor 2 to its power", 209, 1},
        {"coefficients A0..A5, six floats", 20, 12},
    };
    // Steps count from 1; step 0 and step 4 below yield no read.
    for (int step = 1; step <= 3; ++step) {
        const Step &s = steps[step - 1];
        SCOPED_TRACE(s.meaning);
        const auto read = QjOilConfigReadOf(step);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->start, s.first);
        EXPECT_EQ(read->count, s.registers);
    }
    EXPECT_FALSE(QjOilConfigReadOf(0));
    EXPECT_FALSE(QjOilConfigReadOf(4));
}

TEST(SensorValues, SettingsLinesInTheirOrder)
{
    // Termination is left unset and comes out as off. Month and day appear without leading zeros,
    // and the coefficient texts are copied as given.
    QjOilSettings s;
    s.serialNumber = "123";
    s.slaveId = 7;
    s.gain = "16";
    s.year = 2024;
    s.month = 5;
    s.day = 7;
    for (int k = 0; k < 6; ++k)
        s.coefficients[k] = QString("%1.000000E+00").arg(k + 1);
    EXPECT_EQ(QjOilSettingsLines(s),
              QStringList({"Quenor Oil in water", "Serial Number: 123", "Slave ID: 7", "Gain: 16", "Termination: off",
                           "Date: 2024.5.7", "A0: 1.000000E+00", "A1: 2.000000E+00", "A2: 3.000000E+00",
                           "A3: 4.000000E+00", "A4: 5.000000E+00", "A5: 6.000000E+00"}));
}

TEST(SensorValues, SettingsLineKeysAtTheStartAndValuesAsGiven)
{
    // A coefficient of -1 means the line names no coefficient; gainNotShown marks a gain value
    // that is not one of the listed factors.
    struct Case {
        const char *line;
        int coefficient;
        const char *text;
        std::optional<int> gain;
        bool gainNotShown;
    };
    // Keys count only at the line's start, so "Old Gain: 4" and "xA1: 4" yield nothing. The value
    // after the key is kept verbatim even when it is not a number, and a bare "A3:" yields no
    // coefficient. A gain maps to its index only for a listed factor: 16 gives 4 and 1 gives 0.
    const Case cases[] = {
        {"A0: 1.000000E+00", 0, "1.000000E+00", std::nullopt, false},
        {"A5: 2,5", 5, "2,5", std::nullopt, false},
        // No number: into the edit all the same; its write refuses it.
        {"A2: abc", 2, "abc", std::nullopt, false},
        {"A1: 1.5 x", 1, "1.5 x", std::nullopt, false},
        {"A3:", -1, "", std::nullopt, false},            // no value at all
        {"xA1: 4", -1, "", std::nullopt, false},         // the key is not at the line's start
        {"Gain: 16", -1, "", 4, false},
        {"Gain: 1", -1, "", 0, false},
        {"Gain: ", -1, "", std::nullopt, false},         // no value: not factor 1
        {"Gain: 3", -1, "", std::nullopt, true},         // no entry of the list
        {"Gain: sixteen", -1, "", std::nullopt, true},
        {"Old Gain: 4", -1, "", std::nullopt, false},
        {"Termination: on", -1, "", std::nullopt, false},
    };
    for (const Case &c : cases) {
        // A termination line parses to no coefficient, no text and no gain.
        const QjOilSettingsLine l = ParseQjOilSettingsLine(c.line);
        EXPECT_EQ(l.coefficient, c.coefficient) << c.line;
        EXPECT_EQ(l.text, c.text) << c.line;
        EXPECT_EQ(l.gainIndex, c.gain) << c.line;
        EXPECT_EQ(l.gainNotShown, c.gainNotShown) << c.line;
    }
}

TEST(SensorValues, GeneralNumberFormat)
{
    // The second argument is the decimal separator. Whole values print without a fraction, and
    // 1e20 and 1.5e-6 switch to an exponent with no plus sign or zero padding.
    EXPECT_EQ(FloatToStr(1234.0, "."), "1234");
    EXPECT_EQ(FloatToStr(4095.0, "."), "4095");
    EXPECT_EQ(FloatToStr(0.0, "."), "0");
    EXPECT_EQ(FloatToStr(12.5, ","), "12,5");
    EXPECT_EQ(FloatToStr(-0.25, "."), "-0.25");
    EXPECT_EQ(FloatToStr(1e20, "."), "1E20");
    EXPECT_EQ(FloatToStr(1.5e-6, "."), "1.5E-6");
}

} // namespace
