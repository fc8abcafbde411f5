#pragma once

// Waits `ms` milliseconds while window messages keep being processed, as the
// handlers that pause between steps expect (serial answers arrive meanwhile).
void BusyWait(int ms);

// Factor on every BusyWait: 1 in the program, so its pauses are the real ones.
// Only tests set another, to shorten pauses they do not measure.
void SetBusyWaitScale(double factor);
