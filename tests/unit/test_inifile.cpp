/*
 * Unit tests for the INI reader and for the two settings loaders built on it. IniFile is fed CR LF
 * text from memory, from a missing path and as Latin-1 and UTF-8 bytes, and each case checks the
 * string, number or existence lookup against an expected value or a default. ReadVellixIni and
 * ReadQuenorIni are pointed at a temporary folder, first empty and then holding written files, to
 * check how keys map into their fields.
 */
#include "platform/core/inifile.h"
#include "protocols/core/settings_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Settings files come from Windows: 8-bit text with CR LF.
QByteArray Crlf(QByteArray lines)
{
    return lines.replace("\n", "\r\n");
}

// Because ASSERT_* is used inside a void helper, a failed open or short write returns from this
// helper only, and the calling test goes on to the read that follows.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The result of loadFromData is not checked, so a parse that is rejected shows up only as the
// default values in later lookups.
IniFile FromData(const QByteArray& bytes)
{
    IniFile ini;
    ini.loadFromData(bytes);
    return ini;
}

}  // namespace

TEST(IniFile, WindowsProfileRules)
{
    const IniFile ini = FromData(Crlf(
        "; comment line\n"
        "Stray=before any section\n"
        "[Var]\n"
        "Vorlage Pfad=D:\\Vorlagen\\\n"
        "  Spaced Key   =   padded value  \n"
        "Tabbed\t=\tx\n"
        "Quoted=\"C:\\Program Files\\\"\n"
        "Single='a b'\n"
        "Half=\"open\n"
        "Inline=7 ; not a comment\n"
        "Empty=\n"
        "   ; indented comment=1\n"
        "NoEquals\n"
        "Dup=first\n"
        "DUP=second\n"
        "[other]\n"
        "Dup=other section\n"
        "[VAR]\n"
        "Late=repeated section is ignored\n"));

    // Each row is one lookup against the INI above, with "<default>" standing for "no value
    // found".
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    // Section and key lookups ignore case and outer blanks. The value is trimmed, and one pair of
    // matching quotes is stripped, while a lone quote is kept. A semicolon after the value stays
    // part of it. The first Dup wins over DUP, and the second [VAR] header adds nothing. Lines
    // before any section, lines without '=' and indented comments give no key.
    const Case cases[] = {
        {"VAR", "Vorlage Pfad", "D:\\Vorlagen\\"},
        {"var", "VORLAGE PFAD", "D:\\Vorlagen\\"},
        {" VAR ", " vorlage pfad ", "D:\\Vorlagen\\"},
        {"VAR", "Spaced Key", "padded value"},
        {"VAR", "Tabbed", "x"},
        {"VAR", "Quoted", "C:\\Program Files\\"},
        {"VAR", "Single", "a b"},
        {"VAR", "Half", "\"open"},
        {"VAR", "Inline", "7 ; not a comment"},
        {"VAR", "Empty", ""},
        {"VAR", "Dup", "first"},
        {"OTHER", "dup", "other section"},
        {"VAR", "NoEquals", "<default>"},
        {"VAR", "; indented comment", "<default>"},
        {"VAR", "Stray", "<default>"},
        {"VAR", "Late", "<default>"},
        {"missing", "Dup", "<default>"},
    };
    for (const Case& t : cases)
        EXPECT_EQ(ini.readString(t.section, t.key, "<default>"), QString::fromUtf8(t.want))
            << t.section << " / " << t.key;
    // An empty value still counts as present, unlike a line with no '=' at all.
    EXPECT_TRUE(ini.valueExists("var", "empty"));
    EXPECT_FALSE(ini.valueExists("var", "noequals"));
}

TEST(IniFile, Numbers)
{
    const IniFile ini = FromData(Crlf(
        "[VAR]\n"
        "Comma=2,5\n"
        "Point=2.5\n"
        "Exp=-1,5E3\n"
        "Lead=12 mm\n"
        "Neg=-1\n"
        "Plus=+7\n"
        "Text=abc\n"
        "Blank=\n"
        "Two=1.000,5\n"
        "Inf=inf\n"));

    struct FloatCase {
        const char* key;
        double want;
    };
    // readFloat takes a comma or a point as the decimal mark, as "-1,5E3" giving -1500 shows.
    // Trailing text, empty values, grouped digits such as "1.000,5" and "inf" all fall back to the
    // default 9.0.
    const FloatCase floats[] = {
        {"Comma", 2.5}, {"Point", 2.5}, {"Exp", -1500.0}, {"Neg", -1.0}, {"Plus", 7.0},
        {"Lead", 9.0},  {"Text", 9.0},  {"Blank", 9.0},   {"Two", 9.0},  {"Inf", 9.0},
        {"Missing", 9.0},
    };
    for (const FloatCase& t : floats)
        EXPECT_EQ(ini.readFloat("VAR", t.key, 9.0), t.want) << t.key;

    struct IntCase {
        const char* key;
        int want;
    };
    // readInteger differs from readFloat here. It takes the leading digits, so "12 mm" gives 12
    // and "2,5" gives 2, where readFloat returned the default and 2.5.
    const IntCase ints[] = {
        {"Lead", 12}, {"Neg", -1}, {"Plus", 7}, {"Comma", 2},
        {"Text", 9},  {"Blank", 9}, {"Missing", 9},
    };
    for (const IntCase& t : ints)
        EXPECT_EQ(ini.readInteger("VAR", t.key, 9), t.want) << t.key;
}

