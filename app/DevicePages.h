// Creation of the device pages owned by each device family, and of the
// fitting workbench, at the end of the main window's constructor.
#pragma once

class TMainForm;

void CreateDevicePages(TMainForm *main);
void CreateFittingPage(TMainForm *main);
