// The device simulator, driven the way the program drives a device: a plain
// POSIX master on the pty's slave end, frames built by hand.
#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// Computes the Modbus RTU CRC over the first n bytes: it starts at 0xFFFF, xors each byte into the
// low end, then shifts right eight times and folds in the reflected polynomial 0xA001 whenever a 1
// bit drops out.
uint16_t crc16(const Bytes &b, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Appends the CRC low byte first, then the high byte, as Modbus RTU sends it. The frame is taken
// by value, so the caller's bytes stay unchanged; for kIdentRead the CRC is 0x0804, which gives
// the bytes 0x04 0x08.
Bytes withCrc(Bytes b)
{
    const uint16_t c = crc16(b, b.size());
    b.push_back(c & 0xFF);
    b.push_back(c >> 8);
    return b;
}

// Recomputes the CRC of everything but the last two bytes and compares the whole frame. Frames
// under four bytes (address, function, two CRC bytes) fail at once, which also keeps end() - 2
// from stepping before begin().
bool crcChecks(const Bytes &b)
{
    return b.size() >= 4 && withCrc(Bytes(b.begin(), b.end() - 2)) == b;
}

// Tests compare these "01 03 ..." strings rather than the vectors, so a failing expectation prints
// both frames readably. Each byte leaves a trailing space.
std::string hex(const Bytes &b)
{
    std::string s;
    char t[4];
    for (uint8_t x : b) {
        // The buffer of four holds two hex digits, the space and the terminator.
        std::snprintf(t, sizeof t, "%02X ", x);
        s += t;
    }
    return s;
}

// Register k of a read answer (high byte first).
uint16_t answerRegister(const Bytes &a, int k)
{
    // Byte 0 is the slave, byte 1 the function and byte 2 the byte count, so register k starts at
    // byte 3 + 2k; for example, k = 1 combines bytes 5 and 6.
    return uint16_t(a[3 + 2 * k] << 8 | a[4 + 2 * k]);
}

// The master side: what the program's serial port does on the slave path.
class Master {
public:
    // The pty is opened non-blocking and without becoming the controlling terminal. Raw mode stops
    // the line discipline from echoing, buffering or translating binary frame bytes. If open
    // fails, fd stays negative and ok() reports it.
    explicit Master(const std::string &path)
    {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        if (fd >= 0 && ::tcgetattr(fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
    }
    // Closes only a descriptor that the constructor actually opened.
    ~Master()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool ok() const { return fd >= 0; }
    // The line's speed, as the program's port sets it on its end.
    void setSpeed(speed_t speed)
    {
        termios tio{};
        // ASSERT_* inside a void helper returns from this helper only; the calling test keeps
        // running after the failure is recorded.
        ASSERT_EQ(::tcgetattr(fd, &tio), 0);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    }

    // The whole frame must go out in one write; a short write fails the test instead of leaving
    // half a frame on the line. This is also the path for frames whose CRC is broken on purpose.
    void sendRaw(const Bytes &b) { ASSERT_EQ(::write(fd, b.data(), b.size()), ssize_t(b.size())); }
    // Builds a valid frame by appending the CRC to the caller's bytes.
    void send(const Bytes &frameWithoutCrc) { sendRaw(withCrc(frameWithoutCrc)); }

    // Reads until n bytes are there or timeoutMs has passed (generous: a
    // loaded machine may take its time, a whole answer ends the wait).
    Bytes read(size_t n, int timeoutMs = 10000)
    {
        Bytes out;
        // The deadline is fixed once, so timeoutMs bounds the whole wait and not each poll.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            // The time left is recomputed every round and passed to poll, so repeated partial
            // reads cannot stretch the wait.
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     end - std::chrono::steady_clock::now())
                                     .count());
            if (left <= 0)
                break;
            pollfd pf{fd, POLLIN, 0};
            // On a poll timeout or error, the function returns whatever has arrived; callers judge
            // success by the size.
            if (::poll(&pf, 1, left) <= 0)
                break;
            uint8_t tmp[256];
            // Asks only for the bytes still missing, so bytes of a following answer stay queued
            // for the next read; for example, n = 19 with 5 already read asks for at most 14.
            const ssize_t r = ::read(fd, tmp, std::min(sizeof tmp, n - out.size()));
            // A read of zero or -1 on the non-blocking descriptor just goes back to poll.
            if (r > 0)
                out.insert(out.end(), tmp, tmp + r);
        }
        return out;
    }

    // Everything that arrives within quietMs (used to show that nothing comes).
    Bytes readAll(int quietMs) { return read(4096, quietMs); }

    // The caller must know the answer's length; a seven-register read answers 3 header bytes, 14
    // data bytes and 2 CRC bytes, which makes 19.
    Bytes request(const Bytes &frameWithoutCrc, size_t answerLength)
    {
        send(frameWithoutCrc);
        return read(answerLength);
    }

private:
    // Stays -1 when open fails, which ok() and the destructor check.
    int fd = -1;
};

// Slave 1, function 3, start register 0, seven registers: the identification block checked in
// IdentificationCarriesTheProfile.
const Bytes kIdentRead = {0x01, 0x03, 0x00, 0x00, 0x00, 0x07};

