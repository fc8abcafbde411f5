// SIGTERM, SIGINT and SIGHUP end the program as its close box does.
#pragma once

// Call on the UI thread right after the application object is made, before
// the windows and the office converter: nothing that must not outlive the
// program is started before the signals take the close path.
void InstallProgramEnding();

// What a signal does: the office converter goes at once, every dialog that is
// open or opens while the program closes is dismissed as its Escape does, and
// the main window is closed as its close box closes it, a run ended first as
// its Cancel ends it; then the program quits.
void EndProgramAsTheCloseBoxDoes();
