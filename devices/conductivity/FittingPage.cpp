#include "app/DevicePages.h"

#include "app/Main.h"

void CreateFittingPage(TMainForm *main)
{
    Q_UNUSED(main);
}
