// The simulated slave: a pty pair, a reader thread that frames RTU requests,
// libmodbus answering the standard functions and our own code for 0x60.
#include "sim/simulator.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sim {

namespace {

// Both register banks have one slot per 16-bit address, so an address taken from a frame can index
// them directly.
constexpr int kRegisters = 65536;
constexpr uint8_t kFnReadHolding = 3;
constexpr uint8_t kFnReadInput = 4;
constexpr uint8_t kFnWriteSingle = 6;
constexpr uint8_t kFnWriteMultiple = 16;
constexpr uint8_t kFnMaker = 0x60;
// A frame that stays incomplete this long after its last byte is dropped.
constexpr int kGapMs = 50;

// Modbus RTU CRC-16: starts at 0xFFFF, uses the reflected polynomial 0xA001, and is sent low byte
// first.
uint16_t crc16(const uint8_t *p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// Checks the CRC over the first len bytes, whose last two hold CRC low then high. Frames under 4
// bytes (address, function, CRC) fail.
bool crcOk(const std::vector<uint8_t> &b, size_t len)
{
    if (len < 4 || b.size() < len)
        return false;
    const uint16_t c = crc16(b.data(), len - 2);
    return b[len - 2] == (c & 0xFF) && b[len - 1] == (c >> 8);
}

void appendCrc(std::vector<uint8_t> &b)
{
    const uint16_t c = crc16(b.data(), b.size());
    b.push_back(c & 0xFF);
    b.push_back(c >> 8);
}

// Big-endian value as on the Modbus wire: bytes 0x12 0x34 give 0x1234.
uint16_t be16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }

// Length of the complete frame at the start of b, 0 = need more bytes,
// -1 = CRC wrong, -2 = function we cannot frame by length (wait for silence).
int frameLength(const std::vector<uint8_t> &b)
{
    // The function code is only known from the second byte on.
    if (b.size() < 2)
        return 0;
    switch (b[1]) {
    case kFnReadHolding:
    case kFnReadInput:
    case kFnWriteSingle:
        // Functions 3, 4 and 6 are always 8 bytes: address, function, two 16-bit fields, CRC.
        if (b.size() < 8)
            return 0;
        return crcOk(b, 8) ? 8 : -1;
    case kFnWriteMultiple: {
        if (b.size() < 7)
            return 0;
        // The frame is 7 header bytes (address, function, start, quantity, byte count), then the
        // data, then 2 CRC bytes. A byte count of 4 gives 9 + 4 = 13.
        const size_t n = 9 + b[6];
        if (b.size() < n)
            return 0;
        return crcOk(b, n) ? int(n) : -1;
    }
    case kFnMaker: {
        // Single form (like 6) first; a block frame (like 16) is 9 + byteCount.
        if (b.size() >= 8 && crcOk(b, 8))
            return 8;
        if (b.size() < 7)
            return 0;
        const size_t n = 9 + b[6];
        if (b.size() < n)
            return 0;
        return crcOk(b, n) ? int(n) : -1;
    }
    default:
        // Other functions stay in the buffer until the line goes quiet; run() then judges the
        // whole buffer by its CRC.
        return -2;
    }
}

// Retries short writes and EINTR. On a full non-blocking pty it waits in 50 ms polls, up to about
// one second in total, before giving up.
bool writeAll(int fd, const uint8_t *p, size_t n)
{
    int waited = 0;
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waited < 1000) {
            pollfd pf{fd, POLLOUT, 0};
            ::poll(&pf, 1, 50);
            waited += 50;
            continue;
        }
        return false;
    }
    return true;
}

// Leaves fd at -1, so a later call on the same variable does nothing.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

// Two registers hold a float with the low word first: lo 0x0000 and hi 0x3F80 give 1.0f.
float registersToFloat(uint16_t lo, uint16_t hi)
{
    const uint32_t bits = uint32_t(hi) << 16 | lo;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void floatToRegisters(float f, uint16_t &lo, uint16_t &hi)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    lo = uint16_t(bits & 0xFFFF);
    hi = uint16_t(bits >> 16);
}

