// Shared set-up of the window tests: the real forms on the offscreen platform,
// dialogs answered by a script, and a simulated device on a pseudo-terminal.
#pragma once

#include "app/Forms.h"
#include "app/Main.h"
#include "platform/dialogs.h"
#include "sim/simulator.h"

#include <QApplication>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <memory>

QApplication &TestApp();

// Upper bound of the waits below. They end as soon as what they wait for has
// happened, so the bound only costs time when a test fails.
constexpr int kWaitMs = 10000;

// Slack of a pause measured between two requests' receive times in the
// simulator: on a loaded machine it may take the first one late, which
// shortens the pause it sees (121 ms seen beside parallel builds). Pauses get
// no upper bound: load only lengthens them.
constexpr int kLateMs = 200;

// Factor on the program's busy waits in the window tests (see platform/wait.h).
constexpr double kTestBusyWaitScale = 0.1;

// Runs the event loop until `pred` holds or the time is up. A shorter bound
// than kWaitMs is raised to it: a busy machine stretches what a test waits for.
bool WaitUntil(const std::function<bool()> &pred, int timeoutMs = kWaitMs);
// Runs the event loop for `ms`: only to show that something does not happen.
void Pump(int ms);

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a simulator with the profile and connects the main window's port to
    // it, in place of the one before if there was one.
    void ConnectSimulator(sim::Profile profile = sim::Profile());

    // Reads the identification block of the device at CurrentSlaveId, as "Start" does after a hit.
    void Identify();

    // A device of the named profile with this firmware (holding registers
    // overridden) on clean production records, identified by the program.
    void ConnectIdentified(const std::string &profile, int firmware, const std::map<int, uint16_t> &holding);
    // Runs `connect` unless this firmware is connected already; another firmware
    // starts with a fresh window, so table cases share one device where they can.
    void ConnectOnce(int firmware, const std::function<void()> &connect);
    // The writes (functions 6, 16 and 0x60) the device received, oldest first.
    std::vector<sim::Request> DeviceWrites() const;

    // Runs the event loop until the simulator has logged at least n requests.
    bool WaitForRequests(size_t n, int timeoutMs = kWaitMs);

    // What the program has sent so far: a read to an address nobody has goes
    // out behind it on the line and, once the simulator has it, everything
    // before it is in the log. Shows that nothing was sent without waiting a
    // fixed time. It leaves the program's pending request and buffers alone; the
    // marker stays in the log.
    std::vector<sim::Request> SentSoFar();

    // After reading stopped: waits until `dispatched()` counts every answer the
    // device gave to the requests `isRequest` picks, so an answer still on its
    // way has arrived before the test looks at what it changes.
    bool WaitForAnswersTo(const std::function<bool(const sim::Request &)> &isRequest,
                          const std::function<int()> &dispatched);

    TMainForm *Main() const { return MainForm; }
    std::shared_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<sim::Simulator> device;
    int connectedFirmware = 0;
};
