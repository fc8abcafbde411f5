// Values of the two settings files "vellix.ini" and "quenor.ini" as the
// program uses them for the whole run, and the start-up reading that puts
// them where they belong.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QLineEdit;

// Conductivity settings (vellix.ini).
// Head-test count limits: range 1 then range 2, per range resistor rows 1..4
// as (minimum, maximum) pairs.
extern std::array<uint16_t, 16> LfCountLimits;
// Check-point set points R3 Tauch, R7 Tauch, R3 Rohr, R7 Rohr (set k = entry k).
extern std::array<float, 4> LfSetpoints;
// Nominal values of the three fit resistors of coefficient set k at 3k..3k+2.
extern std::array<double, 12> LfCalibrationPoints;
// Display names of the reference resistors R1..R8.
extern std::array<QString, 8> LfResistorNames;
// Largest deviation of a check point in percent before the deviation window shows.
extern float MaxToleranz;

// Template folders and names, joined as the documents state.
extern QString LfTemplateFolder;       // "Vorlage Pfad" of vellix.ini
extern QString LfTestFileFolder;       // "Testdatei Pfad"
extern QString LfTemplateMarbeck;      // "Vorlage Marbeck"
extern QString LfTemplateKestrom;      // "Vorlage Kestrom"
extern QString QjTemplateFolder;       // "Vorlage Pfad" of quenor.ini
extern QString QjSerialFileFolder;     // "SN datei Pfad" (kept, nothing uses it)
extern QString QjTemplateQuenor;       // "Vorlage Quenor" (type 102)
extern QString QjTemplateQuenor20T;    // "Vorlage Quenor20T" (type 116, configuration 0)
extern QString QjTemplateQuenorPlusO;  // "Vorlage QuenorPlus_O" (type 115)
extern QString QjTemplateQuenorPlusT;  // "Vorlage QuenorPlus_T" (type 116, configuration not 0)

// Folder of the two files; empty means the program's folder. Tests point it
// at a folder of their own.
extern QString SettingsFilesFolder;

// Reads vellix.ini and replaces every conductivity value, MaxToleranz
// included; writes the firmware text into the test-protocol
// window's firmware fields of the own and the OEM certificate and has the
// count limits shown where the conductivity device shows them.
void LoadVellixIni(QLineEdit *ownFirmware, QLineEdit *oemFirmware);
// Reads quenor.ini and replaces its template texts.
void LoadQuenorIni();
// What shows LfCountLimits after a reading: set where the program is put
// together, empty while nothing shows them.
void SetLfCountLimitsView(std::function<void()> show);