// Members are destroyed in reverse order, so the master's descriptor closes before the simulator
// is torn down. A failed start is recorded, and the test then goes on.
struct Running {
    sim::Simulator device;
    std::unique_ptr<Master> port;
    explicit Running(sim::Profile p = sim::Profile()) : device(std::move(p))
    {
        EXPECT_TRUE(device.start());
        port = std::make_unique<Master>(device.slavePath());
        EXPECT_TRUE(port->ok()) << device.slavePath();
    }
};

// The count also includes "." and ".." and the descriptor opendir holds, so only the difference
// between two counts means anything. Reading /proc/self/fd ties this helper to Linux.
int openFdCount()
{
    int n = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++n;
        ::closedir(dir);
    }
    return n;
}

} // namespace

// Every expected answer in these tests is built by withCrc, so the helper is first pinned to a
// frame whose CRC bytes are known.
TEST(Simulator, CrcHelperMatchesTheKnownFrame)
{
    EXPECT_EQ(withCrc(kIdentRead), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x07, 0x04, 0x08}));
}

// The answer holds byte count 0x0E (14) and then seven registers; the first four, 101, 310, 123
// and 1, are the generic profile's type, firmware, serial and slave id, as ProfilesAndFloats also
// checks.
TEST(Simulator, GenericIdentificationBlockByteForByte)
{
    Running r(sim::profileByName("generic"));
    const Bytes answer = r.port->request(kIdentRead, 19);
    const Bytes expected = withCrc({0x01, 0x03, 0x0E, 0x00, 0x65, 0x01, 0x36, 0x00, 0x7B, 0x00, 0x01,
                                    0x00, 0x00, 0x05, 0x03, 0x07, 0xE5});
    EXPECT_EQ(hex(answer), hex(expected));
}

// Profile fields map to identification registers 0 to 6 in the order of regs below, with day and
// month packed as day << 8 | month. A serial of 65535 tests the top of the 16-bit range.
TEST(Simulator, IdentificationCarriesTheProfile)
{
    sim::Profile p;
    p.deviceType = 115;
    p.firmware = 1050;
    p.serial = 65535;
    p.slaveId = 230;
    p.baudCode = 2;
    p.day = 28;
    p.month = 12;
    p.year = 1999;
    p.holding[208] = 2;
    p.input[0x101] = 0x1234;
    Running r(p);

    // The answer's first byte echoes the addressed slave, 230 here.
    const Bytes a = r.port->request({230, 0x03, 0x00, 0x00, 0x00, 0x07}, 19);
    ASSERT_EQ(a.size(), 19u) << hex(a);
    EXPECT_TRUE(crcChecks(a));
    EXPECT_EQ(a[0], 230);
    const uint16_t regs[7] = {115, 1050, 65535, 230, 2, 28 << 8 | 12, 1999};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(answerRegister(a, k), regs[k]) << "register " << k;

    // Function 3 on register 208 reads the holding register that the profile seeded; one register
    // answers in 7 bytes.
    const Bytes h = r.port->request({230, 0x03, 0x00, 208, 0x00, 0x01}, 7);
    ASSERT_EQ(h.size(), 7u);
    EXPECT_EQ(answerRegister(h, 0), 2);
    // Function 4 reads the separate input table, so the value seeded at input 0x101 appears there.
    const Bytes in = r.port->request({230, 0x04, 0x01, 0x01, 0x00, 0x01}, 7);
    ASSERT_EQ(in.size(), 7u);
    EXPECT_EQ(answerRegister(in, 0), 0x1234);
}

// Block writes through function 16 and the maker's 0x60: a two-register write is
// a float's memory bytes (least significant first), longer writes are plain
// registers high byte first.
struct BlockCase {
    // 16 or the maker's 0x60; the cases expect both to store and answer alike.
    uint8_t function;
    uint16_t address;
    Bytes data;
    // The expected holding registers from address onward after the write.
    std::vector<uint16_t> stored;
};

// Each BlockCase becomes one run of the test below.
class BlockWrite : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockWrite, StoresAndAnswersWithAddressAndQuantity)
{
    const BlockCase &c = GetParam();
    Running r;
    // Two data bytes per register; for example, four bytes give quantity 2.
    const uint16_t qty = uint16_t(c.data.size() / 2);
    // Layout: slave, function, address high and low, quantity high (0, since every case is under
    // 256) and low, byte count, then the data.
    Bytes frame = {0x01, c.function, uint8_t(c.address >> 8), uint8_t(c.address), 0x00, uint8_t(qty),
                   uint8_t(c.data.size())};
    frame.insert(frame.end(), c.data.begin(), c.data.end());
    // A block write answers with 8 bytes: slave, function, address and quantity echoed, plus the
    // CRC.
    const Bytes answer = r.port->request(frame, 8);
    EXPECT_EQ(hex(answer), hex(withCrc({0x01, c.function, uint8_t(c.address >> 8), uint8_t(c.address),
                                        0x00, uint8_t(qty)})));
    for (size_t k = 0; k < c.stored.size(); ++k)
        EXPECT_EQ(r.device.holding(c.address + int(k)), c.stored[k]) << "register " << c.address + k;

