// The conductivity production runs' arithmetic and texts, without windows.
#include "database/core/records.h"
#include "devices/conductivity/core/lf_production.h"
#include "platform/core/number_text.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Exercises the conductivity production arithmetic and texts as plain functions against values
// worked out by hand, so a change in a formula, a rounding or a text format shows as a concrete
// mismatch. Most tests run a table of cases in a loop and stream the input into the failure
// message to name the failing row. The protocol tests fill a vellix record field by field and pass
// a firmware number to LfProtocolFor, whose coefficient layout changes at firmware 300.
TEST(LfProduction, ResistorOrderAndSwitchValues)
{
    EXPECT_EQ(LfResistorSwitchValue(0), 0x9200);
    EXPECT_EQ(LfResistorSwitchValue(0x81), 0x9281);
    // R4, R2, R1, R3 and R8, R6, R5, R7: three fit points, then the check point.
    EXPECT_EQ(LfRangeResistors(0), (std::array<int, 4>{3, 1, 0, 2}));
    // Range 1 keeps range 0's order shifted by four: 3, 1, 0, 2 become 7, 5, 4, 6.
    EXPECT_EQ(LfRangeResistors(1), (std::array<int, 4>{7, 5, 4, 6}));
    EXPECT_EQ(LfResistorLabel(1, "3.3 kOhm"), "R2 (3.3 kOhm)");
    EXPECT_EQ(LfResistorLabel(7, " "), "R8");
}

TEST(LfProduction, CountsThatARecordEntryHolds)
{
    struct Case {
        float counts;
        bool storable;
    };
    // The upper end is judged after rounding to the nearest whole count: 65535.4 rounds to 65535
    // and fits, 65535.6 rounds to 65536 and does not; negative, NaN and infinite counts are
    // refused.
    const Case cases[] = {{0.0f, true},      {65535.0f, true},  {65535.4f, true},
                          {65535.6f, false}, {65536.0f, false}, {70000.0f, false},
                          {-1.0f, false},    {std::numeric_limits<float>::quiet_NaN(), false},
                          {std::numeric_limits<float>::infinity(), false}};
    for (const Case &c : cases)
        EXPECT_EQ(LfCountsStorable(c.counts), c.storable) << c.counts;
}

TEST(LfProduction, HeadTestLimitsIncludeTheirEnds)
{
    struct Case {
        const char *text;
        bool within;
    };
    // Limits 1000..2500; no number counts as 0.
    const Case cases[] = {{"999", false}, {"1000", true}, {"2500", true}, {"2501", false},
                          {"0", false},   {"", false},    {"abc", false}, {"-5", false}};
    // Both limits are inclusive: 1000 and 2500 pass, while 999 and 2501 fail.
    for (const Case &c : cases)
        EXPECT_EQ(LfCountsWithin(LfCountsOf(c.text), 1000, 2500), c.within) << c.text;
    EXPECT_TRUE(LfCountsWithin(LfCountsOf("x"), 0, 10));   // a lower limit of 0 lets no number pass
}

TEST(LfProduction, CheckPointAgainstTheTolerance)
{
    struct Case {
        double c0, c1;
        float counts, setpoint;
        int set;
        float measured, deviation;
        bool pass;
    };
    // Measured is c0 + c1 · counts, and deviation is |measured − setpoint| as a percent of the
    // set's full scale, 3000 for sets 0 and 2 and 120 for sets 1 and 3: 0.1 · 9100 = 910 against
    // 1000 gives 90/3000 = 3.0 %, and 0.001 · 10000 = 10 against 9.258 gives 0.742/120 = 0.618 %.
    const Case cases[] = {
        {0, 0.1, 6515.2f, 651.52f, 0, 651.52f, 0.0f, true},
        {0, 0.1, 9100.0f, 1000.0f, 0, 910.0f, 3.0f, true},       // exactly the tolerance passes
        {0, 0.1, 9099.0f, 1000.0f, 2, 909.9f, 3.00333f, false},  // just above fails
        {0, 0.001, 10000.0f, 9.258f, 1, 10.0f, 0.618333f, true}, // mS sets have 120 full scale
        {0, 0.001, 10000.0f, 14.0f, 3, 10.0f, 3.33333f, false},
        {12.5, 0.1, 0.0f, 651.52f, 0, 12.5f, 21.3007f, false},   // no counts: the value is c0
    };
    for (const Case &c : cases) {
        // The last argument is the tolerance in percent; a deviation equal to it still passes.
        const LfCheck check = LfCheckPoint(c.c0, c.c1, c.counts, c.setpoint, c.set, 3.0f);
        EXPECT_NEAR(check.measured, c.measured, 1e-3) << c.counts;
        EXPECT_NEAR(check.deviation, c.deviation, 1e-4) << c.counts;
        EXPECT_EQ(check.pass, c.pass) << c.counts;
    }
}

