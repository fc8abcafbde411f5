#include "app/DevicePages.h"

#include "app/Main.h"
#include "devices/conductivity/Fitting.h"

#include <QTimer>

void CreateFittingPage(TMainForm *main)
{
    main->FittingPage = new TFittingPage(main);
    QObject::connect(main->TabTimer, &QTimer::timeout, main, &TMainForm::TabTimerTimer);
    QObject::connect(main->KoeffTimer, &QTimer::timeout, main, &TMainForm::KoeffTimerTimer);
    // The live decoders and the conductivity range write reach the page through these.
    main->CaptureFittingValueHook = [main](float value) { main->CaptureFittingValue(value); };
    main->ClearFittingChartsHook = [main] { main->ResetFittingPage(); };
}