    // Waits up to 10 s for the first log entry before reading the log.
    ASSERT_TRUE(r.device.waitForRequests(1, 10000));
    const sim::Request req = r.device.requests().at(0);
    EXPECT_EQ(req.function, c.function);
    EXPECT_EQ(req.address, c.address);
    EXPECT_EQ(req.countOrValue, qty);
    // The log holds the register values as stored, not the raw data bytes.
    EXPECT_EQ(req.values, c.stored);
    EXPECT_TRUE(req.answered);
}

// For 1.0f (0x3F800000), the memory bytes 00 00 80 3F put the low half 0x0000 in the first
// register and the high half 0x3F80 in the next. The six-byte cases are read as big-endian
// registers 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Simulator, BlockWrite,
    ::testing::Values(BlockCase{16, 20, {0x00, 0x00, 0x80, 0x3F}, {0x0000, 0x3F80}},
                      BlockCase{0x60, 20, {0x00, 0x00, 0x80, 0x3F}, {0x0000, 0x3F80}},
                      BlockCase{16, 36, {0x00, 0x00, 0x20, 0xC0}, {0x0000, 0xC020}},   // -2.5
                      BlockCase{16, 16, {0xDB, 0x0F, 0x49, 0x40}, {0x0FDB, 0x4049}},   // pi
                      BlockCase{0x60, 30, {0xDB, 0x0F, 0x49, 0x40}, {0x0FDB, 0x4049}},
                      BlockCase{16, 224, {0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, {1, 2, 3}},
                      BlockCase{0x60, 224, {0x00, 0x04, 0x00, 0x05, 0x00, 0x06}, {4, 5, 6}}));

TEST(Simulator, WrittenFloatReadsBackInTheDevicesReadOrder)
{
    Running r;
    r.port->request({0x01, 0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F}, 8);
    // holdingFloat treats register 20 as the low half and 21 as the high half, which rebuilds 1.0.
    EXPECT_EQ(r.device.holdingFloat(20), 1.0f);
    // Read back with function 3, each register goes out high byte first in register order, so the
    // bytes become 00 00 3F 80 rather than the written 00 00 80 3F.
    const Bytes a = r.port->request({0x01, 0x03, 0x00, 0x14, 0x00, 0x02}, 9);
    EXPECT_EQ(hex(a), hex(withCrc({0x01, 0x03, 0x04, 0x00, 0x00, 0x3F, 0x80})));

    // The input table uses the same low-then-high register layout for floats.
    r.device.setInputFloat(0x101, 1.0f);
    const Bytes in = r.port->request({0x01, 0x04, 0x01, 0x01, 0x00, 0x02}, 9);
    EXPECT_EQ(hex(in), hex(withCrc({0x01, 0x04, 0x04, 0x00, 0x00, 0x3F, 0x80})));
}

TEST(Simulator, SingleWritesEchoAndStore)
{
    Running r;
    // A six-byte 0x60 frame is a single write: register 0x00F5 (245) takes 0x9205, and the answer
    // echoes the frame.
    const Bytes maker = {0x01, 0x60, 0x00, 0xF5, 0x92, 0x05};
    EXPECT_EQ(hex(r.port->request(maker, 8)), hex(withCrc(maker)));
    EXPECT_EQ(r.device.holding(245), 0x9205);

    // Function 6 writes 1 to register 0xD1 (209) and is echoed the same way.
    const Bytes fc6 = {0x01, 0x06, 0x00, 0xD1, 0x00, 0x01};
    EXPECT_EQ(hex(r.port->request(fc6, 8)), hex(withCrc(fc6)));
    EXPECT_EQ(r.device.holding(209), 1);

    ASSERT_TRUE(r.device.waitForRequests(2, 10000));
    const auto log = r.device.requests();
    EXPECT_EQ(log[0].function, 0x60);
    EXPECT_EQ(log[0].address, 245);
    EXPECT_EQ(log[0].countOrValue, 0x9205);
    // Single writes log their value in countOrValue and leave values empty.
    EXPECT_TRUE(log[0].values.empty());
    EXPECT_EQ(log[1].function, 6);
    EXPECT_EQ(log[1].countOrValue, 1);
}

TEST(Simulator, AnswersOnlyItsOwnAddress)
{
    sim::Profile p;
    p.slaveId = 5;
    Running r(p);
    // readAll waits out a quiet 150 ms; an empty result means slave 5 ignored a frame sent to
    // slave 4.
    r.port->send({0x04, 0x03, 0x00, 0x00, 0x00, 0x07});
    EXPECT_TRUE(r.port->readAll(150).empty());
    r.port->send({0x04, 0x06, 0x00, 0x64, 0x00, 0x07});
    EXPECT_TRUE(r.port->readAll(150).empty());
    // 0x64 is register 100, which the function-6 frame above targeted.
    EXPECT_EQ(r.device.holding(100), 0) << "a write to another slave must not be stored";
    const Bytes a = r.port->request({0x05, 0x03, 0x00, 0x00, 0x00, 0x07}, 19);
    ASSERT_EQ(a.size(), 19u);
    EXPECT_EQ(a[0], 5);

    // The log also keeps frames for other slaves, marked unanswered.
    ASSERT_TRUE(r.device.waitForRequests(3, 10000));
    const auto log = r.device.requests();
    EXPECT_EQ(log[0].slave, 4);
    EXPECT_FALSE(log[0].answered);
    EXPECT_FALSE(log[1].answered);
    EXPECT_TRUE(log[2].answered);
}