TEST(LfProduction, CalibrationMemoHasNineLines)
{
    const LfCheck check = LfCheckPoint(0, 0.1, 6600.0f, 651.52f, 0, 3.0f);
    // Coefficients print in exponent form and the set values with two decimals, all with the given
    // separator; 0.1 · 6600 = 660 against 651.52 is 8.48/3000 = 0.28 %.
    EXPECT_EQ(LfCalibrationMemo(0, 0.1, 651.52f, check, 0, ","),
              QStringList({"A0 = 0,000000E+00", "A1 = 1,000000E-01", "", "Testmessung:",
                           QString::fromUtf8("Soll: 651,52µS"), QString::fromUtf8("Ist:  660,00µS"), "",
                           "Abweichung:", "0,28%"}));
    // Set 1 prints in mS: 0.25 + 0.001 · 9000 = 9.25 against 9.258 is 0.008/120 = 0.01 %.
    const LfCheck mS = LfCheckPoint(0.25, 0.001, 9000.0f, 9.258f, 1, 3.0f);
    const QStringList lines = LfCalibrationMemo(0.25, 0.001, 9.258f, mS, 1, ".");
    EXPECT_EQ(lines.value(4), "Soll: 9.26mS");
    EXPECT_EQ(lines.value(5), "Ist:  9.25mS");
    EXPECT_EQ(lines.value(8), "0.01%");
}

TEST(LfProduction, CoefficientStatusNamesRangeAndMounting)
{
    // The first argument picks range and mounting, even values range 1 and odd range 2, 0 and 1
    // Tauch and 2 and 3 Rohr; the second is the number after A.
    EXPECT_EQ(LfCoefficientStatus(0, 0), "Schreibe Koeffizienten A0 - Messbereich 1, Tauch");
    EXPECT_EQ(LfCoefficientStatus(1, 3), "Schreibe Koeffizienten A3 - Messbereich 2, Tauch");
    EXPECT_EQ(LfCoefficientStatus(2, 1), "Schreibe Koeffizienten A1 - Messbereich 1, Rohr");
    EXPECT_EQ(LfCoefficientStatus(3, 2), "Schreibe Koeffizienten A2 - Messbereich 2, Rohr");
}

TEST(LfProduction, TestLoopValueAndTexts)
{
    // The value is the first argument plus the second times the third, without decimals: 1.5 +
    // 0.998 · 1234 = 1233.03 shows as 1233.
    EXPECT_EQ(LfTestLoopText(1.5f, 0.998f, 1234.0f, "."), "1233");
    EXPECT_EQ(LfTestLoopText(0.0f, 0.1f, 5000.0f, "."), "500");
    // Beyond four integer digits the fixed format falls back to the exponent.
    EXPECT_TRUE(LfTestLoopText(0.0f, 1.0f, 12345.0f, ".").contains('E'));
    EXPECT_STREQ(LfTestLoopSetupOf(1)->rangeKey, "IDS_280");
    EXPECT_EQ(LfTestLoopSetupOf(1)->range, 1);
    EXPECT_EQ(LfTestLoopSetupOf(2)->range, 0);
    EXPECT_STREQ(LfTestLoopSetupOf(3)->unitKey, "IDS_281");
    EXPECT_FALSE(LfTestLoopSetupOf(4).has_value());
}

TEST(LfProduction, TestProtocolFollowsTheOemRules)
{
    struct Case {
        const char *id, *baud;
        int range;
        bool oem;
        const char *oemArticle, *oemItem, *ownArticle;
    };
    // In these rows the OEM article and item follow the id alone, 15 or 16, the oem flag needs
    // such an id and 19200 baud, and the own article number appears only when not oem, ending in
    // -1 for range 0, -2 for range 1 and empty for range 3.
    const Case cases[] = {
        {"15", "9600", 0, false, "583 7146-R-10-1-Q15", "207394651", "583 7146-R-xxx-1"},
        {"16", "19200", 2, true, "583 7146-R-10-1-Q16", "207394652", ""},
        {"15", "19200", 0, true, "583 7146-R-10-1-Q15", "207394651", ""},
        {"1", "19200", 1, false, "", "", "583 7146-R-xxx-2"},
        {"1", "9600", 3, false, "", "", ""},
    };
    for (const Case &c : cases) {
        vellix record;
        record.RangeMountingType = c.range;
        // Baud and id lead the braced list and the serial number ends it, which serialNumber
        // echoes; 310 is the firmware number.
        const LfProtocolData d = LfProtocolFor({c.baud, c.id, "3.10", "4711"}, record, 310, ".");
        SCOPED_TRACE(std::string(c.id) + " " + c.baud);
        EXPECT_EQ(d.oem, c.oem);
        EXPECT_EQ(d.oemArticleNumber, c.oemArticle);
        EXPECT_EQ(d.oemItemNumber, c.oemItem);
        EXPECT_EQ(d.oemCableLength10, QString(c.oemArticle) != "");
        EXPECT_EQ(d.ownArticleNumber, c.ownArticle);
        EXPECT_EQ(d.serialNumber, "4711");
    }
}