// Writes the float to reg and reg + 1 in the same low-word-first order.
void putFloat(std::map<int, uint16_t> &bank, int reg, float value)
{
    uint16_t lo, hi;
    floatToRegisters(value, lo, hi);
    bank[reg] = lo;
    bank[reg + 1] = hi;
}

// A fault injected into the target-th answerable request; takeFault merges several faults aimed at
// the same request.
struct Fault {
    long target = 0;     // number of the answerable request it applies to
    bool drop = false;
    bool corrupt = false;
    // -1 sends the answer in one piece. Otherwise this many bytes go first, and the rest follows
    // after splitPauseMs.
    int splitFirst = -1;
    int splitPauseMs = 0;
    // -1 keeps the normal answer. Otherwise the request is not executed and is answered with this
    // exception code.
    int exceptionCode = -1;
};

// State shared by the test-facing methods and the reader thread. The register map, log, faults,
// hooks and settings are read and written under mutex on both sides.
struct Simulator::Impl {
    Simulator *self = nullptr;
    Profile profile;

    // mutable so that const methods such as requests and waitForRequests can lock and wait.
    mutable std::mutex mutex;
    // Notified after each request is logged; waitForRequests waits on it.
    mutable std::condition_variable logged;
    std::condition_variable released;   // the hold on answers ended, or stop()
    modbus_mapping_t *map = nullptr;
    std::vector<Request> log;
    long clearEpoch = 0;    // counts clearRequests(), so a late correction misses no entry
    std::vector<Fault> faults;
    std::vector<uint16_t> droppedReads;   // registers whose next read goes unanswered
    long answerable = 0;    // requests to our address that would be answered
    WriteHook writeHook;
    RequestHook requestHook;
    // The speed the device listens at. It is compared with the pty's speed only while enforceSpeed
    // is on.
    int baud = 9600;
    bool enforceSpeed = false;
    bool silent = false;
    int readDelayMs = 0;
    // While set, every answer waits on released before it is sent.
    bool holdAnswers = false;
    bool stopping = false;

    // Owned by start()/stop(); the thread only uses them while it runs.
    modbus_t *ctx = nullptr;
    int masterFd = -1, slaveFd = -1;
    // libmodbus writes its answer into replyPipe[1], and replyFromLibmodbus drains it from
    // replyPipe[0].
    int replyPipe[2] = {-1, -1};
    // A byte written here wakes the reader's poll so the thread exits.
    int wakePipe[2] = {-1, -1};
    std::string path;
    std::thread thread;

    // The slave id is the low byte of register 3. Callers must hold mutex.
    uint8_t idLocked() const { return uint8_t(map->tab_registers[3] & 0xFF); }
    Fault takeFault(long n);
    std::vector<uint8_t> replyFromLibmodbus(std::vector<uint8_t> req);
    std::vector<uint8_t> replyMaker(const std::vector<uint8_t> &req, bool &stored);
    void handleFrame(const std::vector<uint8_t> &frame);
    void run();
};

// Removes every pending fault aimed at request n and merges them: drop and corrupt are OR-ed, and
// a later split or exception code replaces an earlier one.
Fault Simulator::Impl::takeFault(long n)
{
    Fault f;
    for (auto it = faults.begin(); it != faults.end();) {
        if (it->target != n) {
            ++it;
            continue;
        }
        f.drop |= it->drop;
        f.corrupt |= it->corrupt;
        if (it->splitFirst >= 0) {
            f.splitFirst = it->splitFirst;
            f.splitPauseMs = it->splitPauseMs;
        }
        if (it->exceptionCode >= 0)
            f.exceptionCode = it->exceptionCode;
        it = faults.erase(it);
    }
    return f;
}

