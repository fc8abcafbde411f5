// A second-generation sensor (oil-in-water or turbidity) on the simulator,
// identified and read by the program, with the main window shown so that
// clicks go through it.
#pragma once

#include "e2e/test_qj_oil_fixture.h"
#include "support/sim_requests.h"

#include "devices/turbidity_oil/Main_qj_oil2.h"
#include "devices/turbidity_oil/Main_turbidity2.h"
#include "devices/turbidity_oil/Wiper.h"
#include "platform/core/number_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStatusBar>


class PlusFixture : public QjOilFixture {
protected:
    // Counts the live answers of the type with this answer code.
    explicit PlusFixture(uint8_t liveCode) : liveCode(liveCode) {}
    void SetUp() override
    {
        QjOilFixture::SetUp();
        Main()->DispatchObserver = [this](uint8_t code, const uint8_t *, int) { live += code == this->liveCode; };
    }
    void TearDown() override
    {
        for (QTimer *t : {Main()->ReadTimer, Main()->KonfigTimer, Main()->KoeffTimer})
            t->stop();
        if (device)
            device->setRequestHook(nullptr);
        QjOilFixture::TearDown();
    }

    // A sensor of the profile (registers overridden), identified, its configuration read.
    void ConnectPlus(const std::string &profile, const std::map<int, uint16_t> &holding = {})
    {
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        ConnectIdentified(profile, 310, holding);
        ASSERT_TRUE(WaitForRead(1));
        RecordTimes();
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }

    QWidget *Counter() const { return Main()->Page(Main()->ConnectedRow()->optionsPage); }
    // `reads` complete configuration reads since the requests were last cleared.
    bool WaitForRead(int reads, int timeoutMs = 6000)
    {
        return WaitUntil([&] { return ReadCount(218, 1) >= reads && Tag(Counter()) == 0; }, timeoutMs);
    }
    // (register, count) of the configuration reads, identification left out.
    std::vector<std::pair<int, int>> Reads() const
    {
        std::vector<std::pair<int, int>> out;
        for (const auto &read : ConfigReadsOf(*device))
            if (read.first >= 7)
                out.push_back(read);
        return out;
    }
    // Chooses an item with the keyboard, as the operator does.
    void Choose(QComboBox *combo, int index)
    {
        combo->setFocus();
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index);
    }
    QStringList Children() const
    {
        QStringList out;
        for (int i = 0; i < Main()->DeviceNode->childCount(); ++i)
            out << Main()->DeviceNode->child(i)->text(0);
        return out;
    }
    static bool Red(const QWidget *w) { return w->palette().color(QPalette::Window) == QColor(Qt::red); }
    QString Status() const { return Main()->statusBar()->currentMessage(); }

    TQjOil2Pages *Oil2() const { return Main()->findChild<TQjOil2Pages *>("QjOil2Pages"); }
    TTurbidity2Pages *Turb2() const { return Main()->findChild<TTurbidity2Pages *>("Turbidity2Pages"); }
    TWiperPage *Wiper() const { return Main()->findChild<TWiperPage *>("WiperPage"); }

    uint8_t liveCode;
    int live = 0;
};