// Writing register 3 moves the device: the answer still comes from the old
// address, later requests only reach the new one.
class AddressChange : public ::testing::TestWithParam<uint8_t> {};

TEST_P(AddressChange, AnswersFromOldAddressThenMoves)
{
    Running r;
    // Writes 9 to register 3 with the parameter's single-write function, 6 or 0x60.
    const Bytes write = {0x01, GetParam(), 0x00, 0x03, 0x00, 0x09};
    EXPECT_EQ(hex(r.port->request(write, 8)), hex(withCrc(write)));
    EXPECT_EQ(r.device.slaveId(), 9);
    // Only the low byte of register 3 carries the slave id (see SetSlaveIdKeepsRegisterThree).
    EXPECT_EQ(r.device.holding(3) & 0xFF, 9);
    // kIdentRead still addresses slave 1, which no longer answers.
    r.port->send(kIdentRead);
    EXPECT_TRUE(r.port->readAll(150).empty());
    // The same device now answers as slave 9, and register 3 reads 0x0009.
    const Bytes a = r.port->request({0x09, 0x03, 0x00, 0x03, 0x00, 0x01}, 7);
    EXPECT_EQ(hex(a), hex(withCrc({0x09, 0x03, 0x02, 0x00, 0x09})));
}

INSTANTIATE_TEST_SUITE_P(Simulator, AddressChange, ::testing::Values(uint8_t(6), uint8_t(0x60)));

TEST(Simulator, BroadcastResetToOneIsNotAnswered)
{
    sim::Profile p;
    p.slaveId = 5;
    Running r(p);
    // Slave 0 is the Modbus broadcast address: the write to register 3 takes effect, but no answer
    // is sent.
    r.port->send({0x00, 0x06, 0x00, 0x03, 0x00, 0x01});
    EXPECT_TRUE(r.port->readAll(150).empty());
    ASSERT_TRUE(r.device.waitForRequests(1, 10000));
    EXPECT_FALSE(r.device.requests()[0].answered);
    EXPECT_EQ(r.device.slaveId(), 1);
    // After the broadcast, the device answers as slave 1, and register 3 holds 1.
    const Bytes a = r.port->request({0x01, 0x03, 0x00, 0x03, 0x00, 0x01}, 7);
    EXPECT_EQ(hex(a), hex(withCrc({0x01, 0x03, 0x02, 0x00, 0x01})));
}

TEST(Simulator, SetSlaveIdKeepsRegisterThree)
{
    sim::Simulator s;
    // Register 3 starts with a nonzero high byte so the test can show that setSlaveId preserves
    // it.
    s.setHolding(3, 0xAB01);
    s.setSlaveId(42);
    EXPECT_EQ(s.slaveId(), 42);
    // Only the low byte is replaced: 0xAB01 with id 42 (0x2A) becomes 0xAB2A.
    EXPECT_EQ(s.holding(3), 0xAB2A);
    // Going the other way, a direct write of register 3 also moves the slave id.
    s.setHolding(3, 7);
    EXPECT_EQ(s.slaveId(), 7);
}

// Each fault hits the second request only; the first and third are normal.
enum class FaultKind { Drop, Corrupt, Split, Exception };

class Faults : public ::testing::TestWithParam<FaultKind> {};