// Runs libmodbus on the request and takes its answer out of the pipe.
std::vector<uint8_t> Simulator::Impl::replyFromLibmodbus(std::vector<uint8_t> req)
{
    // libmodbus keeps registers high byte first; the devices keep a two-register
    // block write as a float's memory bytes, so hand it the bytes swapped.
    if (req[1] == kFnWriteMultiple && be16(&req[4]) == 2 && req[6] == 4) {
        // Only a two-register write with byte count 4 is swapped: data bytes b0 b1 b2 b3 reach
        // libmodbus as b1 b0 b3 b2.
        std::swap(req[7], req[8]);
        std::swap(req[9], req[10]);
    }
    // It answers nothing to a broadcast; ask as ourselves and throw the answer away.
    if (req[0] == 0)
        req[0] = 1;
    // The answer lands in the pipe that start() set as ctx's socket, and any write goes into map.
    modbus_reply(ctx, req.data(), int(req.size()), map);
    std::vector<uint8_t> out;
    uint8_t tmp[512];
    // The pipe is non-blocking, so the loop ends once the pipe is drained and read fails with
    // EAGAIN.
    for (;;) {
        const ssize_t r = ::read(replyPipe[0], tmp, sizeof tmp);
        if (r <= 0)
            break;
        out.insert(out.end(), tmp, tmp + r);
    }
    return out;
}

// Executes a function 0x60 write into the holding registers and builds its answer. stored reports
// whether registers changed.
std::vector<uint8_t> Simulator::Impl::replyMaker(const std::vector<uint8_t> &req, bool &stored)
{
    const uint16_t addr = be16(&req[2]);
    std::vector<uint8_t> out;
    // The 8-byte form writes one register like function 6 and is answered with its first six bytes
    // and a new CRC.
    if (req.size() == 8) {   // single form, answered with an echo
        map->tab_registers[addr] = be16(&req[4]);
        stored = true;
        out.assign(req.begin(), req.begin() + 6);
        appendCrc(out);
        return out;
    }
    const uint16_t qty = be16(&req[4]);
    const uint8_t bytes = req[6];
    uint8_t code = 0;
    // Quantity must be 1..MODBUS_MAX_WRITE_REGISTERS and match the byte count. A block past the
    // last register gets an address exception: start 65535 with 2 registers gives 65537 > 65536.
    if (qty < 1 || qty > MODBUS_MAX_WRITE_REGISTERS || bytes != 2 * qty)
        code = MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE;
    else if (int(addr) + qty > kRegisters)
        code = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
    if (code) {
        // Exception answer: address, function with the high bit set, code, CRC.
        out = {req[0], uint8_t(kFnMaker | 0x80), code};
        appendCrc(out);
        return out;
    }
    const uint8_t *d = &req[7];
    // Bytes 00 00 80 3F are stored as 0x0000 and 0x3F80, which is 1.0f in the low-word-first
    // order.
    if (qty == 2) {   // a float, least significant byte first
        map->tab_registers[addr] = uint16_t(d[1] << 8 | d[0]);
        map->tab_registers[addr + 1] = uint16_t(d[3] << 8 | d[2]);
    } else {
        // Other quantities are stored big-endian per register, as function 16 would store them.
        for (int k = 0; k < qty; ++k)
            map->tab_registers[addr + k] = be16(d + 2 * k);
    }
    stored = true;
    // The success answer repeats address, function, start and quantity.
    out.assign(req.begin(), req.begin() + 6);
    appendCrc(out);
    return out;
}