TEST(LfProduction, TestProtocolCoefficientsByFirmware)
{
    vellix record;
    record.Termination = 1;
    for (int i = 0; i < 4; ++i)
        record.Range1Coefficients[i] = float(i + 1);
    record.TemperatureReference = 25.0f;
    record.TemperatureFactor = 0.02f;
    for (int set = 0; set < 4; ++set)
        for (int i = 0; i < 6; ++i)
            record.CoefficientSets[set][i] = float(10 * set + i);
    // Below firmware 300 the OEM block is range 1's four coefficients followed by the temperature
    // reference and factor, each in exponent form.
    const LfProtocolData older = LfProtocolFor({"9600", "1", "", ""}, record, 221, ".");
    EXPECT_TRUE(older.termination);
    EXPECT_EQ(older.oemCoefficients,
              QStringList({"1.000000E+00", "2.000000E+00", "3.000000E+00", "4.000000E+00", "2.500000E+01",
                           "2.000000E-02"}));
    // Below 300 the record keeps range 1 in its group and range 2 in set 0.
    ASSERT_EQ(older.ownCoefficients.size(), 12);
    EXPECT_EQ(older.ownCoefficients.mid(0, 6), older.oemCoefficients);
    EXPECT_EQ(older.ownCoefficients.mid(6), QStringList({"0.000000E+00", "1.000000E+00", "2.000000E+00",
                                                         "3.000000E+00", "4.000000E+00", "5.000000E+00"}));
    EXPECT_EQ(LfProtocolFor({}, record, 207, ".").ownCoefficients, older.ownCoefficients);
    EXPECT_EQ(LfProtocolFor({}, record, 299, ".").ownCoefficients, older.ownCoefficients);

    // From 300 on: the two sets of the mounting, with the temperature correction.
    const struct {
        int range;
        int first, second;   // sets printed; -1: none known
    } mountings[] = {{0, 0, 1}, {1, 0, 1}, {2, 2, 3}, {3, 2, 3}, {4, -1, -1}, {-1, -1, -1}};
    // Mountings 0 and 1 print sets 0 and 1, mountings 2 and 3 sets 2 and 3, and 4 and -1 leave all
    // twelve fields empty.
    for (const auto &m : mountings) {
        SCOPED_TRACE(m.range);
        record.RangeMountingType = m.range;
        const QStringList own = LfProtocolFor({}, record, 310, ".").ownCoefficients;
        ASSERT_EQ(own.size(), 12);
        if (m.first < 0) {
            EXPECT_EQ(own, QStringList(12, QString()));
            continue;
        }
        // Each half holds a set's first four coefficients followed by the record's temperature
        // reference and factor, not the set's own values at index 4 and 5.
        for (int half = 0; half < 2; ++half) {
            const int set = half == 0 ? m.first : m.second;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(own[6 * half + i], FloatToStrF(10 * set + i, FloatFormat::Exponent, 7, 2, "."));
            EXPECT_EQ(own[6 * half + 4], "2.500000E+01");
            EXPECT_EQ(own[6 * half + 5], "2.000000E-02");
        }
    }
    // A sensor of 3.00 or later whose sets this run never wrote: nothing of
    // them is known, so the fields stay empty instead of printing zeros.
    vellix unread;
    unread.RangeMountingType = 2;
    unread.TemperatureReference = 25.0f;
    unread.TemperatureFactor = 0.02f;
    EXPECT_EQ(LfProtocolFor({}, unread, 310, ".").ownCoefficients, QStringList(12, QString()));
    // Termination 1 reads as on and 2 as off; this call leaves out the separator argument.
    record.Termination = 2;
    EXPECT_FALSE(LfProtocolFor({}, record, 310).termination);
}

} // namespace
