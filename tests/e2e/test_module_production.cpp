// The modules' shared production page "Fert Ostrel": its panels per type, the
// serial number and date writes, the pre coefficients and the pre-calibration
// on the fitting page.
#include "e2e/test_module_fixture.h"

#include "app/core/identify.h"
#include "devices/conductivity/Fitting.h"
#include "platform/core/number_text.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace {

class ProductionTest : public ModuleFixture {
protected:
    // Pre-calibration shows only the first order button, hides Button15, shows Button16, and tags
    // Button109 with 1.
    bool PreCalibrationShown() const
    {
        TFittingPage *f = Fitting();
        for (int k = 1; k < 5; ++k)
            if (!f->OrderButtons[size_t(k)]->isHidden())
                return false;
        return f->Button15->isHidden() && !f->Button16->isHidden() && Tag(Production()->Button109) == 1;
    }

    // The ordinary fitting view is the reverse: all order buttons and Button15 are shown, Button16
    // is hidden, and Button109 carries tag 0.
    bool OrdinaryFittingShown() const
    {
        TFittingPage *f = Fitting();
        for (QToolButton *b : f->OrderButtons)
            if (b->isHidden())
                return false;
        return !f->Button15->isHidden() && f->Button16->isHidden() && Tag(Production()->Button109) == 0;
    }
};

TEST_F(ProductionTest, ProductionChildOpensThePageWithThePanelsOfTheType)
{
    ConnectModule("ph");
    TModuleProductionPage *p = Production();
    // The timer is started so the test can show that opening the page stops reading.
    Main()->ReadTimer->start();
    ClickTreeChild(ModuleNode::Production);
    ASSERT_EQ(Current(), p->TabSheet8);
    EXPECT_FALSE(Main()->ReadTimer->isActive());
    EXPECT_EQ(Main()->DeviceNode->child(ModuleNode::Production)->text(0), "Production");
    // For pH, only the first channel panel is shown.
    EXPECT_TRUE(p->Panel44->isVisible());
    EXPECT_FALSE(p->Panel49->isVisible());
    EXPECT_EQ(p->Label152->text(), "Pre Coefficients");

    struct Case {
        int type;
        bool channel1, channel2;
        const char *caption1, *caption2;
    };
    const Case cases[] = {
        {DeviceRelais, false, false, "Pre Coefficients", "Pre Coefficients Current 2"},
        {DeviceStrom, true, true, "Pre Coefficients Current 1", "Pre Coefficients Current 2"},
        {DeviceVoltage, true, true, "Pre Coefficients Voltage 1", "Pre Coefficients Voltage 2"},
        {DeviceIse, true, false, "Pre Coefficients", "Pre Coefficients Voltage 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The type is changed directly, and the page is left and shown again so its panels and
        // captions follow the new type.
        Main()->DeviceType = c.type;
        Main()->ShowPage(Main()->TabSheet2);
        Main()->ShowPage(p->TabSheet8);
        EXPECT_EQ(p->Panel44->isVisible(), c.channel1);
        EXPECT_EQ(p->Panel49->isVisible(), c.channel2);
        EXPECT_EQ(p->Label152->text(), c.caption1);
        EXPECT_EQ(p->Label213->text(), c.caption2);
    }
}

TEST_F(ProductionTest, PreCoefficientWrites)
{
    ConnectModule("ph");
    TModuleProductionPage *p = Production();
    ClickTreeChild(ModuleNode::Production);
    // A comma decimal is accepted and written as 0.5.
    Type(p->Edit92, "0,5");
    EXPECT_EQ(Tag(p->Edit92), 1);
    // Typing on the production page leaves the module page's coefficient edit with the default
    // palette.
    EXPECT_TRUE(Module()->CoefficientEdits[0][0]->palette() == QPalette());   // no other page marked
    device->clearRequests();
    ClickAsUser(p->Button107);
    ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
    // Modbus function 16 (write multiple registers) at register 16 carries the float A10.
    EXPECT_EQ(device->requests()[0].function, 16);
    EXPECT_EQ(device->requests()[0].address, 16);
    EXPECT_FLOAT_EQ(device->holdingFloat(16), 0.5f);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Write new pre coefficient A10");
    // A successful write clears the edit's mark.
    EXPECT_EQ(Tag(p->Edit92), 0);

    // A text that is not a number raises one message, and nothing is sent within 200 ms.
    Type(p->Edit93, "x");
    device->clearRequests();
    ClickAsUser(p->Button108);
    EXPECT_EQ(dialogs->messages().size(), 1);
    Pump(200);
    EXPECT_TRUE(device->requests().empty());

    // Both: Cancel sends nothing; Yes sends A10, then A11, each on its own.
    Type(p->Edit93, "1.02");
    // Cancel sends nothing; Yes writes register 16 and then 18.
    WriteBothAfterQuestion(p->Button110, "   Write Pre-Calibration coefficients?   ", {16, 18});
    EXPECT_FLOAT_EQ(device->holdingFloat(18), 1.02f);
}

TEST_F(ProductionTest, PreCalibrationAppliesItsFitAsA10AndA11UntilTheFittingPageIsLeft)
{
    ConnectModule("ph");
    TModuleProductionPage *p = Production();
    ClickTreeChild(ModuleNode::Production);
    dialogs->asked.clear();
    // Starting pre-calibration first warns the user to reset A10 and A11, then opens the fitting
    // page.
    ClickAsUser(p->Button109);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], "Pre-Calibration: first, set A10 = 0 and A11 = 1 !");
    ASSERT_EQ(Current(), Fitting()->TabSheet6);
    EXPECT_TRUE(PreCalibrationShown());

    // Slope (6.5 - 2.5) / (3 - 1) = 2 and intercept 2.5 - 2·1 = 0.5, written as A10 = 0.5 and A11
    // = 2.
    FitOrderOne({{"1", "2.5"}, {"3", "6.5"}});   // c0 = 0.5, c1 = 2
    device->clearRequests();
    dialogs->questionAnswers = {true};
    ClickAsUser(Fitting()->Button16);
    EXPECT_EQ(dialogs->asked.back().text, "   Write Pre-Calibration coefficients?   ");
    ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 5000));
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({16, 18}));
    EXPECT_FLOAT_EQ(device->holdingFloat(16), 0.5f);
    EXPECT_FLOAT_EQ(device->holdingFloat(18), 2.0f);
    EXPECT_EQ(ConfigReads().size(), 3u);   // then re-read
    // Both pre coefficient edits lose their marks after the run.
    EXPECT_EQ(Tag(p->Edit92), 0);
    EXPECT_EQ(Tag(p->Edit93), 0);

    // Leaving the fitting page ends the mode.
    ClickTreeChild(ModuleNode::Parameter);
    EXPECT_EQ(Current(), Module()->OptionsPage);
    EXPECT_TRUE(OrdinaryFittingShown());
}