namespace {

// The speed the program set on its end of the pty (both ends share it).
int lineSpeed(int fd)
{
    // Returns 0 when the speed is unreadable or not one of the five listed; no baud set by the
    // constructor matches 0.
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return 0;
    switch (::cfgetospeed(&tio)) {
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

} // namespace

// Handles one complete frame. Under the lock it decides whether the frame is addressed here,
// builds the answer, stores writes and logs the request. Outside the lock it runs the write hook,
// waits out any hold, sends the answer, and finally calls the request hook.
void Simulator::Impl::handleFrame(const std::vector<uint8_t> &frame)
{
    Request r;
    r.received = std::chrono::steady_clock::now();
    r.lineBaud = lineSpeed(slaveFd);
    r.raw = frame;
    r.slave = frame[0];
    r.function = frame[1];
    // Shorter frames, which only arrive through the silence path, leave address and countOrValue
    // at their defaults.
    if (frame.size() >= 8) {
        r.address = be16(&frame[2]);
        r.countOrValue = be16(&frame[4]);
    }
    // Block writes record their stored values below, because their data is not in the header
    // fields.
    const bool block = (r.function == kFnWriteMultiple) || (r.function == kFnMaker && frame.size() != 8);

    std::vector<uint8_t> reply;
    Fault fault;
    bool mine = false, stored = false, silent = false;
    WriteHook hook;
    size_t logIndex = 0;
    long logEpoch = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // At another speed the device hears only noise.
        const bool heard = !enforceSpeed || r.lineBaud == baud;
        // Comparing against register 3 means an id written over the bus takes effect from the next
        // frame.
        mine = heard && r.slave == idLocked();
        silent = this->silent;
        // Broadcasts (address 0) are executed, but answered requires mine, so they are never
        // answered.
        const bool broadcast = heard && r.slave == 0;
        if (mine || broadcast) {
            // Only requests to this address advance answerable, so dropAnswer(1) means the next
            // such request.
            if (mine)
                fault = takeFault(++answerable);
            // A pending dropAnswerToRead entry for this address is used up by the first holding
            // read that starts at it.
            if (mine && r.function == kFnReadHolding) {
                const auto dropped = std::find(droppedReads.begin(), droppedReads.end(), r.address);
                if (dropped != droppedReads.end()) {
                    fault.drop = true;
                    droppedReads.erase(dropped);
                }
            }
            // An injected exception comes first, and the request itself is then not executed.
            if (fault.exceptionCode >= 0) {
                reply = {r.slave, uint8_t(r.function | 0x80), uint8_t(fault.exceptionCode)};
                appendCrc(reply);
            } else if (r.function == kFnMaker) {
                reply = replyMaker(frame, stored);
            } else if (r.function == kFnReadHolding || r.function == kFnReadInput
                       || r.function == kFnWriteSingle || r.function == kFnWriteMultiple) {
                reply = replyFromLibmodbus(frame);
                // A write counts as stored only for functions 6 and 16 with a reply that has no
                // exception bit.
                stored = (r.function == kFnWriteSingle || r.function == kFnWriteMultiple)
                         && reply.size() > 2 && !(reply[1] & 0x80);
            } else {
                reply = {r.slave, uint8_t(r.function | 0x80), MODBUS_EXCEPTION_ILLEGAL_FUNCTION};
                appendCrc(reply);
            }
            // For a block write, countOrValue is the quantity, so values lists each register as it
            // was stored, after any byte swap.
            if (stored && block)
                for (int k = 0; k < r.countOrValue; ++k)
                    r.values.push_back(map->tab_registers[(r.address + k) & 0xFFFF]);
            // The hook is copied under the lock and called after it is released, so the hook can
            // call Simulator methods that lock.
            if (stored)
                hook = writeHook;
        }
        // Logged under the same lock that stored the write, and before the answer
        // or the device's reaction exists: whoever sees an effect sees the request.
        r.answered = mine && !reply.empty() && !fault.drop && !silent;
        log.push_back(r);
        // The index and epoch let a failed send correct this entry later, unless clearRequests has
        // emptied the log in between.
        logIndex = log.size() - 1;
        logEpoch = clearEpoch;
    }
    logged.notify_all();

    if (hook)
        hook(*self, r);

    if (r.answered) {
        std::unique_lock<std::mutex> lock(mutex);
        // Only answered requests wait here. stop() sets stopping, so the thread cannot hang at
        // this point.
        released.wait(lock, [this] { return !holdAnswers || stopping; });
    }
    if (r.answered) {
        if (fault.corrupt)
            reply.back() ^= 0x01;
        // A splitFirst larger than the answer is capped, so the whole answer goes out with no
        // pause. splitFirst 3 on an 8-byte answer sends 3 bytes, sleeps, then sends 5.
        const size_t first = fault.splitFirst >= 0 ? std::min(size_t(fault.splitFirst), reply.size())
                                                   : reply.size();
        bool ok = writeAll(masterFd, reply.data(), first);
        if (ok && first < reply.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.splitPauseMs));
            ok = writeAll(masterFd, reply.data() + first, reply.size() - first);
        }
        // A failed write clears answered both in the local copy given to the observer and in the
        // log entry.
        if (!ok) {
            r.answered = false;
            std::lock_guard<std::mutex> lock(mutex);
            if (logEpoch == clearEpoch && logIndex < log.size())
                log[logIndex].answered = false;
        }
    }

    RequestHook observer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied under the lock for the same reason as the write hook.
        observer = requestHook;
    }
    if (observer)
        observer(r);
}

