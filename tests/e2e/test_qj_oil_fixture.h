// An oil-in-water sensor on the simulator, identified and read by the program,
// with the main window shown so that clicks go through it.
#pragma once

#include "support/app_fixture.h"
#include "support/user_input.h"

#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/turbidity_oil/Main_qj_oil.h"
#include "sim/simulator.h"

#include "devices/conductivity/Fitting.h"
#include "platform/core/number_text.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

class QjOilFixture : public AppFixture {
protected:
    using Clock = std::chrono::steady_clock;

    void TearDown() override
    {
        for (QTimer *t : {Main()->ReadTimer, Main()->KonfigTimer, Main()->KoeffTimer})
            t->stop();
        if (device)
            device->setRequestHook(nullptr);
        AppFixture::TearDown();
    }

    // From now on each request is kept with the time the device received it.
    void RecordTimes()
    {
        device->setRequestHook([this](const sim::Request &r) {
            std::lock_guard<std::mutex> lock(mutex);
            times.emplace_back(r, r.received);
        });
    }
    std::vector<std::pair<sim::Request, Clock::time_point>> Timed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
    void ClearRequests()
    {
        device->clearRequests();
        std::lock_guard<std::mutex> lock(mutex);
        times.clear();
    }
    static long long Ms(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    }
    static std::vector<uint8_t> FloatBytes(float v)
    {
        std::vector<uint8_t> b(4);
        PackFloat(v, b.data());
        return b;
    }
    // Typed as a person types it.
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        ASSERT_EQ(edit->text(), text);
    }
    // The status texts shown from now on.
    void WatchStatus()
    {
        QObject::connect(Main()->statusBar(), &QStatusBar::messageChanged, Main(), [this](const QString &t) {
            if (!t.isEmpty())
                statusTexts << t;
        });
    }
    // The fitting page opened through "Calibration", its table filled with (raw, measured) points.
    void EnterFittingPoints(const std::vector<std::pair<const char *, const char *>> &points)
    {
        auto *fitting = Main()->findChild<TFittingPage *>("FittingPage");
        OpenNode("Calibration");
        ASSERT_TRUE(WaitUntil([&] { return Current() == fitting->TabSheet6; }, 1000));
        while (fitting->ValueListEditor1->rowCount() < int(points.size()))
            QTest::keyClick(fitting->ValueListEditor1, Qt::Key_Return);
        for (int i = 0; i < int(points.size()); ++i) {
            fitting->ValueListEditor1->item(i, 0)->setText(points[size_t(i)].first);
            fitting->ValueListEditor1->item(i, 1)->setText(points[size_t(i)].second);
        }
    }

    // A sensor of this firmware (registers overridden), identified, its configuration read.
    void ConnectQjOil(int firmware = 221, const std::map<int, uint16_t> &holding = {})
    {
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        ConnectIdentified("qjoil", firmware, holding);
        ASSERT_TRUE(WaitForConfigurationRead());
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
    }

    bool WaitForConfigurationRead(int timeoutMs = 4000)
    {
        return WaitUntil([&] { return ReadCount(20, 12) > 0 && Tag(Oil()->TabSheet10) == 0; }, timeoutMs);
    }

    int ReadCount(uint16_t reg, uint16_t count) const
    {
        int n = 0;
        for (const sim::Request &r : device->requests())
            n += r.function == 3 && r.address == reg && r.countOrValue == count;
        return n;
    }

    // (register, count) of the configuration reads, in order.
    std::vector<std::pair<int, int>> ConfigReads() const
    {
        std::vector<std::pair<int, int>> out;
        for (const sim::Request &r : device->requests())
            if (r.function == 3 && r.address != 0 && r.address != 2)
                out.emplace_back(r.address, r.countOrValue);
        return out;
    }

    std::vector<sim::Request> Writes() const { return DeviceWrites(); }

    // The data bytes of a block write (after the byte count, before the CRC).
    static std::vector<uint8_t> BlockData(const sim::Request &r)
    {
        return r.raw.size() > 9 ? std::vector<uint8_t>(r.raw.begin() + 7, r.raw.end() - 2) : std::vector<uint8_t>();
    }

    // The one write the device got: its function, register and value (a single
    // write's two bytes) or float (a block write's four bytes).
    void ExpectOneWrite(int function, uint16_t reg, const std::vector<uint8_t> &data) const
    {
        const std::vector<sim::Request> writes = Writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].function, function);
        EXPECT_EQ(writes[0].address, reg);
        if (data.size() == 2)
            EXPECT_EQ(writes[0].countOrValue, data[0] << 8 | data[1]);
        else
            EXPECT_EQ(BlockData(writes[0]), data);
    }

    // A click on a node's label, as a person gives it.
    void ClickNode(QTreeWidgetItem *node)
    {
        QCoreApplication::processEvents();
        const QRect rect = Main()->TreeView1->visualItemRect(node);
        ClickAsUserAt(Main()->TreeView1->viewport(), QPoint(rect.left() + 8, rect.center().y()));
    }

    // Selects a page through its device-tree node.
    void OpenNode(const QString &text)
    {
        ASSERT_NE(Main()->DeviceNode, nullptr);
        for (int i = 0; i < Main()->DeviceNode->childCount(); ++i)
            if (Main()->DeviceNode->child(i)->text(0) == text) {
                ClickNode(Main()->DeviceNode->child(i));
                return;
            }
        FAIL() << "no node " << text.toStdString();
    }

    // The device node's children as shown.
    QStringList Children() const
    {
        QStringList out;
        for (int i = 0; i < Main()->DeviceNode->childCount(); ++i)
            out << Main()->DeviceNode->child(i)->text(0);
        return out;
    }

    QWidget *Current() const { return Main()->PageControl1->currentWidget(); }
    TQjOilPages *Oil() const { return Main()->findChild<TQjOilPages *>("QjOilPages"); }

    QTemporaryDir dir;
    QStringList statusTexts;

private:
    std::mutex mutex;
    std::vector<std::pair<sim::Request, Clock::time_point>> times;
};
