/*
 * Defines the global window pointers declared in Forms.h; each starts null.
 */
#include "app/Forms.h"


TMainForm *MainForm = nullptr;
TForm1 *Form1 = nullptr;
TForm2 *Form2 = nullptr;
TForm3 *Form3 = nullptr;
TTestProtokoll *TestProtokoll = nullptr;
THilfe *Hilfe = nullptr;
TManEingabe *ManEingabe = nullptr;
TAbweichungen *Abweichungen = nullptr;
