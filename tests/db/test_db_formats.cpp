// Value and time texts of the review page and the record browser.
#include "database/core/formats.h"

#include <gtest/gtest.h>

namespace {

// Both locales are fixed so the expected texts do not depend on the machine the tests run on:
// English writes the decimal point as '.', German as ','.
const QLocale English(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);

// Plain decimals hold up to 15 significant digits: 123456789012345 stays plain, while 1e15 and
// 999999999999999.9 (rounded to 15 digits) both become "1E15". Small values switch below 0.0001,
// so 0.00001 gives "1E-5". The exponent has no plus sign or padding, and neither locale groups
// thousands (1500000).
TEST(DbFormats, GeneralFloatTextSwitchesNotationAtTheClassLibrarysLimits)
{
    // The float 0.1f is widened to double, so its binary error shows in the 15th digit.
    const struct {
        double value;
        const char *english;
        const char *german;
    } cases[] = {
        {0, "0", "0"},
        {0.5, "0.5", "0,5"},
        {-2.25, "-2.25", "-2,25"},
        {1500000, "1500000", "1500000"},
        {123456789012345, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"},
        {1.5e20, "1.5E20", "1,5E20"},
        {0.0001, "0.0001", "0,0001"},
        {0.00001, "1E-5", "1E-5"},
        {-1.25e-7, "-1.25E-7", "-1,25E-7"},
        {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {0.1f, "0.100000001490116", "0,100000001490116"},
        {999999999999999.9, "1E15", "1E15"},
    };
    for (const auto &c : cases) {
        // The English text labels the failure of either locale's check.
        SCOPED_TRACE(c.english);
        EXPECT_EQ(GeneralFloatText(c.value, English).toStdString(), c.english);
        EXPECT_EQ(GeneralFloatText(c.value, German).toStdString(), c.german);
    }
}

// The form is one leading digit, five decimals and a signed two-digit exponent; for example,
// -1234567 rounds to 1.23457 and becomes "-1,23457E+06" in German.
TEST(DbFormats, ExponentTextHasSixDigitsAndTwoExponentDigits)
{
    EXPECT_EQ(ExponentText(0.5f, English), "5.00000E-01");
    EXPECT_EQ(ExponentText(0.5f, German), "5,00000E-01");
    EXPECT_EQ(ExponentText(0.0f, English), "0.00000E+00");
    EXPECT_EQ(ExponentText(-1234567.0f, German), "-1,23457E+06");
    // A value near the top of the float range still needs only two exponent digits.
    EXPECT_EQ(ExponentText(3e38f, English), "3.00000E+38");
}

// Indexes 0 to 30 become 2 to that power (3 gives 8, 30 gives 1073741824); 31, larger indexes and
// negatives come back as the index itself.
TEST(DbFormats, PowerOfTwoAndCodeNames)
{
    const struct {
        qlonglong index;
        const char *text;
    } powers[] = {{0, "1"}, {3, "8"}, {7, "128"}, {30, "1073741824"}, {31, "31"}, {65535, "65535"}, {-1, "-1"}};
    for (const auto &p : powers)
        EXPECT_EQ(PowerOfTwoText(p.index).toStdString(), p.text) << p.index;
    // Index 3 of the gain names reads "8", so the out-of-range index 8 would give the same text;
    // the streamed message tells the two failures apart.
    EXPECT_EQ(CodeName(GainNames(), 3), "8");
    EXPECT_EQ(CodeName(GainNames(), 8), "8") << "outside the list: the number itself";
    EXPECT_EQ(CodeName(SensorQuantityNames(), 3), "Conductivity uncomp.");
    EXPECT_EQ(CodeName(SensorQuantityNames(), 6), "6");
    // An entry inside the list that holds an empty text stays empty instead of falling back to the
    // number.
    EXPECT_EQ(CodeName(MbcanSelectionNames(), 0), "");
    EXPECT_EQ(CodeName(MbcanSelectionNames(), 7), "Quenor Plus Oil in water");
    EXPECT_EQ(CodeName(MbcanSelectionNames(), 8), "8");
}

TEST(DbFormats, DateTimeToTheSecondInTheLocalesForm)
{
    // The same instant appears as day.month.year with a padded 24-hour clock in German, and as
    // unpadded month/day/year with a 12-hour clock and AM/PM in US English; both keep the seconds.
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9));
    EXPECT_EQ(LocaleDateTimeText(t, German), "05.03.2024 14:07:09");
    EXPECT_EQ(LocaleDateTimeText(t, English), "3/5/2024 2:07:09 PM");
}

} // namespace
