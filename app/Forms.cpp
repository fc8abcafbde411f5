#include "app/Forms.h"

#include "app/Main.h"
#include "app/Monitor.h"
#include "devices/conductivity/Nasstest.h"
#include "protocols/Abweichung.h"
#include "protocols/Hilfe.h"
#include "protocols/ManEingabe.h"
#include "protocols/TestProtokoll.h"

TMainForm *MainForm = nullptr;
TForm1 *Form1 = nullptr;
TForm2 *Form2 = nullptr;
TForm3 *Form3 = nullptr;
TTestProtokoll *TestProtokoll = nullptr;
THilfe *Hilfe = nullptr;
TManEingabe *ManEingabe = nullptr;
TAbweichungen *Abweichungen = nullptr;
TNasstest *Nasstest = nullptr;

void CreateApplicationForms()
{
    MainForm = new TMainForm();
    Form1 = new TForm1();
    Form2 = new TForm2();
    Form3 = new TForm3();
    TestProtokoll = new TTestProtokoll();
    Hilfe = new THilfe();
    ManEingabe = new TManEingabe();
    Abweichungen = new TAbweichungen();
    Nasstest = new TNasstest();
    // Closing a secondary window never ends the program; closing the main window does.
    for (QWidget *w : std::initializer_list<QWidget *>{Form1, Form2, Form3, TestProtokoll, Hilfe, ManEingabe,
                                                       Abweichungen, Nasstest})
        w->setAttribute(Qt::WA_QuitOnClose, false);
}

void DestroyApplicationForms()
{
    delete Nasstest;
    delete Abweichungen;
    delete ManEingabe;
    delete Hilfe;
    delete TestProtokoll;
    delete Form3;
    delete Form2;
    delete Form1;
    delete MainForm;
    Nasstest = nullptr;
    Abweichungen = nullptr;
    ManEingabe = nullptr;
    Hilfe = nullptr;
    TestProtokoll = nullptr;
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    MainForm = nullptr;
}
