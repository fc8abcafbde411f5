// The signals that end the program from outside (SIGTERM at logout, shutdown
// or `kill`, SIGINT from a terminal, SIGHUP when the terminal goes) end it by
// its own close path: the handler only writes a byte to a pipe, which the UI
// thread's event loop reads.
#pragma once

#include <functional>

namespace EndSignals {

// Call first in main(), before any thread or anything that must not outlive
// the program is made: from here on the signals are caught, also when whoever
// started the program left them blocked. A signal that comes before Deliver()
// waits for it. `forced` runs on a thread of its own when the process still
// lives `boundMs` after the first signal (its UI thread did not get back to
// its event loop): it may use no UI object; the process then ends with 128 +
// the signal's number. Later calls change nothing.
void Catch(std::function<void()> forced, int boundMs);

// Call once on the UI thread, with the application object made: `close` runs
// there for the first signal, also one that came before; later ones change
// nothing, the closing goes on.
void Deliver(std::function<void(int signal)> close);

// Both at once.
void Install(std::function<void(int signal)> close, std::function<void()> forced, int boundMs);

// The first signal that asked the program to end, 0 while none did.
int Received();

} // namespace EndSignals
