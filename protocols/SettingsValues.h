// Values of the two settings files "vellix.ini" and "quenor.ini" as the
// program uses them for the whole run, and the start-up reading that puts
// them where they belong.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

class QWidget;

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

// Reads vellix.ini and replaces every conductivity value, MaxToleranz of the
// main window included; writes the firmware text into the test-protocol
// window's Edit23 and Edit2 and the count limits into the head-test grids
// where they exist.
void LoadVellixIni(QWidget *protocolWindow);
// Reads quenor.ini and replaces its template texts.
void LoadQuenorIni();
// Shows LfCountLimits in StringGrid5 (range 1) and StringGrid6 (range 2) of
// the main window: rows 0..3, column 2 minimum, column 3 maximum. Grids that
// do not exist are skipped; the page that creates them calls this again.
void ShowLfCountLimits();
