// The transport of the real main window against a simulated device on a pty.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/core/transport.h"
#include "platform/seriallink.h"
#include "platform/terminal.h"
#include "platform/wait.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <vector>

namespace {

struct Dispatch {
    uint8_t code;
    int length;
    std::vector<uint8_t> bytes;
};

// A device that decodes nothing, or what the test gives it.
struct StubDevice : Device {
    std::function<void(uint8_t, const RxFrame &)> receive;
    std::vector<DeviceTypeRow> Rows() const override { return {}; }
    bool Receive(int, uint8_t code, const RxFrame &frame) override
    {
        if (!receive)
            return false;
        receive(code, frame);
        return true;
    }
};

class TransportTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Only the transport is under test here: no device decoder takes part.
        for (DeviceTypeRow &row : Main()->DeviceTable.rows())
            row.device = &stub;
        ConnectSimulator();
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *rx, int n) {
            seen.push_back({code, n, std::vector<uint8_t>(rx, rx + n)});
        };
    }

    void sendRead(uint8_t code, uint16_t reg, uint16_t count)
    {
        PrepareRead(CommandBlock, code, 3, reg, count);
        CommandBlock.SlaveId = CurrentSlaveId;
        Main()->CmdTimerTimer();
    }

    std::vector<Dispatch> seen;
    StubDevice stub;
};

TEST_F(TransportTest, IdentificationIsDispatchedOnceWithNineteenBytes)
{
    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
    Pump(300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, RequestIdentify);
    ASSERT_EQ(seen[0].length, 19);
    EXPECT_EQ(RxRegister(seen[0].bytes.data(), 0), 101);   // device type of the generic profile
    EXPECT_EQ(RxRegister(seen[0].bytes.data(), 1), 310);
    // The buffer is cleared after every answer.
    for (uint8_t b : RxBuffer)
        ASSERT_EQ(b, 0);
}

TEST_F(TransportTest, AnswerInTwoPiecesIsDispatchedOnceWhenComplete)
{
    for (int r = 0; r < 14; ++r)
        device->setHolding(100 + r, uint16_t(0x1100 + r));
    device->splitAnswer(1, 20, 150);
    sendRead(RequestNone, 100, 14);   // 5 + 28 = 33 bytes
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
    Pump(200);
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].length, 33);
    EXPECT_EQ(RxRegister(seen[0].bytes.data(), 13), 0x110D);
}

TEST_F(TransportTest, ExceptionAnswerIsNeverDispatchedAndFlushedByTheNextSend)
{
    device->exceptionAnswer(1, 2);
    sendRead(RequestNone, 0, 7);
    ASSERT_TRUE(WaitUntil([&] { return Main()->ApdComPort1->bytesAvailable() == 5; }));
    Pump(200);
    EXPECT_TRUE(seen.empty());

    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
    ASSERT_EQ(seen.size(), 1u);
    // Had the 5 stale bytes stayed, the answer would start with them and fail its CRC.
    EXPECT_EQ(seen[0].length, 19);
    EXPECT_EQ(seen[0].bytes[1], 3);
}

TEST_F(TransportTest, CorruptedAnswerReachesNoDecoderAndLeavesBufferZero)
{
    device->corruptCrc(1);
    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitForRequests(1));
    Pump(400);
    EXPECT_TRUE(seen.empty());
    for (uint8_t b : RxBuffer)
        ASSERT_EQ(b, 0);
    // The request stays pending.
    EXPECT_EQ(CommandBlock.RequestCode, RequestIdentify);
}

