// The program's windows, created at start in a fixed order and kept to the end.
#pragma once

class TMainForm;
class TForm1;
class TForm2;
class TForm3;
class TTestProtokoll;
class THilfe;
class TManEingabe;
class TAbweichungen;

extern TMainForm *MainForm;
extern TForm1 *Form1;
extern TForm2 *Form2;
extern TForm3 *Form3;
extern TTestProtokoll *TestProtokoll;
extern THilfe *Hilfe;
extern TManEingabe *ManEingabe;
extern TAbweichungen *Abweichungen;

void CreateApplicationForms();
void DestroyApplicationForms();
