#include "protocols/SettingsValues.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "protocols/core/settings_files.h"

#include <QLineEdit>
#include <QTableWidget>

std::array<uint16_t, 16> LfCountLimits{};
std::array<float, 4> LfSetpoints{};
std::array<double, 12> LfCalibrationPoints{};
std::array<QString, 8> LfResistorNames;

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

void LoadVellixIni(QWidget *protocolWindow)
{
    const VellixSettings s = ReadVellixIni(SettingsFilesFolder);
    LfTemplateFolder = s.templateFolder;
    LfTestFileFolder = s.testFileFolder;
    LfTemplateMarbeck = s.templateMarbeck;
    LfTemplateKestrom = s.templateKestrom;

    if (protocolWindow) {
        auto *own = protocolWindow->findChild<QLineEdit *>("Edit23");
        auto *oem = protocolWindow->findChild<QLineEdit *>("Edit2");
        if (own)
            own->setText(s.firmware);
        if (oem)
            oem->setText(own ? own->text() : s.firmware);
    }

    LfCountLimits = s.record.LfCountLimits;
    ShowLfCountLimits();
    if (MainForm)
        MainForm->MaxToleranz = s.MaxToleranz;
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

void ShowLfCountLimits()
{
    if (!MainForm)
        return;
    const char *const grids[2] = {"StringGrid5", "StringGrid6"};
    for (int range = 0; range < 2; ++range) {
        auto *grid = MainForm->findChild<QTableWidget *>(grids[range]);
        if (!grid)
            continue;
        for (int row = 0; row < 4 && row < grid->rowCount(); ++row)
            for (int column : {2, 3}) {
                if (column >= grid->columnCount())
                    continue;
                const uint16_t limit = LfCountLimits[size_t(vellix3::CountLimitIndex(range, row, column == 3))];
                if (QTableWidgetItem *item = grid->item(row, column))
                    item->setText(QString::number(limit));
                else
                    grid->setItem(row, column, new QTableWidgetItem(QString::number(limit)));
            }
    }
}