// The ion-selective module fits against log10 of the references, but not
// while a pre-calibration runs.
TEST_F(ProductionTest, IsePreCalibrationFitsTheValuesThemselves)
{
    ConnectModule("ise");
    ClickTreeChild(ModuleNode::Production);
    ClickAsUser(Production()->Button109);
    ASSERT_EQ(Current(), Fitting()->TabSheet6);
    FitOrderOne({{"1", "10"}, {"2", "20"}});
    // Plain values: (20 - 10) / (2 - 1) = 10.
    EXPECT_NEAR(FitCoefficients[1], 10.0, 1e-9);

    ClickTreeChild(ModuleNode::Parameter);
    ClickTreeChild(ModuleNode::Calibration);
    // Opening Calibration reaches the fitting page only after a wait, so the test waits up to 1 s.
    ASSERT_TRUE(WaitUntil([&] { return Current() == Fitting()->TabSheet6; }, 1000));
    EXPECT_TRUE(OrdinaryFittingShown());
    FitOrderOne({{"1", "10"}, {"2", "20"}});
    // The log fit gives (log10 20 - log10 10) / 1 = log10 20 - 1, about 0.301.
    EXPECT_NEAR(FitCoefficients[1], std::log10(20.0) - 1.0, 1e-9);
}

TEST_F(ProductionTest, SerialNumberAndDateAreWrittenWhereIdentificationReadsThem)
{
    ConnectModule("ph");
    TModuleProductionPage *p = Production();
    ClickTreeChild(ModuleNode::Production);

    // A non-number, zero, 65536 (beyond 16 bits) and an empty text are each refused with one
    // message and no request.
    for (const char *typo : {"abc", "0", "65536", ""}) {
        SCOPED_TRACE(typo);
        Type(p->Edit91, typo);
        device->clearRequests();
        dialogs->asked.clear();
        ClickAsUser(p->Button105);
        EXPECT_EQ(dialogs->messages().size(), 1);
        Pump(300);
        EXPECT_TRUE(device->requests().empty());
    }

    Type(p->Edit91, "4711");
    device->clearRequests();
    ClickAsUser(p->Button105);
    // The wait ends when the main window shows the number read back.
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit3->text() == "4711"; }, 2000));
    ASSERT_GE(device->requests().size(), 2u);
    // Modbus function 6 (write single register) puts 4711 in register 2, then function 3 reads
    // from register 0.
    EXPECT_EQ(device->requests()[0].function, 6);
    EXPECT_EQ(device->requests()[0].address, 2);
    EXPECT_EQ(device->requests()[0].countOrValue, 4711);
    EXPECT_EQ(device->requests()[1].function, 3);
    EXPECT_EQ(device->requests()[1].address, 0);
    EXPECT_EQ(Main()->DeviceType, DevicePh);   // a read-back, not a new identification

    const QDate today = QDate::currentDate();
    // Both registers are zeroed and Edit6 is cleared, so the values seen afterwards come from this
    // write.
    device->setHolding(5, 0);
    device->setHolding(6, 0);
    Main()->Edit6->clear();
    device->clearRequests();
    ClickAsUser(p->Button106);
    // Day, month and year joined by dots, with no leading zeros.
    const QString expected = QString("%1.%2.%3").arg(today.day()).arg(today.month()).arg(today.year());
    ASSERT_TRUE(WaitUntil([&] { return Main()->Edit6->text() == expected; }, 2000));
    EXPECT_EQ(device->holding(5), DayMonthRegister(today.day(), today.month()));
    EXPECT_EQ(device->holding(6), today.year());
    // Register 5 is written before register 6, and nothing else is written.
    EXPECT_EQ(WrittenRegisters(), std::vector<uint16_t>({5, 6}));
    // The production page shows the same date text.
    EXPECT_EQ(p->Edit94->text(), expected);
}

} // namespace
