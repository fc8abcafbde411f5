// "Load" and "Save" of the "Configuration" menu: the connected device's page
// settings to and from a text file. Each device's page writes and reads its
// own lines; this part owns the dialogs, the name and the file.
#include "app/Main.h"

#include "app/PageFamilies.h"
#include "platform/dialogs.h"
#include "platform/localisation.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

void CreateSettingsFileMenu(TMainForm *main)
{
    main->Load1 = main->Configuration1->addAction("Load");
    main->Load1->setObjectName("Load1");
    Localisation::instance().addCaption(main->Load1, "TMainForm.Load1", "text", "Load", "Laden");
    main->Save1 = main->Configuration1->addAction("Save");
    main->Save1->setObjectName("Save1");
    Localisation::instance().addCaption(main->Save1, "TMainForm.Save1", "text", "Save", "Speichern");
    QObject::connect(main->Load1, &QAction::triggered, main, [main] { main->Load1Click(); });
    QObject::connect(main->Save1, &QAction::triggered, main, [main] { main->Save1Click(); });
}

void ShowSettingsFileMenu(TMainForm *main, const DeviceTypeRow &row)
{
    main->Load1->setVisible(row.settingsFile);
    main->Save1->setVisible(row.settingsFile);
}

void TMainForm::Save1Click()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    // A type without a settings file gets no file, not an empty one.
    if (row && !row->settingsFile)
        return;
    const QString proposed = row && !row->settingsPrefix.isEmpty() ? row->settingsPrefix + Edit3->text() : QString();
    QString name = Dialogs::saveFile(QString(), StartDirectory, QString(), proposed, this);
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += ".cfg";
    // Nothing to write: no file is created and none is touched.
    if (row && row->settingsNotImplemented) {
        Dialogs::message("not yet implemented");
        return;
    }
    QFile file(name);
    // Saving twice under one name appends a second block.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Dialogs::message(T("IDS_105") + "\n" + name, QString(), this);
        return;
    }
    if (row && row->device)
        row->device->SaveSettings(DeviceType, file);
    file.close();
}

void TMainForm::Load1Click()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (row && !row->settingsFile)
        return;
    const QString name = Dialogs::openFile(QString(), StartDirectory, QString(), this);
    if (name.isEmpty())
        return;
    if (row && row->settingsNotImplemented) {
        Dialogs::message("not yet implemented");
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::message(T("IDS_105") + "\n" + name, QString(), this);
        return;
    }
    if (row && row->device)
        row->device->LoadSettings(DeviceType, file);
    file.close();
}
