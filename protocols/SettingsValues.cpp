/*
 * Holds the program-wide settings read from the settings files and fills them from those files.
 * LoadVellixIni reads from SettingsFilesFolder and copies folders, templates, count limits,
 * tolerance, setpoints, calibration points and resistor names into the globals and the firmware
 * text into two fields. It calls the optional view callback as soon as the count limits have
 * changed. LoadQuenorIni does the same for the folders and templates of the other file.
 * SettingsFilesFolder has to be set before either runs.
 */
#include "protocols/SettingsValues.h"

#include "protocols/core/settings_files.h"

#include <QLineEdit>

std::array<uint16_t, 16> LfCountLimits{};
std::array<float, 4> LfSetpoints{};
std::array<double, 12> LfCalibrationPoints{};
std::array<QString, 8> LfResistorNames;
// Applies until LoadVellixIni replaces it.
float MaxToleranz = 3.0f;

QString LfTemplateFolder;
QString LfTestFileFolder;
QString LfTemplateMarbeck;
QString LfTemplateKestrom;
QString QjTemplateFolder;
QString QjSerialFileFolder;
QString QjTemplateQuenor;
QString QjTemplateQuenor20T;
QString QjTemplateQuenorPlusO;
QString QjTemplateQuenorPlusT;

QString SettingsFilesFolder;

namespace {
// Empty until SetLfCountLimitsView sets it; the load then skips the refresh.
std::function<void()> CountLimitsView;
} // namespace

void SetLfCountLimitsView(std::function<void()> show)
{
    CountLimitsView = std::move(show);
}

void LoadVellixIni(QLineEdit *ownFirmware, QLineEdit *oemFirmware)
{
    const VellixSettings s = ReadVellixIni(SettingsFilesFolder);
    LfTemplateFolder = s.templateFolder;
    LfTestFileFolder = s.testFileFolder;
    LfTemplateMarbeck = s.templateMarbeck;
    LfTemplateKestrom = s.templateKestrom;

    ownFirmware->setText(s.firmware);
    // The second field copies the first, so both show the same firmware.
    oemFirmware->setText(ownFirmware->text());

    LfCountLimits = s.record.LfCountLimits;
    if (CountLimitsView)
        CountLimitsView();
    MaxToleranz = s.MaxToleranz;
    LfSetpoints = s.record.LfSetpoints;
    LfCalibrationPoints = s.LfCalibrationPoints;
    LfResistorNames = s.record.LfResistorNames;
}

void LoadQuenorIni()
{
    const QuenorSettings s = ReadQuenorIni(SettingsFilesFolder);
    QjTemplateFolder = s.templateFolder;
    QjSerialFileFolder = s.serialFileFolder;
    QjTemplateQuenor = s.templateQuenor;
    QjTemplateQuenor20T = s.templateQuenor20T;
    QjTemplateQuenorPlusO = s.templateQuenorPlusO;
    QjTemplateQuenorPlusT = s.templateQuenorPlusT;
}
