#include "protocols/core/settings_files.h"

#include "platform/core/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdint>
#include <optional>

namespace {

const QString kSection = QStringLiteral("VAR");

// Whole-text integer as the original's conversion took it: blanks around,
// optional sign, decimal digits, within 32 bits signed. Anything else is no
// number at all (no leading-number reading as in IniFile::readInteger).
std::optional<int32_t> ParseInteger(QStringView text)
{
    text = text.trimmed();
    const QStringView digits =
        (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) ? text.sliced(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar ch : digits)
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

QString ResolvePath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder);
    const QString exact = dir.filePath(fileName);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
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

    for (int range = 0; range < 2; ++range) {
        for (int row = 0; row < 4; ++row) {
            for (bool upper : {false, true}) {
                const QString key = QStringLiteral("MB %1 Counts%2%3")
                                        .arg(range + 1)
                                        .arg(row + 1)
                                        .arg(upper ? QStringLiteral("max") : QStringLiteral("min"));
                const int32_t value = ParseInteger(ini.readString(kSection, key)).value_or(0);
                // Only the low 16 bits are kept: 70000 becomes 4464, -1 becomes 65535.
                s.record.LfCountLimits[vellix3::CountLimitIndex(range, row, upper)] =
                    static_cast<uint16_t>(value);
            }
        }
    }

    s.MaxToleranz = static_cast<float>(ini.readFloat(kSection, QStringLiteral("MaxToleranz"), 3.0));

    static const char* const setpointKeys[4] = {
        "Sollwert R3 Tauch", "Sollwert R7 Tauch", "Sollwert R3 Rohr", "Sollwert R7 Rohr"};
    for (int i = 0; i < 4; ++i)
        s.record.LfSetpoints[i] =
            static_cast<float>(ini.readFloat(kSection, QString::fromLatin1(setpointKeys[i]), 0.0));

    static const char* const resistors[6] = {"R4", "R2", "R1", "R8", "R6", "R5"};
    static const char* const cells[2] = {"Tauch", "Rohr"};
    for (int cell = 0; cell < 2; ++cell)
        for (int r = 0; r < 6; ++r)
            s.LfCalibrationPoints[cell * 6 + r] = ini.readFloat(
                kSection,
                QStringLiteral("Kalibrierwert %1 %2")
                    .arg(QLatin1String(resistors[r]), QLatin1String(cells[cell])),
                0.0);

    for (int i = 0; i < 8; ++i)
        s.record.LfResistorNames[i] = ini.readString(kSection, QStringLiteral("R%1").arg(i + 1));
    return s;
}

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
