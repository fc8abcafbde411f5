#include "app/Application.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "program/Ending.h"
#include "protocols/DocumentOutput.h"

int main(int argc, char *argv[])
{
    ModbusToolApplication app(argc, argv);
    InstallProgramEnding();
    const int code = RunEntryRoutine([&app] {
        CreateApplicationForms();
        MainForm->show();
        StartPdfConverter();
        app.exec();
    });
    DestroyApplicationForms();
    return code;
}
