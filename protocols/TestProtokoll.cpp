#include "protocols/TestProtokoll.h"

#include "protocols/SettingsValues.h"

#include <QPushButton>
#include <QVBoxLayout>

TTestProtokoll::TTestProtokoll(QWidget *parent) : QDialog(parent)
{
    setObjectName("TestProtokoll");
    setWindowTitle("Test protocol");
    auto *layout = new QVBoxLayout(this);
    Button5 = new QPushButton("Pdf erzeugen", this);
    Button5->setObjectName("Button5");
    Button5->setEnabled(false);
    Button7 = new QPushButton("Pdf erzeugen", this);
    Button7->setObjectName("Button7");
    Button7->setEnabled(false);
    layout->addWidget(Button5);
    layout->addWidget(Button7);

    // The settings files are read once the window exists; the main window
    // (MaxToleranz, head-test grids) was created before it.
    LoadVellixIni(this);
    LoadQuenorIni();
}

void TTestProtokoll::DisableCertificateButtons()
{
    Button5->setEnabled(false);
    Button7->setEnabled(false);
}