// The device answers the earlier request only after the next one has gone out
// (its answer held until then), so the flush before the next one cannot take
// it: it arrives ahead of the awaited answer and must not spoil it.
TEST_F(TransportTest, EarlierAnswerArrivingAfterTheNextRequestSpoilsNothing)
{
    struct Case {
        const char *name;
        uint16_t earlierCount;    // registers the earlier read asks for
        bool exception;           // the earlier request is answered with an exception
        int splitFirst;           // the earlier answer in two pieces (-1: whole)
        bool awaitWrite;          // the awaited answer is a write's echo (8 bytes), else the identification (19)
    };
    const Case cases[] = {
        {"a probe's 7 bytes before the identification", 1, false, -1, false},
        {"a longer read before the identification", 14, false, -1, false},
        {"an exception before the identification", 7, true, -1, false},
        {"a longer read in two pieces before a write's echo", 14, false, 10, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        device->clearRequests();
        device->holdAnswers(true);
        if (c.exception)
            device->exceptionAnswer(1, 2);
        if (c.splitFirst >= 0)
            device->splitAnswer(1, c.splitFirst, 150);
        sendRead(RequestPhConfig, 100, c.earlierCount);
        ASSERT_TRUE(WaitForRequests(1));   // its answer now waits in the device
        if (c.awaitWrite) {
            PrepareSingleWrite(CommandBlock, 6, 300, 7);
            CommandBlock.SlaveId = 1;
            Main()->CmdTimerTimer();
        } else {
            sendRead(RequestIdentify, 0, 7);
        }
        device->holdAnswers(false);
        ASSERT_TRUE(WaitForRequests(2));
        ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
        // Both answers are in: nothing else is dispatched.
        ASSERT_TRUE(WaitUntil([&] { return Main()->ApdComPort1->bytesAvailable() == 0; }));
        Pump(100);
        ASSERT_EQ(seen.size(), 1u);
        if (c.awaitWrite) {
            EXPECT_EQ(seen[0].code, RequestNone);
            ASSERT_EQ(seen[0].length, 8);
            EXPECT_EQ(seen[0].bytes[1], 6);
            EXPECT_EQ(device->holding(300), 7);
        } else {
            EXPECT_EQ(seen[0].code, RequestIdentify);
            ASSERT_EQ(seen[0].length, 19);
            EXPECT_EQ(RxRegister(seen[0].bytes.data(), 0), 101);
            EXPECT_EQ(RxRegister(seen[0].bytes.data(), 1), 310);
        }
    }
}

TEST_F(TransportTest, FloatBlockWritesLandAsTheFloat)
{
    for (uint8_t function : {uint8_t(16), uint8_t(96)}) {
        device->clearRequests();
        const float value = function == 16 ? 1.0f : -12.375f;
        PrepareFloatWrite(CommandBlock, function, CurrentSlaveId, 20, value);
        Main()->CmdTimerTimer();
        EXPECT_EQ(CommandBlock.ByteCount, 0);
        ASSERT_TRUE(WaitForRequests(1));
        const sim::Request req = device->requests().at(0);
        EXPECT_EQ(req.function, function);
        EXPECT_EQ(req.address, 20);
        EXPECT_EQ(req.raw.size(), 13u);
        EXPECT_FLOAT_EQ(device->holdingFloat(20), value);
        // The echo of a write is taken and dropped by the general decoder.
        ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
        EXPECT_EQ(seen.back().code, RequestNone);
        seen.clear();
    }
}

TEST_F(TransportTest, BroadcastGoesToAddressZeroAndLeavesSlaveIdOne)
{
    PrepareSingleWrite(CommandBlock, 6, 3, 1);
    CommandBlock.SlaveId = 0;
    Main()->CmdTimerTimer();
    EXPECT_EQ(CommandBlock.SlaveId, 1);
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(device->requests().at(0).slave, 0);
    EXPECT_EQ(device->requests().at(0).function, 6);
}

TEST_F(TransportTest, FunctionSixteenWithoutDataSendsNothing)
{
    CommandBlock.FunctionCode = 16;
    CommandBlock.ByteCount = 0;
    Main()->CmdTimerTimer();
    EXPECT_TRUE(SentSoFar().empty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(TransportTest, CmdTimerSendsTwoHundredMillisecondsLater)
{
    PrepareRead(CommandBlock, RequestIdentify, 3, 0, 7);
    CommandBlock.SlaveId = 1;
    QObject context;   // its end drops the connection
    std::chrono::steady_clock::time_point sent{};
    // Connected after the program's own handler: the frame has gone out.
    QObject::connect(Main()->CmdTimer, &QTimer::timeout, &context, [&] { sent = std::chrono::steady_clock::now(); });
    const auto started = std::chrono::steady_clock::now();
    Main()->CmdTimer->start();
    // The timer needs the event loop, so wait with it running.
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_EQ(device->requests()[0].raw, std::vector<uint8_t>(TxFrame, TxFrame + 8));
    // Start and send both the program's own: a loaded machine delivers the tick late, never early.
    ASSERT_NE(sent, std::chrono::steady_clock::time_point{});
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(sent - started).count(), 195);
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
    EXPECT_FALSE(Main()->CmdTimer->isActive());
}

TEST_F(TransportTest, FirmwarePageLeavesTheBytesAlone)
{
    Main()->ShowPage(Main()->TabSheet28);
    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitForRequests(1));
    // The terminal took them ("e" is the low byte of the type 101).
    EXPECT_TRUE(WaitUntil([&] { return Main()->AdTerminal1->toPlainText().contains('e'); }));
    EXPECT_TRUE(seen.empty());
}

TEST_F(TransportTest, AnswerArrivingWhileADecoderWaitsIsStillDispatched)
{
    // A decoder that sends the next request and then waits: the answer is decoded
    // during the wait, as serial events are delivered to a waiting handler.
    int calls = 0;
    int callsAfterWait = 0;
    bool frameKept = false;
    Main()->DeviceTable.find(DevicePh)->pending = false;
    stub.receive = [&](uint8_t, const RxFrame &frame) {
        if (++calls == 1) {
            const RxFrame before = frame;
            sendRead(RequestPhConfig, 0, 7);   // another block: other bytes
            BusyWait(1000);
            callsAfterWait = calls;
            // The answer decoded meanwhile did not touch what this decoder reads.
            frameKept = frame == before;
        }
    };
    sendRead(RequestPhConfig, 20, 4);
    ASSERT_TRUE(WaitUntil([&] { return calls == 2 && callsAfterWait != 0; }));
    EXPECT_EQ(callsAfterWait, 2);
    EXPECT_TRUE(frameKept);
    EXPECT_EQ(device->requests().size(), 2u);
}

TEST_F(TransportTest, ClosedPortShowsTheMessageOncePerSend)
{
    Main()->ApdComPort1->close();
    sendRead(RequestIdentify, 0, 7);
    PrepareFloatWrite(CommandBlock, 16, 1, 20, 1.0f);
    Main()->CmdTimerTimer();
    EXPECT_EQ(CommandBlock.ByteCount, 0);   // the pending block write is dropped
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!", "COM Port not open !!!"}));
}

// The line gone under the program (the device's end closed, as an adapter
// pulled) before the port has reported it: the kernel refuses the frame.
TEST_F(TransportTest, AFrameRefusedByAGoneLineIsNotSentAndThePortCountsAsClosed)
{
    device->stop();
    PrepareFloatWrite(CommandBlock, 16, 1, 20, 1.0f);
    EXPECT_FALSE(Main()->CmdTimerTimer());
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Nothing sent: COM Port not open.");
    // Said once, by the port's failure, after the send has returned.
    EXPECT_TRUE(dialogs->messages().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs->messages().isEmpty(); }));
    EXPECT_EQ(dialogs->messages(), QStringList{"COM Port not open !!!"});

    // Every send after it is refused as on a closed port, until a port is chosen again.
    sendRead(RequestIdentify, 0, 7);
    EXPECT_EQ(dialogs->messages(), QStringList({"COM Port not open !!!", "COM Port not open !!!"}));
    ConnectSimulator();
    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
    // The frame the gone line refused never reaches the new device.
    EXPECT_TRUE(DeviceWrites().empty());
    EXPECT_EQ(dialogs->messages().size(), 2);
}

TEST_F(TransportTest, PcBaudRateReopensThePort)
{
    Main()->show();
    Main()->ShowPage(Main()->TabSheet1);
    ChooseComboItemAsUser(Main()->ComboBox14, 1);
    EXPECT_TRUE(Main()->ApdComPort1->isOpen());
    EXPECT_EQ(Main()->ApdComPort1->baudRate(), 19200);
    sendRead(RequestIdentify, 0, 7);
    ASSERT_TRUE(WaitUntil([&] { return !seen.empty(); }));
}

} // namespace
