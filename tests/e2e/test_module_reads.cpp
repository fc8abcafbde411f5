// The current and voltage input modules' "write changes" leaves the
// termination to its own button; a module's read toggle shows the one reading
// state.
#include "e2e/test_module_fixture.h"

#include <algorithm>

namespace {

class ModuleReadsTest : public ModuleFixture {
protected:
    size_t LiveReads() const
    {
        size_t n = 0;
        for (const sim::Request &r : device->requests())
            n += r.function == 4;
        return n;
    }
    int MeasuringChild() const
    {
        for (int i = 0; i < Main()->DeviceNode->childCount(); ++i)
            if (Main()->DeviceNode->child(i)->text(0) == "Measuring")
                return i;
        return -1;
    }
};

// A marked termination (also one a stalled read left marked) is not written
// by "write changes"; its own "write" button writes it.
TEST_F(ModuleReadsTest, CurrentAndVoltageWriteChangesSendNoTermination)
{
    struct Case {
        const char *profile;
        const char *terminationWrite;
    };
    const Case cases[] = {{"strom", "Button147"}, {"voltage", "Button247"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        Reconnect(c.profile);
        TModulePage *m = Module();
        ClickTreeChild(ModuleNode::Parameter);
        ASSERT_EQ(Current(), m->OptionsPage);
        QRadioButton *other = m->TerminationOn->isChecked() ? m->TerminationOff : m->TerminationOn;
        ClickAsUserAt(other, QPoint(8, other->height() / 2));
        ASSERT_EQ(Tag(other), 1);
        Type(m->CoefficientEdits[0][1], "1,25");

        device->clearRequests();
        dialogs->questionAnswers = {true};
        ClickAsUser(m->WriteChanges);
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 9000));
        const std::vector<uint16_t> written = WrittenRegisters();
        ASSERT_FALSE(written.empty());   // the coefficient went out
        EXPECT_EQ(std::count(written.begin(), written.end(), uint16_t(211)), 0);

        // The termination's own button writes it.
        ClickTreeChild(ModuleNode::Parameter);
        ClickAsUserAt(other, QPoint(8, other->height() / 2));
        device->clearRequests();
        ASSERT_EQ(m->TerminationWrite->objectName(), c.terminationWrite);
        ClickAsUser(m->TerminationWrite);
        ASSERT_TRUE(WaitUntil([&] { return !Writes().empty(); }));
        EXPECT_EQ(Writes()[0].address, 211);
        EXPECT_EQ(Writes()[0].countOrValue, other == m->TerminationOn ? 1 : 0);
    }
}

// The measuring page's toggle of a module: "read", another page, back; it shows
// the reading that runs and one press stops it, the next starts it.
TEST_F(ModuleReadsTest, ModuleReadTogglesShowTheOneReadingState)
{
    for (const char *profile : {"ph", "strom", "puls"}) {
        SCOPED_TRACE(profile);
        Reconnect(profile);
        TModulePage *m = Module();
        ASSERT_NE(m->ReadButton, nullptr);
        const int measuring = MeasuringChild();
        ASSERT_GE(measuring, 0);
        ClickTreeChild(measuring);
        ASSERT_TRUE(Current()->isAncestorOf(m->ReadButton));
        ClickAsUser(m->ReadButton);
        size_t before = LiveReads();
        ASSERT_TRUE(WaitUntil([&] { return LiveReads() >= before + 2; }));
        EXPECT_EQ(Tag(m->ReadButton), 1);

        ClickTreeChild(0);   // Info
        ClickTreeChild(measuring);
        const bool reading = Main()->ReadTimer->isActive();
        EXPECT_EQ(Tag(m->ReadButton), reading ? 1 : 0);
        EXPECT_EQ(Tag(Main()->SpeedButton2), reading ? 1 : 0);
        ClickAsUser(m->ReadButton);
        EXPECT_NE(Main()->ReadTimer->isActive(), reading);
        if (!reading) {
            before = LiveReads();
            EXPECT_TRUE(WaitUntil([&] { return LiveReads() >= before + 2; }));
            ClickAsUser(m->ReadButton);
        }
        EXPECT_FALSE(Main()->ReadTimer->isActive());
        EXPECT_EQ(Tag(m->ReadButton), 0);
    }
}

} // namespace
