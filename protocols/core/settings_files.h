// The two settings files in the program folder: "vellix.ini" (conductivity
// sensor) and "quenor.ini" (turbidity and oil sensors), each with the single
// section "VAR". The program only reads them. Every reading yields complete
// values: whatever is missing takes its default, nothing is reported.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Conductivity settings record: head-test count limits, check-point set
// points and the display names of the reference resistors R1..R8.
struct vellix3 {
    // Range 1 then range 2; per range resistor rows 1..4 as (min, max) pairs,
    // in the order of the keys "MB r Counts<row>min" / "MB r Counts<row>max".
    std::array<uint16_t, 16> LfCountLimits{};
    // Check points R3 Tauch, R7 Tauch, R3 Rohr, R7 Rohr; entry k belongs to
    // coefficient set k (µS for sets 0 and 2, mS for 1 and 3).
    std::array<float, 4> LfSetpoints{};
    std::array<QString, 8> LfResistorNames;  // R1..R8

    // range 0 or 1, row 0..3 (the head-test grid row)
    static constexpr int CountLimitIndex(int range, int row, bool upper)
    {
        return range * 8 + row * 2 + (upper ? 1 : 0);
    }
    uint16_t lowerCountLimit(int range, int row) const
    {
        return LfCountLimits[CountLimitIndex(range, row, false)];
    }
    uint16_t upperCountLimit(int range, int row) const
    {
        return LfCountLimits[CountLimitIndex(range, row, true)];
    }
};

struct VellixSettings {
    QString templateFolder;   // "Vorlage Pfad": joined to template names as it stands
    QString testFileFolder;   // "Testdatei Pfad": first folder of the test-value file dialogs
    QString templateMarbeck;  // "Vorlage Marbeck": OEM certificate template
    QString templateKestrom;  // "Vorlage Kestrom": own certificate and data-sheet template
    QString firmware;         // "Firmware": firmware text printed on the certificates
    vellix3 record;
    float MaxToleranz = 3.0f;  // largest allowed deviation, percent of full scale
    // Nominal values of the three fit resistors per coefficient set k, entries
    // 3k..3k+2 (sets by RangeMountingType: Tauch range 1, Tauch range 2,
    // Rohr range 1, Rohr range 2).
    std::array<double, 12> LfCalibrationPoints{};
};

struct QuenorSettings {
    QString templateFolder;        // "Vorlage Pfad" (independent of vellix.ini's)
    QString serialFileFolder;      // "SN datei Pfad": kept, nothing uses it
    QString templateQuenor;        // "Vorlage Quenor": oil-in-water protocol (type 102)
    QString templateQuenor20T;     // "Vorlage Quenor20T": type 116, configuration word 0
    QString templateQuenorPlusO;   // "Vorlage QuenorPlus_O": type 115
    QString templateQuenorPlusT;   // "Vorlage QuenorPlus_T": type 116, configuration word not 0
};

// Reads "vellix.ini" / "quenor.ini" from the given folder; an empty folder
// means the folder of the running program. The file name is matched without
// regard to letter case, as files copied over from Windows may be "VELLIX.INI".
VellixSettings ReadVellixIni(const QString& folder = QString());
QuenorSettings ReadQuenorIni(const QString& folder = QString());

// Same, from a file path.
VellixSettings ReadVellixIniFile(const QString& path);
QuenorSettings ReadQuenorIniFile(const QString& path);
