#include "app/Application.h"
#include "app/Forms.h"
#include "app/Main.h"
#include "platform/core/run_folder.h"
#include "program/Ending.h"
#include "protocols/DocumentOutput.h"
#include "protocols/core/pdf_converter.h"

int main(int argc, char *argv[])
{
    // Before anything is made, and before Qt starts a thread of its own.
    CatchEndSignals();
    ModbusToolApplication app(argc, argv);
    InstallProgramEnding();
    // What killed programs left: their folders, an office still using one.
    RemoveRunFoldersOfEndedPrograms(OfficeProgramFolder());
    RunFolder();
    const int code = RunEntryRoutine([&app] {
        CreateApplicationForms();
        MainForm->show();
        StartPdfConverter();
        app.exec();
    });
    DestroyApplicationForms();
    return code;
}
