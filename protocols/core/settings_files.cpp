/*
 * Reads the two INI settings files into plain structs. ReadVellixIni and ReadQuenorIni locate the
 * file in a folder, matching its name case-insensitively. The *IniFile functions load it through
 * IniFile and copy each key of section VAR into a field, and missing keys fall back to defaults.
 * Count limits go through a strict whole-text integer parse and are then truncated to 16 bits. Set
 * points and calibration points are read as floats.
 */
#include "protocols/core/settings_files.h"

#include "platform/core/inifile.h"
#include "platform/core/number_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <climits>
#include <optional>

namespace {

const QString kSection = QStringLiteral("VAR");

// Whole-text integer as the settings files have always been read: blanks around,
// optional sign, decimal digits, within 32 bits signed. Anything else is no
// number at all (no leading-number reading as in IniFile::readInteger).
std::optional<int32_t> ParseInt32(QStringView text)
{
    const std::optional<long long> v = ::ParseInteger(text.toString());
    // An out-of-range value such as 3000000000 counts as no number, so the caller stores 0 for it.
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return int32_t(*v);
}

QString ResolvePath(const QString& folder, const QString& fileName)
{
    // An empty folder means the folder of the running executable.
    const QDir dir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
    const QString exact = dir.filePath(fileName);
    // The exact name is tried first, so the directory is only listed when that fails.
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files);
    // The first entry in listing order whose name matches regardless of case wins.
    for (const QString& entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // No match returns the exact path anyway; loading it then finds nothing and every value keeps
    // its default.
    return exact;
}

}  // namespace

VellixSettings ReadVellixIniFile(const QString& path)
{
    IniFile ini;
    ini.load(path);  // a missing file leaves every value at its default

    VellixSettings s;
    s.templateFolder = ini.readString(kSection, QStringLiteral("Vorlage Pfad"));
    s.testFileFolder = ini.readString(kSection, QStringLiteral("Testdatei Pfad"));
    s.templateMarbeck = ini.readString(kSection, QStringLiteral("Vorlage Marbeck"));
    s.templateKestrom = ini.readString(kSection, QStringLiteral("Vorlage Kestrom"));
    s.firmware = ini.readString(kSection, QStringLiteral("Firmware"));

    // Keys and slots are built from the same loop variables. For example, range 0, row 2, upper
    // gives "MB 1 Counts3max", stored at index 0·8 + 2·2 + 1 = 5.
    for (int range = 0; range < 2; ++range) {
        for (int row = 0; row < 4; ++row) {
            for (bool upper : {false, true}) {
                const QString key = QStringLiteral("MB %1 Counts%2%3")
                                        .arg(range + 1)
                                        .arg(row + 1)
                                        .arg(upper ? QStringLiteral("max") : QStringLiteral("min"));
                // A missing key or text that is not a whole integer yields 0.
                const int32_t value = ParseInt32(ini.readString(kSection, key)).value_or(0);
                // Only the low 16 bits are kept: 70000 becomes 4464, -1 becomes 65535.
                s.record.LfCountLimits[vellix3::CountLimitIndex(range, row, upper)] =
                    static_cast<uint16_t>(value);
            }
        }
    }

    // MaxToleranz falls back to 3.0 percent when the key is missing.
    s.MaxToleranz = static_cast<float>(ini.readFloat(kSection, QStringLiteral("MaxToleranz"), 3.0));

    static const char* const setpointKeys[4] = {
        "Sollwert R3 Tauch", "Sollwert R7 Tauch", "Sollwert R3 Rohr", "Sollwert R7 Rohr"};
    // Entry i corresponds to coefficient set i in the order Tauch R3, Tauch R7, Rohr R3, Rohr R7.
    for (int i = 0; i < 4; ++i)
        s.record.LfSetpoints[i] =
            static_cast<float>(ini.readFloat(kSection, QString::fromLatin1(setpointKeys[i]), 0.0));

    // The resistor order here fixes the slot layout. Tauch fills 0..5 and Rohr fills 6..11, so
    // "Kalibrierwert R8 Rohr" lands at 1·6 + 3 = 9.
    static const char* const resistors[6] = {"R4", "R2", "R1", "R8", "R6", "R5"};
    static const char* const cells[2] = {"Tauch", "Rohr"};
    for (int cell = 0; cell < 2; ++cell)
        for (int r = 0; r < 6; ++r)
            s.LfCalibrationPoints[cell * 6 + r] = ini.readFloat(
                kSection,
                QStringLiteral("Kalibrierwert %1 %2")
                    .arg(QLatin1String(resistors[r]), QLatin1String(cells[cell])),
                0.0);

    // Keys "R1".."R8" fill names 0..7; a missing key leaves an empty name.
    for (int i = 0; i < 8; ++i)
        s.record.LfResistorNames[i] = ini.readString(kSection, QStringLiteral("R%1").arg(i + 1));
    return s;
}

// Only strings are read here, and each missing key gives an empty string.
QuenorSettings ReadQuenorIniFile(const QString& path)
{
    IniFile ini;
    ini.load(path);

    QuenorSettings s;
    s.templateFolder = ini.readString(kSection, QStringLiteral("Vorlage Pfad"));
    s.serialFileFolder = ini.readString(kSection, QStringLiteral("SN datei Pfad"));
    s.templateQuenor = ini.readString(kSection, QStringLiteral("Vorlage Quenor"));
    s.templateQuenor20T = ini.readString(kSection, QStringLiteral("Vorlage Quenor20T"));
    s.templateQuenorPlusO = ini.readString(kSection, QStringLiteral("Vorlage QuenorPlus_O"));
    s.templateQuenorPlusT = ini.readString(kSection, QStringLiteral("Vorlage QuenorPlus_T"));
    return s;
}

VellixSettings ReadVellixIni(const QString& folder)
{
    return ReadVellixIniFile(ResolvePath(folder, QStringLiteral("vellix.ini")));
}

QuenorSettings ReadQuenorIni(const QString& folder)
{
    return ReadQuenorIniFile(ResolvePath(folder, QStringLiteral("quenor.ini")));
}
