// The signals that end the program from outside (SIGTERM at logout, shutdown
// or `kill`, SIGINT from a terminal, SIGHUP when the terminal goes) end it by
// its own close path: the handler only writes a byte to a pipe, which the UI
// thread's event loop reads.
#pragma once

#include <functional>

namespace EndSignals {

// Call once on the UI thread, with the application object made and before
// anything is started that must not outlive the program. `close` runs on the
// UI thread for the first signal; later ones change nothing, the closing goes
// on. `forced` runs on a thread of its own when the process still lives
// `boundMs` after the first signal (its UI thread did not get back to its
// event loop): it may use no UI object; the process then ends with 128 + the
// signal's number.
void Install(std::function<void(int signal)> close, std::function<void()> forced, int boundMs);

// The first signal that asked the program to end, 0 while none did.
int Received();

} // namespace EndSignals
