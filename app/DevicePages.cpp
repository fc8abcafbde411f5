/*
 * Builds the device families and the conductivity pages, then the database. The database gets a
 * host of callbacks that read the main window's state when asked, not copies taken at creation.
 */
#include "app/DevicePages.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "database/Datenbank.h"
#include "devices/conductivity/Main_lf.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTreeWidget>

void TMainForm::CreateDeviceFamilies()
{
    InstallPageFamilies(this);
    CreateMeasurementLog(this);
    CreateSettingsFileMenu(this);
}

void CreateDevicePages(TMainForm *main)
{
    main->CreateDeviceFamilies();
    main->LfPages = new TLfPages(main);

    // After the device pages, so that their database buttons are found.
    DatabaseHost host;
    host.window = main;
    host.pages = main->PageControl1;
    // Each lambda captures main and reads DeviceType, FirmwareVersion or the edits at call time,
    // so the main window must outlive the database.
    host.deviceType = [main] { return main->DeviceType; };
    host.firmwareVersion = [main] { return main->FirmwareVersion; };
    host.userName = &main->UserName;
    host.showDeviceInfo = [main] {
        main->TreeView1->setCurrentItem(main->DeviceNode);
        main->ShowPage(main->TabSheet2);
    };
    host.productionDate = [main] { return main->CCalendar1->selectedDate(); };
    host.firmwareText = [main] { return main->Edit2->text(); };
    host.slaveIdText = [main] { return main->Edit4->text(); };
    main->Database = new TDatenbank(host);
}
