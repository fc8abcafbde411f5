// Device simulator: answers as one Modbus RTU slave on a pseudo-terminal.
// A test-support library, also used by the modbus-sim program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class Simulator;
struct Request;
// Called on the simulator's thread after a write was stored and logged, before
// its answer goes out; a device profile reacts to its own registers here
// (slave-ID change, baud switch, ...).
using WriteHook = std::function<void(Simulator &, const Request &)>;

// Identification block (holding registers 0..6) and the starting register banks.
struct Profile {
    std::string name = "generic";
    uint16_t deviceType = 101;
    uint16_t firmware = 310;     // version x 100
    uint16_t serial = 123;
    uint8_t slaveId = 1;
    uint8_t baudCode = 0;        // 0 9600, 1 19200, 2 57600
    uint8_t day = 5, month = 3;
    uint16_t year = 2021;
    std::map<int, uint16_t> holding;   // extra holding registers
    std::map<int, uint16_t> input;     // input registers
    WriteHook writeHook;               // the device's own reaction to writes, if any
};

// Profiles by name ("generic", later one per device type).
Profile profileByName(const std::string &name);
std::vector<std::string> profileNames();

// One request as the simulator received it (CRC already checked).
struct Request {
    uint8_t slave = 0;
    uint8_t function = 0;
    uint16_t address = 0;
    uint16_t countOrValue = 0;          // count for 3/4/16, value for 6 and the single 0x60
    std::vector<uint16_t> values;       // registers written by 16 or the block 0x60
    std::vector<uint8_t> raw;           // the whole frame, CRC included
    bool answered = false;              // answered (known when logged; false if sending failed)
    int lineBaud = 0;                   // the speed the line was set to when the frame came (0 unknown)
    std::chrono::steady_clock::time_point received;   // when the simulator had the whole frame
};

// Floats as the devices keep them: a float written least significant byte first
// lands as register r = b1:b0, r+1 = b3:b2 and is read back as r+1 * 65536 + r.
float registersToFloat(uint16_t lo, uint16_t hi);
void floatToRegisters(float f, uint16_t &lo, uint16_t &hi);
// A float into registers reg, reg+1 of a profile's bank.
void putFloat(std::map<int, uint16_t> &bank, int reg, float value);

class Simulator {
public:
    explicit Simulator(Profile profile = Profile());
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pseudo-terminal and starts answering on a thread of its own.
    bool start();
    void stop();
    std::string slavePath() const;   // what the program opens as its serial port

    uint8_t slaveId() const;
    void setSlaveId(uint8_t id);

    uint16_t holding(int reg) const;
    void setHolding(int reg, uint16_t value);
    float holdingFloat(int reg) const;          // registers reg, reg+1
    void setHoldingFloat(int reg, float value);
    uint16_t input(int reg) const;
    void setInput(int reg, uint16_t value);
    float inputFloat(int reg) const;
    void setInputFloat(int reg, float value);

    // Every request received (also those addressed to other slaves), oldest first.
    // A request is logged before any of its effects shows (stored registers, the
    // write hook's reaction, the answer), so whoever sees an effect finds it here.
    std::vector<Request> requests() const;
    void clearRequests();
    // Waits (without an event loop) until at least n requests are logged.
    bool waitForRequests(size_t n, int timeoutMs) const;

    // Fault injection for the n-th request from now on (1 = the next one).
    void dropAnswer(int nth);
    void corruptCrc(int nth);
    void splitAnswer(int nth, int firstBytes, int pauseMs);
    void exceptionAnswer(int nth, uint8_t exceptionCode);
    // The next function-3 read starting at `reg` goes unanswered (once per call).
    void dropAnswerToRead(uint16_t reg);

    // A device that hangs: requests are still logged but none is answered.
    void setSilent(bool silent);
    // A device slow to take its input: bytes wait this long on the line before
    // it reads them (0 = at once).
    void setReadDelay(int ms);
    // A device slow to answer: while held, the answer to the request just
    // logged waits in the device (and the line behind it stays unread) until
    // the hold ends.
    void holdAnswers(bool hold);

    // Replaces the profile's write hook.
    using WriteHook = sim::WriteHook;
    void setWriteHook(WriteHook hook);

    // Called on the simulator's thread after each request was logged (the
    // modbus-sim program prints them).
    using RequestHook = std::function<void(const Request &)>;
    void setRequestHook(RequestHook hook);

    // Baud the simulated device speaks. The pty carries any speed; see enforceLineSpeed.
    int baud() const;
    void setBaud(int baud);
    // As a device on a real line: a frame sent at another speed than the
    // device's is not understood (logged with its speed, nothing stored, no answer).
    void enforceLineSpeed(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sim