TEST_P(Faults, HitOnlyTheChosenRequest)
{
    Running r;
    // This answer is the reference that every later comparison uses.
    const Bytes normal = r.port->request(kIdentRead, 19);
    ASSERT_EQ(normal.size(), 19u);
    ASSERT_TRUE(crcChecks(normal));
    // Counts start at the call, so 2 targets the request after the next one.
    switch (GetParam()) {
    case FaultKind::Drop: r.device.dropAnswer(2); break;
    case FaultKind::Corrupt: r.device.corruptCrc(2); break;
    case FaultKind::Split: r.device.splitAnswer(2, 5, 200); break;
    case FaultKind::Exception: r.device.exceptionAnswer(2, 0x02); break;
    }
    EXPECT_EQ(hex(r.port->request(kIdentRead, 19)), hex(normal)) << "first request after the call";

    // Taken before sending, so the Split case can tell whether the reader came back only after the
    // pause.
    auto sent = std::chrono::steady_clock::now();
    r.port->send(kIdentRead);
    switch (GetParam()) {
    case FaultKind::Drop:
        EXPECT_TRUE(r.port->readAll(200).empty());
        break;
    case FaultKind::Corrupt: {
        // The corrupted answer keeps its full 19 bytes.
        const Bytes a = r.port->read(19);
        ASSERT_EQ(a.size(), 19u);
        EXPECT_FALSE(crcChecks(a));
        EXPECT_EQ(hex(Bytes(a.begin(), a.end() - 1)), hex(Bytes(normal.begin(), normal.end() - 1)));
        // Only the last byte, the CRC's high byte, differs, and in exactly one bit.
        EXPECT_EQ(__builtin_popcount(a.back() ^ normal.back()), 1);
        break;
    }
    case FaultKind::Split: {
        // A reader that comes back only after the pause finds both parts and
        // cannot tell them apart (a loaded machine): then the split is asked
        // for again. One that comes back before it must see the head alone.
        constexpr auto kPause = std::chrono::milliseconds(200);
        bool seen = false;
        for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
            if (attempt > 0) {
                // On a retry the very next request is the target, hence count 1.
                r.device.splitAnswer(1, 5, int(kPause.count()));
                sent = std::chrono::steady_clock::now();
                r.port->send(kIdentRead);
            }
            // Waits 150 ms, shorter than the 200 ms pause, so a timely reader returns with the
            // head alone.
            const Bytes head = r.port->read(19, 150);
            // More than 5 bytes after the pause has passed means the reader was late; the rest is
            // drained so the line is empty before the next try.
            if (head.size() > 5 && std::chrono::steady_clock::now() - sent >= kPause) {
                r.port->read(19 - head.size(), 10000);
                continue;
            }
            seen = true;
            EXPECT_EQ(hex(head), hex(Bytes(normal.begin(), normal.begin() + 5)));
            const Bytes tail = r.port->read(14, 10000);
            EXPECT_EQ(hex(tail), hex(Bytes(normal.begin() + 5, normal.end())));
        }
        EXPECT_TRUE(seen) << "the reader came back after the pause every time";
        break;
    }
    case FaultKind::Exception:
        // An exception answer sets the function's top bit (0x03 becomes 0x83) and carries the
        // code; it is 5 bytes with nothing after it.
        EXPECT_EQ(hex(r.port->read(5, 10000)), hex(withCrc({0x01, 0x83, 0x02})));
        EXPECT_TRUE(r.port->readAll(100).empty());
        break;
    }

    EXPECT_EQ(hex(r.port->request(kIdentRead, 19)), hex(normal)) << "third request";
    // Four requests: the reference, the first after arming, the faulted one and the third.
    ASSERT_TRUE(r.device.waitForRequests(4, 10000));
    // Entry 2 is the faulted request; only Drop leaves it unanswered, while corrupt, split and
    // exception answers all count as answered.
    EXPECT_EQ(r.device.requests()[2].answered, GetParam() != FaultKind::Drop);
}

INSTANTIATE_TEST_SUITE_P(Simulator, Faults,
                         ::testing::Values(FaultKind::Drop, FaultKind::Corrupt, FaultKind::Split,
                                           FaultKind::Exception));

TEST(Simulator, FaultsCountOnlyRequestsThatWouldBeAnswered)
{
    Running r;
    // The drop is armed for the first request that would be answered.
    r.device.dropAnswer(1);
    r.port->send({0x09, 0x03, 0x00, 0x00, 0x00, 0x01});   // another slave
    r.port->send({0x00, 0x06, 0x00, 0x64, 0x00, 0x01});   // broadcast
    EXPECT_TRUE(r.port->readAll(150).empty());
    // This write is the first request addressed to this device without broadcast, so it takes the
    // drop.
    const Bytes write = {0x01, 0x06, 0x00, 0x64, 0x00, 0x02};
    r.port->send(write);
    EXPECT_TRUE(r.port->readAll(150).empty()) << "the drop belongs to this request";
    EXPECT_EQ(r.device.holding(100), 2) << "a dropped answer still stores the write";
    // The drop is used up, so the same write is echoed now.
    EXPECT_EQ(hex(r.port->request(write, 8)), hex(withCrc(write)));
}

TEST(Simulator, ExceptionAnswerLeavesRegistersAlone)
{
    Running r;
    // Two faults for consecutive requests, armed together.
    r.device.exceptionAnswer(1, 0x04);
    r.device.exceptionAnswer(2, 0x01);
    r.port->send({0x01, 0x06, 0x00, 0x64, 0x12, 0x34});
    EXPECT_EQ(hex(r.port->read(5)), hex(withCrc({0x01, 0x86, 0x04})));
    r.port->send({0x01, 0x60, 0x00, 0x14, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F});
    // 0x60 with the top bit set gives 0xE0.
    EXPECT_EQ(hex(r.port->read(5)), hex(withCrc({0x01, 0xE0, 0x01})));
    EXPECT_EQ(r.device.holding(100), 0);
    // Register 21 would hold 0x3F80 had the float been stored; register 20 would read 0 either
    // way.
    EXPECT_EQ(r.device.holding(21), 0);
}

TEST(Simulator, LibmodbusRejectsBadReadsQuickly)
{
    Running r;
    // Start 0xFFFF plus 2 registers runs past 65535, which gives exception 2, the Modbus illegal
    // data address.
    r.port->send({0x01, 0x03, 0xFF, 0xFF, 0x00, 0x02});   // past the last register
    EXPECT_EQ(hex(r.port->read(5)), hex(withCrc({0x01, 0x83, 0x02})));
    r.port->send({0x01, 0x04, 0x00, 0x00, 0x00, 0x00});   // zero registers
    // A zero quantity gives exception 3, illegal data value.
    EXPECT_EQ(hex(r.port->read(5)), hex(withCrc({0x01, 0x84, 0x03})));
}

