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

#include "platform/core/number_text.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

class QjOilFixture : public AppFixture {
protected:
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

    // ---- what the device received, and when ----
    using Clock = std::chrono::steady_clock;
    void RecordRequestTimes()
    {
        device->setRequestHook([this](const sim::Request &r) {
            std::lock_guard<std::mutex> lock(mutex);
            times.emplace_back(r, Clock::now());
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
    // Replaces the edit's text by typing, as the operator does.
    void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        ASSERT_EQ(edit->text(), text);
    }

    QWidget *Current() const { return Main()->PageControl1->currentWidget(); }
    TQjOilPages *Oil() const { return Main()->findChild<TQjOilPages *>("QjOilPages"); }

    QTemporaryDir dir;
    std::mutex mutex;
    std::vector<std::pair<sim::Request, Clock::time_point>> times;
};
