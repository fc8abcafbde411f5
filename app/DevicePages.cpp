#include "app/DevicePages.h"

#include "app/Main.h"
#include "app/PageFamilies.h"
#include "devices/conductivity/Main_lf.h"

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
}
