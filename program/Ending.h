// SIGTERM, SIGINT and SIGHUP end the program as its close box does.
#pragma once

// Call first in main(), before the application object: from here on the
// signals are caught, and nothing that must not outlive the program is made
// before. A closing that hangs is ended by force, the office and the run
// folder first.
void CatchEndSignals();

// Call on the UI thread right after the application object is made: the
// signals, also those that came before, take the close path.
void InstallProgramEnding();

// What a signal does: the office converter goes at once, every dialog that is
// open or opens while the program closes is dismissed as its Escape does, and
// the main window is closed as its close box closes it, a run ended first as
// its Cancel ends it; then the program quits.
void EndProgramAsTheCloseBoxDoes();