// Reader thread: collects bytes from the master end, cuts complete frames with frameLength, and
// uses kGapMs of silence to end frames of unknown length or to stop discarding after a bad CRC. It
// exits when the wake pipe is readable or poll fails.
void Simulator::Impl::run()
{
    std::vector<uint8_t> buf;
    bool discarding = false;   // after a bad frame, skip bytes until the line is quiet
    uint8_t tmp[512];
    for (;;) {
        pollfd pf[2] = {{masterFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        // With nothing pending it sleeps until data or a wake arrives; otherwise the timeout
        // measures the silence after the last byte.
        const int timeout = (buf.empty() && !discarding) ? -1 : kGapMs;
        const int rc = ::poll(pf, 2, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event on the wake pipe ends the thread, even with bytes still buffered.
        if (pf[1].revents)
            break;
        if (rc == 0) {
            // Silence: a frame we could only end by the gap is judged now.
            if (!discarding && buf.size() >= 4 && crcOk(buf, buf.size()))
                handleFrame(buf);
            buf.clear();
            discarding = false;
            continue;
        }
        // Other events on the master, such as a hang-up, are waited out in 10 ms steps instead of
        // spinning.
        if (!(pf[0].revents & POLLIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int delayMs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            delayMs = readDelayMs;
        }
        if (delayMs > 0) {
            // Bytes stay unread on the line; only stop() cuts the wait short.
            pollfd wake{wakePipe[0], POLLIN, 0};
            if (::poll(&wake, 1, delayMs) > 0)
                break;
        }
        const ssize_t n = ::read(masterFd, tmp, sizeof tmp);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // While discarding, bytes are read and thrown away, so only silence ends the discard.
        if (discarding)
            continue;
        buf.insert(buf.end(), tmp, tmp + n);
        // One read may hold several frames; each complete frame is handled in order and removed
        // from the buffer.
        while (!buf.empty()) {
            const int len = frameLength(buf);
            if (len == 0 || len == -2)
                break;
            // A CRC error drops the whole buffer, including any frames queued behind the bad one.
            if (len < 0) {
                buf.clear();
                discarding = true;
                break;
            }
            std::vector<uint8_t> frame(buf.begin(), buf.begin() + len);
            buf.erase(buf.begin(), buf.begin() + len);
            handleFrame(frame);
        }
    }
}

// Copies the profile's identity into holding registers 0–6 and its register maps into the banks,
// skipping entries outside 0..65535. The write hook comes from the profile.
Simulator::Simulator(Profile profile) : d(std::make_unique<Impl>())
{
    d->self = this;
    d->writeHook = profile.writeHook;
    d->profile = std::move(profile);
    // No coils or discrete inputs; 65536 holding and 65536 input registers.
    d->map = modbus_mapping_new(0, 0, kRegisters, kRegisters);
    const Profile &p = d->profile;
    uint16_t *h = d->map->tab_registers;
    h[0] = p.deviceType;
    h[1] = p.firmware;
    h[2] = p.serial;
    h[3] = p.slaveId;
    h[4] = p.baudCode;
    // Day goes in the high byte and month in the low byte: day 15, month 3 gives 0x0F03.
    h[5] = uint16_t(p.day << 8 | p.month);
    h[6] = p.year;
    for (const auto &[reg, value] : p.holding)
        if (reg >= 0 && reg < kRegisters)
            h[reg] = value;
    for (const auto &[reg, value] : p.input)
        if (reg >= 0 && reg < kRegisters)
            d->map->tab_input_registers[reg] = value;
    // Baud code 1 gives 19200, code 2 gives 57600, and any other code gives 9600.
    d->baud = p.baudCode == 1 ? 19200 : p.baudCode == 2 ? 57600 : 9600;
}

// stop() joins the thread before the map it uses is freed.
Simulator::~Simulator()
{
    stop();
    modbus_mapping_free(d->map);
}

// Does nothing if the thread already runs. Any setup failure undoes every earlier step through
// fail and returns false.
bool Simulator::start()
{
    if (d->thread.joinable())
        return true;
    auto fail = [this] {
        closeFd(d->masterFd);
        closeFd(d->slaveFd);
        for (int *p : {d->replyPipe, d->wakePipe}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        if (d->ctx)
            modbus_free(d->ctx);
        d->ctx = nullptr;
        d->path.clear();
        return false;
    };
    if (::openpty(&d->masterFd, &d->slaveFd, nullptr, nullptr, nullptr) != 0)
        return fail();
    // The slave end stays open here as well, so the master never sees a hang-up
    // while the program under test closes and reopens its port.
    termios tio{};
    if (::tcgetattr(d->slaveFd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(d->slaveFd, TCSANOW, &tio);
    }
    ::fcntl(d->masterFd, F_SETFL, ::fcntl(d->masterFd, F_GETFL) | O_NONBLOCK);
    ::fcntl(d->masterFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(d->slaveFd, F_SETFD, FD_CLOEXEC);
    // This slave path is what the program under test opens.
    const char *name = ::ptsname(d->masterFd);
    if (!name)
        return fail();
    d->path = name;
    // The reply pipe is non-blocking so draining it ends. The wake pipe blocks, and only stop()
    // writes its single byte.
    if (::pipe2(d->replyPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(d->wakePipe, O_CLOEXEC) != 0)
        return fail();
    // Only used to build answers: it writes into the pipe and never opens a device.
    d->ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!d->ctx)
        return fail();
    // libmodbus writes answers to this descriptor instead of the device it was created for.
    modbus_set_socket(d->ctx, d->replyPipe[1]);
    // libmodbus sleeps this long before answering a malformed count.
    modbus_set_response_timeout(d->ctx, 0, 1000);
    // The thread starts last, so every descriptor and ctx already exists when run() uses them.
    d->thread = std::thread([this] { d->run(); });
    return true;
}

// Sets stopping and notifies released so a held answer is let go, then wakes poll, joins and
// closes everything. stopping is reset so a later start() works.
void Simulator::stop()
{
    if (!d->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->released.notify_all();
    const uint8_t b = 1;
    // The wake byte is retried on EINTR so the join cannot wait forever on a missed wake.
    while (::write(d->wakePipe[1], &b, 1) < 0 && errno == EINTR) {
    }
    d->thread.join();
    d->stopping = false;
    closeFd(d->masterFd);
    closeFd(d->slaveFd);
    for (int *p : {d->replyPipe, d->wakePipe}) {
        closeFd(p[0]);
        closeFd(p[1]);
    }
    modbus_free(d->ctx);
    d->ctx = nullptr;
}

std::string Simulator::slavePath() const
{
    return d->path;
}

uint8_t Simulator::slaveId() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->idLocked();
}

// Only the low byte changes; the high byte of register 3 is kept.
void Simulator::setSlaveId(uint8_t id)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    uint16_t &r = d->map->tab_registers[3];
    r = uint16_t((r & 0xFF00) | id);
}

// Reads outside 0..65535 return 0, and writes there are ignored.
uint16_t Simulator::holding(int reg) const
{
    if (reg < 0 || reg >= kRegisters)
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->map->tab_registers[reg];
}

void Simulator::setHolding(int reg, uint16_t value)
{
    if (reg < 0 || reg >= kRegisters)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->map->tab_registers[reg] = value;
}

// Two separately locked reads. For register 65535 the high word reads as 0.
float Simulator::holdingFloat(int reg) const
{
    return registersToFloat(holding(reg), holding(reg + 1));
}

void Simulator::setHoldingFloat(int reg, float value)
{
    uint16_t lo, hi;
    floatToRegisters(value, lo, hi);
    setHolding(reg, lo);
    setHolding(reg + 1, hi);
}

uint16_t Simulator::input(int reg) const
{
    if (reg < 0 || reg >= kRegisters)
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->map->tab_input_registers[reg];
}

void Simulator::setInput(int reg, uint16_t value)
{
    if (reg < 0 || reg >= kRegisters)
        return;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->map->tab_input_registers[reg] = value;
}

float Simulator::inputFloat(int reg) const
{
    return registersToFloat(input(reg), input(reg + 1));
}

void Simulator::setInputFloat(int reg, float value)
{
    uint16_t lo, hi;
    floatToRegisters(value, lo, hi);
    setInput(reg, lo);
    setInput(reg + 1, hi);
}

std::vector<Request> Simulator::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

// Bumping the epoch stops an in-flight correction in handleFrame from touching a new entry at the
// old index.
void Simulator::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
    ++d->clearEpoch;
}

// Returns true once at least n requests have been logged since the last clear, and false on
// timeout.
bool Simulator::waitForRequests(size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->logged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return d->log.size() >= n; });
}

// nth counts answerable requests from now: 1 means the next request to this address. Targets are
// absolute numbers, so clearRequests does not cancel them.
void Simulator::dropAnswer(int nth)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Fault f;
    f.target = d->answerable + nth;
    f.drop = true;
    d->faults.push_back(f);
}

// Applies to a holding read whose start address is reg, and to that read only once.
void Simulator::dropAnswerToRead(uint16_t reg)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->droppedReads.push_back(reg);
}

void Simulator::corruptCrc(int nth)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Fault f;
    f.target = d->answerable + nth;
    f.corrupt = true;
    d->faults.push_back(f);
}