TEST(IniFile, Latin1AndUtf8Files)
{
    // "µS" and "Größe" once as Latin-1 bytes, once as UTF-8 (with and without BOM).
    const QByteArray latin1 = Crlf("[VAR]\nUnit=\xB5" "S\nName=Gr\xF6\xDF" "e\n");
    const QByteArray utf8 = "[VAR]\nUnit=\xC2\xB5" "S\nName=Gr\xC3\xB6\xC3\x9F" "e\n";
    // The three byte forms must decode to the same text, so the reader has to tell a Latin-1 file
    // from a UTF-8 file with or without a BOM.
    for (const QByteArray& bytes : {latin1, utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        const IniFile ini = FromData(bytes);
        EXPECT_EQ(ini.readString("VAR", "Unit"), QString::fromUtf8("µS"));
        EXPECT_EQ(ini.readString("VAR", "Name"), QString::fromUtf8("Größe"));
    }
}

TEST(IniFile, MissingFileGivesDefaults)
{
    IniFile ini;
    // A failed load leaves the object empty, so every read afterwards returns its caller's
    // default.
    EXPECT_FALSE(ini.load("/nonexistent/vellix.ini"));
    EXPECT_FALSE(ini.sectionExists("VAR"));
    EXPECT_EQ(ini.readString("VAR", "Firmware", "x"), "x");
    EXPECT_EQ(ini.readFloat("VAR", "MaxToleranz", 3.0), 3.0);
}

TEST(SettingsFiles, MissingFilesGiveDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With no file present the loader keeps its built-in values: 3.0 for MaxToleranz, and zero or
    // empty for every array and path.
    const VellixSettings v = ReadVellixIni(dir.path());
    EXPECT_EQ(v.MaxToleranz, 3.0f);
    for (uint16_t limit : v.record.LfCountLimits)
        EXPECT_EQ(limit, 0);
    for (float s : v.record.LfSetpoints)
        EXPECT_EQ(s, 0.0f);
    for (double p : v.LfCalibrationPoints)
        EXPECT_EQ(p, 0.0);
    for (const QString& name : v.record.LfResistorNames)
        EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(v.templateFolder.isEmpty());
    EXPECT_TRUE(v.firmware.isEmpty());

    const QuenorSettings q = ReadQuenorIni(dir.path());
    EXPECT_TRUE(q.templateFolder.isEmpty());
    EXPECT_TRUE(q.templateQuenorPlusT.isEmpty());

    // A section other than VAR does not count either.
    WriteFile(dir.filePath("vellix.ini"), Crlf("[Settings]\nMaxToleranz=1,0\nR1=x\n"));
    // Only keys under [VAR] are read, so this file leaves both MaxToleranz and R1 at their
    // defaults.
    const VellixSettings other = ReadVellixIni(dir.path());
    EXPECT_EQ(other.MaxToleranz, 3.0f);
    EXPECT_TRUE(other.record.LfResistorNames[0].isEmpty());
}

TEST(SettingsFiles, ReadsFullVellixIni)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Written the way the bench PCs have it: Latin-1, CR LF, keys in their
    // own spelling, values with blanks and backslashes.
    WriteFile(dir.filePath("vellix.ini"), Crlf(
        "[VAR]\n"
        "Vorlage Pfad=D:\\Vorlagen\\\n"
        "Testdatei Pfad=\\\\server\\pr\xFC" "fung\\LF\n"
        "Vorlage Marbeck=Zertifikat Marbeck.dot\n"
        "Vorlage Kestrom=Datenblatt Kestrom.dot\n"
        "Firmware=3.10\n"
        "MB 1 Counts1min=1200\n"
        "MB 1 Counts1max=70000\n"
        "MB 1 Counts2min=-1\n"
        "MB 1 Counts2max=2300\n"
        "MB 1 Counts3min=3100\n"
        "MB 1 Counts3max=3400\n"
        "MB 1 Counts4min=4100\n"
        "MB 1 Counts4max=4400\n"
        "mb 2 counts1min=5100\n"
        "MB 2 Counts1max=5400\n"
        "MB 2 Counts2min=6100\n"
        "MB 2 Counts2max=6400\n"
        "MB 2 Counts3min= 7100 \n"
        "MB 2 Counts3max=12 mm\n"
        "MB 2 Counts4min=8100\n"
        "MB 2 Counts4max=65535\n"
        "MaxToleranz=2,5\n"
        "Sollwert R3 Tauch=651,52\n"
        "Sollwert R7 Tauch=9.258\n"
        "Sollwert R3 Rohr=772,536\n"
        "Sollwert R7 Rohr=10,218\n"
        "Kalibrierwert R4 Tauch=45,45\n"
        "Kalibrierwert R2 Tauch=303,03\n"
        "Kalibrierwert R1 Tauch=2500\n"
        "Kalibrierwert R8 Tauch=37,037\n"
        "Kalibrierwert R6 Tauch=1\n"
        "Kalibrierwert R5 Tauch=0,30303\n"
        "Kalibrierwert R4 Rohr=53,9\n"
        "Kalibrierwert R2 Rohr=359,4\n"
        "Kalibrierwert R1 Rohr=n/a\n"
        "Kalibrierwert R8 Rohr=43,9\n"
        "Kalibrierwert R6 Rohr=1,19\n"
        "Kalibrierwert R5 Rohr=0,36\n"
        "R1=22 kOhm\n"
        "R2=3.3 kOhm\n"
        "R3=1.69 kOhm\n"
        "R4=1.2 kOhm\n"
        "R5=3.3 kOhm\n"
        "R6=1 kOhm\n"
        "R7=68 Ohm\n"
        "R8=27 \xB5" "S\n"));
    WriteFile(dir.filePath("QUENOR.INI"), Crlf(
        "[VAR]\n"
        "Vorlage Pfad=E:\\Quenor\\\n"
        "SN datei Pfad=E:\\SN\\sn.txt\n"
        "Vorlage Quenor=Quenor.dot\n"
        "Vorlage Quenor20T=Quenor20T.dot\n"
        "Vorlage QuenorPlus_O=QuenorPlus_O.dot\n"
        "Vorlage QuenorPlus_T=QuenorPlus_T.dot\n"));

    const VellixSettings v = ReadVellixIni(dir.path());
    EXPECT_EQ(v.templateFolder, "D:\\Vorlagen\\");
    EXPECT_EQ(v.testFileFolder, QString::fromUtf8("\\\\server\\prüfung\\LF"));
    EXPECT_EQ(v.templateMarbeck, "Zertifikat Marbeck.dot");
    EXPECT_EQ(v.templateKestrom, "Datenblatt Kestrom.dot");
    EXPECT_EQ(v.firmware, "3.10");

    // LfCountLimits holds MB 1 then MB 2, each as Counts1min, Counts1max up to Counts4max. Values
    // that don't fit are cut to 16 bits: 70000 - 65536 = 4464 and -1 becomes 65535. " 7100 " is
    // trimmed to 7100. "12 mm" gives 0 here, unlike readInteger.
    const std::array<uint16_t, 16> limits{1200, 4464, 65535, 2300, 3100, 3400, 4100, 4400,
                                          5100, 5400, 6100, 6400, 7100, 0,    8100, 65535};
    EXPECT_EQ(v.record.LfCountLimits, limits);
    // Both indices start at zero. lowerCountLimit(1, 0) is entry 8, which is MB 2 Counts1min =
    // 5100. upperCountLimit(0, 3) is entry 7, which is MB 1 Counts4max = 4400.
    EXPECT_EQ(v.record.lowerCountLimit(1, 0), 5100);
    EXPECT_EQ(v.record.upperCountLimit(0, 3), 4400);

    EXPECT_EQ(v.MaxToleranz, 2.5f);
    // The order is R3 Tauch, R7 Tauch, R3 Rohr, R7 Rohr, and both decimal marks are read, as in
    // "651,52" and "9.258".
    const std::array<float, 4> setpoints{651.52f, 9.258f, 772.536f, 10.218f};
    EXPECT_EQ(v.record.LfSetpoints, setpoints);
    // Six Tauch points come first, then six Rohr points, each in R4, R2, R1, R8, R6, R5 order. The
    // unparsable "n/a" for R1 Rohr becomes 0.
    const std::array<double, 12> points{45.45, 303.03, 2500, 37.037, 1,    0.30303,
                                        53.9,  359.4,  0,    43.9,   1.19, 0.36};
    EXPECT_EQ(v.LfCalibrationPoints, points);

    // Resistor names are R1 to R8 taken as raw strings. The Latin-1 byte in R8 is decoded the same
    // way as in Latin1AndUtf8Files.
    const std::array<QString, 8> names{"22 kOhm", "3.3 kOhm", "1.69 kOhm", "1.2 kOhm",
                                       "3.3 kOhm", "1 kOhm", "68 Ohm", QString::fromUtf8("27 µS")};
    EXPECT_EQ(v.record.LfResistorNames, names);

    const QuenorSettings q = ReadQuenorIni(dir.path());  // found despite the upper-case name
    EXPECT_EQ(q.templateFolder, "E:\\Quenor\\");
    EXPECT_EQ(q.serialFileFolder, "E:\\SN\\sn.txt");
    EXPECT_EQ(q.templateQuenor, "Quenor.dot");
    EXPECT_EQ(q.templateQuenor20T, "Quenor20T.dot");
    EXPECT_EQ(q.templateQuenorPlusO, "QuenorPlus_O.dot");
    EXPECT_EQ(q.templateQuenorPlusT, "QuenorPlus_T.dot");
}
