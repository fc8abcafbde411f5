// modbus-sim: one simulated device on a pseudo-terminal, for trying the
// program without hardware. Prints the port path, answers until a signal.
#include "sim/simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// The profile list comes from sim::profileNames, so it always matches the profile table.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: modbus-sim [--profile NAME] [--id N] [--type CODE] [--firmware N]\n"
                 "                  [--serial N] [--log]\n"
                 "Prints the port path on the first line, answers until SIGINT or SIGTERM.\n"
                 "--log prints every request on stderr. Profiles:");
    for (const std::string &n : sim::profileNames())
        std::fprintf(to, " %s", n.c_str());
    std::fprintf(to, "\n");
}

// Accepts only a whole string that parses to a long within [lo, hi]. Base 0 makes "0x10" read as
// 16 and "010" as 8. errno catches overflow, end == text an empty string, and *end trailing
// characters.
bool number(const char *text, long lo, long hi, long &out)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 0);
    if (errno || end == text || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// One log line per request: the raw frame as hex bytes, then the decoded fields. Function 6 and
// the 8-byte form of 0x60 carry a value in their second field; other functions carry a count.
std::string describe(const sim::Request &r)
{
    std::string s;
    char b[64];
    for (uint8_t byte : r.raw) {
        std::snprintf(b, sizeof b, "%02X ", byte);
        s += b;
    }
    std::snprintf(b, sizeof b, "| slave %u fn %u reg %u %s %u", r.slave, r.function, r.address,
                  r.function == 6 || (r.function == 0x60 && r.raw.size() == 8) ? "value" : "n",
                  r.countOrValue);
    s += b;
    s += r.answered ? " answered" : " no answer";
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    std::string profileName = "generic";
    long id = -1, type = -1, firmware = -1, serial = -1;
    bool log = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's number. A missing or out-of-range value exits
        // the process with status 2 instead of returning.
        auto value = [&](long lo, long hi, long &out) {
            if (i + 1 >= argc || !number(argv[++i], lo, hi, out)) {
                std::fprintf(stderr, "modbus-sim: %s needs a number from %ld to %ld\n", a.c_str(), lo, hi);
                std::exit(2);
            }
        };
        // Without a following argument, --profile falls through to the unknown-option branch.
        if (a == "--profile" && i + 1 < argc)
            profileName = argv[++i];
        else if (a == "--id")
            value(1, 247, id);
        else if (a == "--type")
            value(0, 65535, type);
        else if (a == "--firmware")
            value(0, 65535, firmware);
        else if (a == "--serial")
            value(0, 65535, serial);
        else if (a == "--log")
            log = true;
        else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "modbus-sim: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }

    // An unknown name throws, and its message lists the known profiles.
    sim::Profile profile;
    try {
        profile = sim::profileByName(profileName);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "modbus-sim: %s\n", e.what());
        return 2;
    }
    // -1 means the option was not given, so the profile's own value stays.
    if (id >= 0)
        profile.slaveId = uint8_t(id);
    if (type >= 0)
        profile.deviceType = uint16_t(type);
    if (firmware >= 0)
        profile.firmware = uint16_t(firmware);
    if (serial >= 0)
        profile.serial = uint16_t(serial);

    // Block the signals before the simulator's thread exists, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a closed peer returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    sim::Simulator device(profile);
    // The hook runs on the simulator's reader thread and prints each request after it has been
    // handled.
    if (log)
        device.setRequestHook([](const sim::Request &r) {
            std::fprintf(stderr, "%s\n", describe(r).c_str());
            std::fflush(stderr);
        });
    if (!device.start()) {
        std::fprintf(stderr, "modbus-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // The path on the first line of stdout is what a caller reads to find the port. The flush
    // makes it visible at once through a pipe.
    std::printf("%s\n", device.slavePath().c_str());
    std::fflush(stdout);

    int sig = 0;
    // Blocks until SIGINT or SIGTERM; stop() then joins the simulator thread before exit.
    sigwait(&stopSignals, &sig);
    device.stop();
    return 0;
}