TEST(Simulator, RequestLogKeepsWellFormedFramesOnly)
{
    Running r;
    // A frame with a broken CRC is ignored; after the line was quiet the next one counts.
    Bytes broken = withCrc(kIdentRead);
    // Flips the CRC's high byte.
    broken[7] ^= 0xFF;
    r.port->sendRaw(broken);
    EXPECT_TRUE(r.port->readAll(150).empty());

    const Bytes otherSlave = {0x02, 0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F};
    const Bytes single = {0x01, 0x60, 0x00, 0xF5, 0x92, 0x05};
    // The same 0x60 function as single, but as an 11-byte block write with byte count 4.
    const Bytes block = {0x01, 0x60, 0x00, 0x16, 0x00, 0x02, 0x04, 0x00, 0x00, 0x20, 0xC0};
    // Three frames in one write, each framed by its length (a 0x60 single frame
    // taken for the start of a block frame would swallow the frame after it).
    Bytes all = withCrc(kIdentRead);
    // The line carries ident, single and otherSlave in that order.
    for (const Bytes &f : {withCrc(single), withCrc(otherSlave)})
        all.insert(all.end(), f.begin(), f.end());
    r.port->sendRaw(all);
    // 19 bytes answer the identification read and 8 echo the single write; the frame for slave 2
    // gets nothing.
    const Bytes answers = r.port->read(19 + 8);
    ASSERT_EQ(answers.size(), 27u) << hex(answers);
    EXPECT_EQ(hex(Bytes(answers.begin() + 19, answers.end())), hex(withCrc(single)));
    EXPECT_EQ(hex(r.port->request(block, 8)), hex(withCrc({0x01, 0x60, 0x00, 0x16, 0x00, 0x02})));

    ASSERT_TRUE(r.device.waitForRequests(4, 10000));
    const auto log = r.device.requests();
    // Exactly four entries: the frame with the broken CRC was never logged.
    ASSERT_EQ(log.size(), 4u);
    const sim::Request &ident = log[0], &maker = log[1], &other = log[2], &blk = log[3];
    EXPECT_EQ(ident.raw, withCrc(kIdentRead));
    EXPECT_EQ(ident.countOrValue, 7);
    EXPECT_TRUE(ident.answered);
    EXPECT_EQ(maker.raw, withCrc(single));
    EXPECT_EQ(other.slave, 2);
    EXPECT_EQ(other.function, 16);
    EXPECT_EQ(other.address, 20);
    EXPECT_EQ(other.countOrValue, 2);
    // The count of 2 is logged even though nothing was stored for another slave.
    EXPECT_TRUE(other.values.empty()) << "not stored, so no values";
    EXPECT_EQ(other.raw, withCrc(otherSlave));
    EXPECT_FALSE(other.answered);
    EXPECT_EQ(blk.function, 0x60);
    EXPECT_EQ(blk.values, (std::vector<uint16_t>{0x0000, 0xC020}));
    // Block 0x16 is register 22, and its bytes 00 00 20 C0 are -2.5f.
    EXPECT_EQ(r.device.holdingFloat(22), -2.5f);

    r.device.clearRequests();
    EXPECT_TRUE(r.device.requests().empty());
    // With the log cleared, waiting for one entry fails after 50 ms.
    EXPECT_FALSE(r.device.waitForRequests(1, 50));
}

// Whoever sees an effect of a request (a stored register, the write hook's
// reaction, the answer) finds the request in the log without waiting for it.
TEST(Simulator, RequestIsLoggedBeforeItsEffectsShow)
{
    Running r;
    // Stands in for a device reacting to a write: a value written to 300 is copied to 301.
    r.device.setWriteHook([](sim::Simulator &s, const sim::Request &req) {
        if (req.address == 300)
            s.setHolding(301, req.countOrValue);
    });
    // Busy-polls without sleeping for up to 5 s, so it returns as soon as the state changes.
    auto spinUntil = [](const std::function<bool()> &pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred())
            if (std::chrono::steady_clock::now() > end)
                return false;
        return true;
    };
    const Bytes read = {0x01, 0x03, 0x01, 0x2C, 0x00, 0x02};
    // A hundred rounds give an ordering race many chances to show.
    for (uint16_t k = 1; k <= 100; ++k) {
        SCOPED_TRACE(k);
        const size_t before = r.device.requests().size();
        const Bytes write = {0x01, 0x06, 0x01, 0x2C, uint8_t(k >> 8), uint8_t(k)};   // register 300
        r.port->send(write);
        // Once the register shows the new value, the log must already hold the write, without any
        // wait.
        ASSERT_TRUE(spinUntil([&] { return r.device.holding(300) == k; }));
        ASSERT_EQ(r.device.requests().size(), before + 1) << "register stored before the request was logged";
        EXPECT_EQ(r.device.requests().back().countOrValue, k);

        // When the echo arrives, the hook has already copied k into 301 and the entry is marked
        // answered.
        ASSERT_EQ(hex(r.port->read(8)), hex(withCrc(write)));
        EXPECT_EQ(r.device.holding(301), k) << "answer sent before the device's reaction";
        EXPECT_TRUE(r.device.requests().back().answered);

        // Registers 300 and 301 read back in 9 bytes, and by then the read is logged too.
        ASSERT_EQ(r.port->request(read, 9).size(), 9u);
        ASSERT_EQ(r.device.requests().size(), before + 2) << "answer sent before the request was logged";
        EXPECT_TRUE(r.device.requests().back().answered);
    }
}