// Negative values become 0. firstBytes 0 sends nothing at first, then the whole answer after the
// pause.
void Simulator::splitAnswer(int nth, int firstBytes, int pauseMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Fault f;
    f.target = d->answerable + nth;
    f.splitFirst = std::max(0, firstBytes);
    f.splitPauseMs = std::max(0, pauseMs);
    d->faults.push_back(f);
}

void Simulator::exceptionAnswer(int nth, uint8_t exceptionCode)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Fault f;
    f.target = d->answerable + nth;
    f.exceptionCode = exceptionCode;
    d->faults.push_back(f);
}

void Simulator::setSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->silent = silent;
}

// While positive, the reader waits this long before each read and leaves the bytes on the line.
void Simulator::setReadDelay(int ms)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->readDelayMs = std::max(0, ms);
}

// Notifying after the change lets every answer waiting in handleFrame recheck the hold.
void Simulator::holdAnswers(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->holdAnswers = hold;
    }
    d->released.notify_all();
}

void Simulator::setWriteHook(WriteHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->writeHook = std::move(hook);
}

void Simulator::setRequestHook(RequestHook hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requestHook = std::move(hook);
}

int Simulator::baud() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->baud;
}

// Changes only the speed compared with the line; holding register 4 keeps its value.
void Simulator::setBaud(int baud)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->baud = baud;
}

// With enforcement on, requests at another pty speed are logged, but they are neither executed nor
// answered.
void Simulator::enforceLineSpeed(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->enforceSpeed = on;
}

} // namespace sim
