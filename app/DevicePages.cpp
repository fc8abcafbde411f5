#include "app/DevicePages.h"

#include "app/Main.h"

void CreateDevicePages(TMainForm *main)
{
    Q_UNUSED(main);
}