TEST(Simulator, WriteHookSeesEveryStoredWriteOnTheSimulatorThread)
{
    Running r;
    std::vector<sim::Request> seen;
    // Stays true only if every hook call ran on a thread other than the test's.
    std::atomic<bool> otherThread{true};
    const auto testThread = std::this_thread::get_id();
    r.device.setWriteHook([&](sim::Simulator &s, const sim::Request &req) {
        seen.push_back(req);
        otherThread = otherThread && std::this_thread::get_id() != testThread;
        // The last call, for the broadcast to 101, leaves 101 in register 300.
        s.setHolding(300, uint16_t(req.address));   // a device reacting to its registers
    });
    // A read stores nothing, so it does not call the hook.
    r.port->request(kIdentRead, 19);
    r.port->request({0x01, 0x06, 0x00, 0x64, 0x00, 0x07}, 8);
    r.port->request({0x01, 0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F}, 8);
    r.port->request({0x01, 0x60, 0x00, 0xF5, 0x92, 0x01}, 8);
    r.port->request({0x01, 0x60, 0x00, 0x16, 0x00, 0x02, 0x04, 0x00, 0x00, 0x80, 0x3F}, 8);
    r.port->send({0x00, 0x06, 0x00, 0x65, 0x00, 0x01});   // broadcast: stored, not answered
    ASSERT_TRUE(r.device.waitForRequests(6, 10000));
    // Nothing answers a broadcast: its hook's reaction is the sign it has run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Spins until the broadcast's hook has run or 5 s have passed.
    while (r.device.holding(300) != 101 && std::chrono::steady_clock::now() < end) {
    }
    // The hook is cleared before seen is inspected.
    r.device.setWriteHook(nullptr);

    ASSERT_EQ(seen.size(), 5u);
    // In request order: function 6 to 0x64, function 16 to 0x14, 0x60 single to 0xF5, 0x60 block
    // to 0x16, and the broadcast to 0x65; the read is absent.
    const uint16_t addresses[] = {100, 20, 245, 22, 101};
    for (size_t k = 0; k < seen.size(); ++k)
        EXPECT_EQ(seen[k].address, addresses[k]);
    EXPECT_EQ(seen[1].values, (std::vector<uint16_t>{0x0000, 0x3F80}));
    EXPECT_TRUE(otherThread);
    const Bytes a = r.port->request({0x01, 0x03, 0x01, 0x2C, 0x00, 0x01}, 7);
    // Register 300 holds 0x0065 (101), set by the hook during the broadcast.
    EXPECT_EQ(hex(a), hex(withCrc({0x01, 0x03, 0x02, 0x00, 0x65})));
}

TEST(Simulator, ManyStartsAndStopsLeakNothing)
{
    { sim::Simulator neverStarted; }
    // The baseline is taken after a simulator that was never started has been built and destroyed.
    const int fdsBefore = openFdCount();
    for (int i = 0; i < 25; ++i) {
        Running r;
        ASSERT_EQ(r.port->request(kIdentRead, 19).size(), 19u) << "round " << i;
        // Odd rounds stop twice before Running's destructor runs, so repeated stops and
        // destruction after a stop are both exercised.
        if (i % 2) {
            r.device.stop();
            r.device.stop();
        }
    }
    // One object is started, stopped and started again on a fresh pty.
    sim::Simulator again;
    ASSERT_TRUE(again.start());
    again.stop();
    ASSERT_TRUE(again.start());
    {
        // The master lives in its own scope, so its descriptor is closed before the final count.
        Master m(again.slavePath());
        EXPECT_EQ(m.request(kIdentRead, 19).size(), 19u);
    }
    again.stop();
    EXPECT_EQ(openFdCount(), fdsBefore);
}

TEST(Simulator, ProfilesAndFloats)
{
    const auto names = sim::profileNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "generic"), names.end());
    // Every listed name must resolve to a profile carrying that name.
    for (const std::string &n : names)
        EXPECT_EQ(sim::profileByName(n).name, n);
    const sim::Profile g = sim::profileByName("generic");
    EXPECT_EQ(g.deviceType, 101);
    EXPECT_EQ(g.firmware, 310);
    EXPECT_EQ(g.serial, 123);
    EXPECT_EQ(g.slaveId, 1);
    // An unknown name throws rather than falling back to a default.
    EXPECT_THROW(sim::profileByName("no such device"), std::exception);

    // The first argument is the low register and the second the high register: 0x3F80 high with
    // 0x0000 low gives 1.0.
    EXPECT_EQ(sim::registersToFloat(0x0000, 0x3F80), 1.0f);
    // Both start at 1, so a call that left them unset would fail.
    uint16_t lo = 1, hi = 1;
    sim::floatToRegisters(-2.5f, lo, hi);
    EXPECT_EQ(lo, 0x0000);
    EXPECT_EQ(hi, 0xC020);
}

