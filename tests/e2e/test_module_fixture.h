// An analysis module on the simulator, identified and read by the program,
// with the main window shown so that clicks go through it.
#pragma once

#include "support/app_fixture.h"
#include "support/main_input.h"
#include "support/sim_requests.h"
#include "support/user_input.h"

#include "app/PageFamilies.h"
#include "app/Tags.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Fitting.h"
#include "devices/modules/Main_module.h"
#include "devices/modules/ProductionPage.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <map>
#include <utility>

// The radios, settings (a choice by its panel) and coefficient edits that carry a change mark.
inline QStringList MarkedControls(TModulePage *m)
{
    QStringList marked;
    QList<QWidget *> controls;
    for (const auto &sw : m->Switches)
        controls << sw[0] << sw[1];
    for (size_t k = 0; k < m->SettingControls.size(); ++k)
        controls << (m->Row().settings[k].panel.isEmpty() ? m->SettingControls[k]
                                                            : m->SettingControls[k]->parentWidget());
    for (const auto &group : m->CoefficientEdits)
        for (QLineEdit *e : group)
            controls << e;
    for (QWidget *w : controls)
        if (Tag(w) == 1 || ShowsMark(w))
            marked << w->objectName();
    return marked;
}

class ModuleFixture : public AppFixture {
protected:
    // Identifies the module of this profile at `slave` and waits until its
    // configuration read has ended.
    void ConnectModule(const char *profile, uint8_t slave = 1, const std::map<int, uint16_t> &holding = {})
    {
        sim::Profile p = sim::profileByName(profile);
        p.slaveId = slave;
        for (const auto &[reg, value] : holding)
            p.holding[reg] = value;
        ResetProductionRecords();
        ASSERT_TRUE(dir.isValid());
        Main()->StartDirectory = dir.path();
        Main()->TempPath = dir.path();
        ConnectSimulator(p);
        CurrentSlaveId = slave;
        CommandBlock.SlaveId = slave;
        Main()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        Identify();
        ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == p.deviceType; }, 2000));
        ASSERT_TRUE(WaitForConfigurationRead());
    }

    // A fresh program and simulator for another module (or the same one with other registers).
    void Reconnect(const char *profile, const std::map<int, uint16_t> &holding = {})
    {
        if (device) {
            TearDown();
            SetUp();
        }
        ConnectModule(profile, 1, holding);
    }

    bool WaitForConfigurationRead(int timeoutMs = 4000)
    {
        return WaitUntil([&] { return LastStepRead() && Tag(Module()->OptionsPage) == 0; }, timeoutMs);
    }

    // The last step of the module's configuration read was requested.
    bool LastStepRead() const
    {
        const ModuleReadStep &last = Module()->Row().readSteps.back();
        return Read(last.start, last.count);
    }

    bool Read(uint16_t reg, uint16_t count) const { return WasRead(*device, reg, count); }
    // (register, count) of the configuration reads, in order.
    std::vector<std::pair<int, int>> ConfigReads() const { return ConfigReadsOf(*device); }
    std::vector<sim::Request> Writes() const { return WritesOf(*device); }

    std::vector<uint16_t> WrittenRegisters() const
    {
        std::vector<uint16_t> out;
        for (const sim::Request &w : Writes())
            out.push_back(w.address);
        return out;
    }

    // The write-changes run has ended and the configuration was read back.
    bool RunEnded() const
    {
        return !Main()->KonfigTimer->isActive() && Tag(Main()->KonfigTimer) == 99 && LastStepRead()
            && Tag(Module()->OptionsPage) == 0;
    }

    TModulePage *Module() const
    {
        return Main()->findChild<TModulePage *>("ModulePage" + QString::number(Main()->DeviceType));
    }
    TModuleProductionPage *Production() const
    {
        return Main()->findChild<TModuleProductionPage *>("ModuleProductionPage");
    }
    QWidget *Current() const { return Main()->PageControl1->currentWidget(); }
    TFittingPage *Fitting() const { return Main()->findChild<TFittingPage *>("FittingPage"); }

    // Saves the settings file of the connected module into the test folder; its lines split at LF.
    QList<QByteArray> SaveSettings(const QString &name)
    {
        const QString file = dir.filePath(name);
        dialogs->fileAnswers.push_back(file);
        ChooseFromMenu(Main(), Main()->Save1);
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll().split('\n') : QList<QByteArray>();
    }

    // A "write" of both pre coefficients: Cancel sends nothing, Yes writes `registers` in order.
    void WriteBothAfterQuestion(QPushButton *both, const QString &question, const std::vector<uint16_t> &registers)
    {
        device->clearRequests();
        dialogs->questionAnswers = {false};
        ClickAsUser(both);
        Pump(600);
        EXPECT_TRUE(device->requests().empty());
        dialogs->questionAnswers = {true};
        ClickAsUser(both);
        EXPECT_EQ(dialogs->asked.back().text, question);
        ASSERT_TRUE(WaitUntil([&] { return RunEnded(); }, 5000));
        EXPECT_EQ(WrittenRegisters(), registers);
    }

    // Fills the fitting table with (raw, reference) rows and fits a straight line.
    void FitOrderOne(const std::vector<std::pair<const char *, const char *>> &rows)
    {
        TFittingPage *f = Fitting();
        while (f->ValueListEditor1->rowCount() < int(rows.size()))
            QTest::keyClick(f->ValueListEditor1, Qt::Key_Return);
        for (size_t r = 0; r < rows.size(); ++r) {
            f->ValueListEditor1->item(int(r), 0)->setText(rows[r].first);
            f->ValueListEditor1->item(int(r), 1)->setText(rows[r].second);
        }
        ClickAsUser(f->OrderButtons[0]);
        ASSERT_TRUE(f->FitValid());
    }

    // Clicks the label of the device node's child `index`, as a person does.
    void ClickTreeChild(int index)
    {
        QTreeWidgetItem *node = Main()->DeviceNode->child(index);
        const QRect r = Main()->TreeView1->visualItemRect(node);
        ClickAsUserAt(Main()->TreeView1->viewport(), r.topLeft() + QPoint(6, r.height() / 2));
    }

    // Presses a button that sends one setting at once. `reg` 0: its text must
    // be refused (one message, nothing sent, the status bar as it was);
    // otherwise one request of `function` to `reg` and `status` shown.
    void ExpectSingleWrite(QPushButton *button, uint8_t function, int reg, const char *status)
    {
        device->clearRequests();
        dialogs->asked.clear();
        Main()->statusBar()->showMessage("before");
        ClickAsUser(button);
        if (reg == 0) {
            Pump(300);
            EXPECT_TRUE(device->requests().empty());
            EXPECT_EQ(dialogs->messages().size(), 1);
            EXPECT_EQ(Main()->statusBar()->currentMessage(), "before");
            return;
        }
        ASSERT_TRUE(device->waitForRequests(1, kWaitMs));
        EXPECT_EQ(device->requests()[0].function, function);
        EXPECT_EQ(device->requests()[0].address, reg);
        EXPECT_EQ(Main()->statusBar()->currentMessage(), status);
        EXPECT_TRUE(dialogs->messages().isEmpty());
    }

    // Replaces an edit's text by typing.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir dir;
};

// Tree children of a module: Info, Parameter, Calibration, Measuring, Production.
namespace ModuleNode {
constexpr int Parameter = 1, Calibration = 2, Measuring = 3, Production = 4;
} // namespace ModuleNode
