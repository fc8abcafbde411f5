#pragma once

// Waits `ms` milliseconds while window messages keep being processed, as the
// handlers that pause between steps expect (serial answers arrive meanwhile).
void BusyWait(int ms);