// The speed the device speaks: its profile's baud code, and the conductivity
// sensor's switch when the master writes register 4.
TEST(Simulator, BaudFromTheProfileAndTheConductivitySensorsSwitch)
{
    // Baud codes 0, 1 and 2 map to 9600, 19200 and 57600.
    for (auto [code, baud] : {std::pair{0, 9600}, {1, 19200}, {2, 57600}}) {
        sim::Profile p;
        p.baudCode = uint8_t(code);
        // A simulator that is never started still reports its speed.
        EXPECT_EQ(sim::Simulator(p).baud(), baud) << code;
    }
    Running r(sim::profileByName("lf"));
    // Register-4 values written to the lf profile and the speed expected after each; 7 leaves the
    // device at 57600 as well.
    for (auto [value, baud] : {std::pair{2, 57600}, {7, 57600}, {1, 19200}}) {
        const Bytes write = {0x01, 0x06, 0x00, 0x04, 0x00, uint8_t(value)};
        EXPECT_EQ(hex(r.port->request(write, 8)), hex(withCrc(write)));
        EXPECT_EQ(r.device.baud(), baud) << value;   // switched before the answer went out
    }
}

// A device on a real line hears only frames at its own speed: with the speed
// enforced, a frame at another is logged with its speed and left unanswered.
TEST(Simulator, EnforcedLineSpeedHearsOnlyTheDevicesOwnSpeed)
{
    // With lf, only 9600 is heard until the switch, as the steps below expect.
    Running r(sim::profileByName("lf"));
    r.device.enforceLineSpeed(true);
    struct Step {
        speed_t speed;
        int baud;
        bool heard;
    };
    for (const Step &s : {Step{B19200, 19200, false}, Step{B9600, 9600, true}}) {
        r.port->setSpeed(s.speed);
        r.port->send(kIdentRead);
        // A heard frame gets a 19-byte answer; an unheard one leaves 150 ms of silence.
        EXPECT_EQ(s.heard ? r.port->read(19).size() : r.port->readAll(150).size(), s.heard ? 19u : 0u) << s.baud;
    }
    // The sensor's own switch to 19200, asked at its old speed: from then on only 19200 is heard.
    const Bytes toFast = {0x01, 0x06, 0x00, 0x04, 0x00, 0x01};
    // The switch is requested and echoed at the old speed of 9600.
    EXPECT_EQ(hex(r.port->request(toFast, 8)), hex(withCrc(toFast)));
    r.port->send(kIdentRead);
    EXPECT_TRUE(r.port->readAll(150).empty());
    r.port->setSpeed(B19200);
    EXPECT_EQ(r.port->request(kIdentRead, 19).size(), 19u);

    ASSERT_TRUE(r.device.waitForRequests(5, 10000));
    std::vector<std::pair<int, bool>> seen;
    for (const sim::Request &q : r.device.requests())
        seen.emplace_back(q.lineBaud, q.answered);
    // Unheard frames are also logged, with the line speed they arrived at.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{
                        {19200, false}, {9600, true}, {9600, true}, {9600, false}, {19200, true}}));
}

// The modbus-sim program: path on the first line, answers, logs, ends on SIGTERM.
TEST(Simulator, ProgramAnswersUntilTerminated)
{
    // Names the build directory that holds the program; without it the test is skipped.
    const char *bin = std::getenv("MT_BINARY_DIR");
    if (!bin)
        GTEST_SKIP() << "MT_BINARY_DIR not set";
    const std::string exe = std::string(bin) + "/sim/modbus-sim";
    // One pipe each for the child's stdout, which carries the path, and stderr, which carries the
    // log.
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, _exit is reached only if execl fails, and it skips the exit handlers the
    // forked test process inherited.
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execl(exe.c_str(), exe.c_str(), "--id", "7", "--type", "115", "--serial", "4711", "--log",
                (char *)nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);

    // The parent closed its copies of the write ends, so the pipes reach EOF once the child exits.
    std::string line;
    char c;
    pollfd pf{out[0], POLLIN, 0};
    // The path is read byte by byte up to the newline; each byte waits at most 3 s.
    while (::poll(&pf, 1, 3000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ASSERT_EQ(line.rfind("/dev/pts/", 0), 0u) << line;
    {
        Master m(line);
        ASSERT_TRUE(m.ok());
        const Bytes a = m.request({0x07, 0x03, 0x00, 0x00, 0x00, 0x07}, 19);
        ASSERT_EQ(a.size(), 19u);
        EXPECT_EQ(answerRegister(a, 0), 115);
        // No firmware was passed on the command line, so 310 comes from the program's default.
        EXPECT_EQ(answerRegister(a, 1), 310);
        EXPECT_EQ(answerRegister(a, 2), 4711);
        EXPECT_EQ(answerRegister(a, 3), 7);
    }
    ::kill(pid, SIGTERM);
    // The program must exit normally with status 0 on SIGTERM.
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::string log;
    char buf[256];
    ssize_t n;
    // The child has exited by now, so this loop ends at the pipe's EOF.
    while ((n = ::read(err[0], buf, sizeof buf)) > 0)
        log.append(buf, size_t(n));
    // The log starts with the request bytes in the same spaced hex format that hex() prints.
    EXPECT_EQ(log.rfind("07 03 00 00 00 07 ", 0), 0u) << log;
    EXPECT_NE(log.find("answered"), std::string::npos) << log;
    ::close(out[0]);
    ::close(err[0]);
}
