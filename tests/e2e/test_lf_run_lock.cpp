// A conductivity run holds the line against the simulated sensor: the menus
// and the tree work again after every kind of run, nothing the run did not
// send goes out while it lasts, and closing the program ends the run first.
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"

#include "app/RunLock.h"
#include "devices/conductivity/Nasstest.h"
#include "platform/localisation.h"
#include "platform/seriallink.h"
#include "platform/wait.h"
#include "protocols/SettingsValues.h"
#include "protocols/TestProtokoll.h"
#include "protocols/core/test_values.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/qtestspontaneevent.h>
#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <set>

namespace {

const char *const kRunGoingOn = "A run is going on: nothing is sent until it has ended.";
// What the test-protocol window says of a press refused beside its coil test.
const char *const kCoilTestRuns = "Bitte warten, Spulen-Test l\u00E4uft noch!";

// Runs `action` once, in the middle of a run, when `when` first holds.
class DuringRun {
public:
    DuringRun(std::function<bool()> when, std::function<void()> action)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, when, action] {
            if (!when())
                return;
            m_timer.stop();
            m_ran = true;
            action();
        });
        m_timer.start(5);
    }
    bool Ran() const { return m_ran; }

private:
    QTimer m_timer;
    bool m_ran = false;
};

using Clock = std::chrono::steady_clock;
using Spans = std::vector<std::pair<Clock::time_point, Clock::time_point>>;

// How long the handlers that ran in `spans` held a run between `from` and
// `to`: a run waiting in its event loop goes on only once the handler of the
// moment has returned.
long long HeldMs(const Spans &spans, Clock::time_point from, Clock::time_point to)
{
    Clock::duration held{};
    for (const auto &[start, end] : spans)
        if (end > from && start < to)
            held += std::min(end, to) - std::max(start, from);
    return std::chrono::duration_cast<std::chrono::milliseconds>(held).count();
}

// The runs of the handlers of watched buttons, however they were pressed:
// each from its button's release to the end of its click, and whether it ran
// the event loop inside (a wait, a box).
class HandlerRuns {
public:
    void Watch(QAbstractButton *button)
    {
        QObject::connect(button, &QAbstractButton::released, &m_guard, [this] {
            m_probeRan = false;
            m_start = Clock::now();
            QTimer::singleShot(0, &m_guard, [this] { m_probeRan = true; });
        });
        // Connected after the button's own handler: it runs once that one has returned.
        QObject::connect(button, &QAbstractButton::clicked, &m_guard, [this, button] {
            spans.emplace_back(m_start, Clock::now());
            handled << button->objectName();
            if (m_probeRan)
                waited << button->objectName();
        });
    }
    Spans spans;
    QStringList handled, waited;

private:
    QObject m_guard;
    bool m_probeRan = false;
    Clock::time_point m_start;
};

// While a run holds the line, presses every enabled control of every page the
// navigation reaches, one per turn of the run's waits so that no step waits
// for more than one press: first what is shown, then each navigation control
// not taken yet (a marked page button, a tab of a visible tab bar), and once
// a branch has nothing left, the pages as they were before it.
class PressEverything {
public:
    // `skip`: the run's own controls. `pressing` runs around each press.
    PressEverything(std::vector<QWidget *> skip, std::function<void(bool pressing)> pressing)
        : m_skip(std::move(skip)), m_pressing(std::move(pressing))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start(5);
    }
    bool Done() const { return m_done; }
    QStringList Pressed() const { return m_names; }
    // What a press changed: a box ticked, a choice made, a window opened, the line's speed.
    QStringList Changes() const { return m_changes; }
    qint64 LongestPressMs() const { return m_longest; }
    // How long the presses held the run between `from` and `to`.
    long long HeldMs(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) const
    {
        return ::HeldMs(m_turns, from, to);
    }

private:
    using Pages = std::vector<std::pair<QPointer<QTabWidget>, int>>;

    static std::vector<QWidget *> windows()
    {
        std::vector<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !(w->windowType() == Qt::Popup) && !qobject_cast<QMenu *>(w))
                out.push_back(w);
        return out;
    }
    static bool navigation(QWidget *w) { return RunLock::IsNavigation(w); }
    static bool insideOf(QWidget *w, const char *className)
    {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (p->inherits(className))
                return true;
        return false;
    }
    // A control a press can start something with.
    bool control(QWidget *w) const
    {
        if (!w->isVisible() || !w->isEnabled() || navigation(w)
            || std::find(m_skip.begin(), m_skip.end(), w) != m_skip.end())
            return false;
        if (insideOf(w, "QTabBar") || insideOf(w, "QComboBox") || insideOf(w, "QAbstractSpinBox"))
            return false;
        if (auto *box = qobject_cast<QGroupBox *>(w))
            return box->isCheckable();
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return !edit->isReadOnly();
        return qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
               || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTableWidget *>(w);
    }
    static Pages pages()
    {
        Pages out;
        for (QWidget *w : windows())
            for (QTabWidget *t : w->findChildren<QTabWidget *>())
                out.emplace_back(t, t->currentIndex());
        return out;
    }
    static QString nameOf(QWidget *w)
    {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        return QString("%1 %2 \"%3\" (%4)").arg(w->metaObject()->className(), w->objectName(), text,
                                                w->window()->objectName());
    }

    void turn()
    {
        if (m_done || !RunLock::Active())
            return;
        QElapsedTimer clock;
        clock.start();
        const auto start = std::chrono::steady_clock::now();
        step();
        m_turns.emplace_back(start, std::chrono::steady_clock::now());
        m_longest = std::max(m_longest, clock.elapsed());
    }
    void step()
    {
        for (QWidget *window : windows())
            for (QWidget *w : window->findChildren<QWidget *>())
                if (control(w) && m_pressed.insert(w).second) {
                    press(w);
                    return;
                }
        for (QWidget *window : windows()) {
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                if (navigation(b) && b->isVisible() && b->isEnabled() && m_taken.insert({b, -1}).second) {
                    m_back.push_back(pages());
                    ClickAsUser(b);
                    return;
                }
            for (QTabBar *bar : window->findChildren<QTabBar *>())
                if (bar->isVisible())
                    for (int i = 0; i < bar->count(); ++i)
                        if (bar->isTabEnabled(i) && bar->isTabVisible(i) && m_taken.insert({bar, i}).second) {
                            m_back.push_back(pages());
                            ClickAsUserAt(bar, bar->tabRect(i).center());
                            return;
                        }
        }
        if (m_back.empty()) {
            m_done = true;
            return;
        }
        for (const auto &[tabs, index] : m_back.back())
            if (tabs)
                tabs->setCurrentIndex(index);
        m_back.pop_back();
    }
    void press(QWidget *w)
    {
        const QString name = nameOf(w);
        m_names << name;
        auto *button = qobject_cast<QAbstractButton *>(w);
        auto *combo = qobject_cast<QComboBox *>(w);
        // Counted, not compared: a click and a key could toggle a box there and back.
        int toggled = 0, chosen = 0;
        QObject guard;
        if (button)
            QObject::connect(button, &QAbstractButton::toggled, &guard, [&] { ++toggled; });
        if (combo)
            QObject::connect(combo, &QComboBox::currentIndexChanged, &guard, [&] { ++chosen; });
        const std::vector<QWidget *> before = windows();
        const int baud = MainForm->ApdComPort1->baudRate();
        // A handler that waits or opens a box runs an event loop inside the press.
        const int level = QThread::currentThread()->loopLevel();
        int deeper = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { deeper = std::max(deeper, QThread::currentThread()->loopLevel() - level); });
        probe.start(0);
        m_pressing(true);
        if (button && (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))) {
            ClickAsUserAt(w, QPoint(6, w->height() / 2));
            QTest::keyClick(w, Qt::Key_Space);
        } else if (button) {
            ClickAsUser(w);
            QTest::keyClick(w, Qt::Key_Space);
        } else if (combo) {
            ClickAsUser(w);
            if (combo->view()->isVisible()) {
                m_changes << name + ": its list opened";
                combo->hidePopup();
            }
            QTest::keyClick(w, Qt::Key_Down);
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            ClickAsUserAt(box, QPoint(8, 6));
        } else if (auto *grid = qobject_cast<QTableWidget *>(w)) {
            DoubleClickAsUserAt(grid->viewport(), grid->viewport()->rect().center());
            QTest::keyClick(grid->viewport(), Qt::Key_Return);
        } else {
            ClickAsUser(w);
            QTest::keyClick(w, Qt::Key_Return);
            QTest::keyClick(w, Qt::Key_Up);
        }
        m_pressing(false);
        probe.stop();
        if (deeper > 0)
            m_changes << name + ": waited inside the press";
        if (toggled > 0)
            m_changes << name + ": ticked or unticked";
        if (chosen > 0)
            m_changes << name + ": chose " + combo->currentText();
        for (QWidget *now : windows())
            if (std::find(before.begin(), before.end(), now) == before.end())
                m_changes << name + ": opened " + now->objectName() + " " + now->windowTitle();
        if (MainForm->ApdComPort1->baudRate() != baud)
            m_changes << name + QString(": line at %1 baud").arg(MainForm->ApdComPort1->baudRate());
    }

    std::vector<QWidget *> m_skip;
    std::function<void(bool)> m_pressing;
    QTimer m_timer;
    std::set<QWidget *> m_pressed;
    std::set<std::pair<QWidget *, int>> m_taken;
    std::vector<Pages> m_back;
    QStringList m_names, m_changes;
    Spans m_turns;
    qint64 m_longest = 0;
    bool m_done = false;
};

// How long an operator keeps a box open that has come up in the middle of a
// run: a box opened beside the run holds the run's next step that long.
constexpr int kHoldMs = 5000;

// Dialogs as the script answers them that, while `holding`, stay open as long
// as an operator reads them, as a modal box does over a run's wait.
class HeldDialogs : public ScriptedDialogs {
public:
    bool holding = false;

    void message(QWidget *parent, const QString &text, const QString &caption) override
    {
        ScriptedDialogs::message(parent, text, caption);
        hold();
    }
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        const bool yes = ScriptedDialogs::question(parent, text, caption);
        hold();
        return yes;
    }
    std::optional<QString> inputQuery(QWidget *parent, const QString &caption, const QString &prompt,
                                      const QString &text) override
    {
        const std::optional<QString> typed = ScriptedDialogs::inputQuery(parent, caption, prompt, text);
        hold();
        return typed;
    }
    QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        const QString chosen = ScriptedDialogs::openFile(parent, caption, dir, filter);
        hold();
        return chosen;
    }

private:
    void hold() const
    {
        if (holding)
            Pump(kHoldMs);
    }
};

class LfRunLockTest : public LfProductionFixture {
protected:
    void SetUp() override
    {
        LfProductionFixture::SetUp();
        LfResistorNames = kNames;
        ClearTestValues();
    }

    // A calibration whose four checks pass.
    void PassingCalibration()
    {
        LfCalibrationPoints = {500, 1000, 2000, 5, 10, 20, 1000, 2000, 4000, 10, 20, 40};
        LfSetpoints = {651.52f, 9.258f, 1300.0f, 18.0f};
        MaxToleranz = 3.0f;
        SetCounts(Counts({5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
    }
    // "End-Test", then "kalibrieren", as the operator goes.
    void Calibrate()
    {
        ClickAsUser(Wizard()->Button260);
        ASSERT_TRUE(Wizard()->Button262->isEnabled());
        ClickAsUser(Wizard()->Button262);
    }

    void ChooseMenuItem(QMenu *menu, QAction *item)
    {
        QMenuBar *bar = Main()->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000)) << menu->title().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // A click on a node's label, as on the screen.
    void ClickNode(QTreeWidgetItem *node)
    {
        QTreeWidget *tree = Main()->TreeView1;
        const QRect rect = tree->visualItemRect(node);
        ClickAsUserAt(tree->viewport(), QPoint(rect.left() + 5, rect.center().y()));
    }
    QTreeWidgetItem *DeviceChild(int k) const { return Main()->DeviceNode->child(k); }
    QTreeWidgetItem *ProductionNode() const { return DeviceChild(Main()->DeviceNode->childCount() - 1); }

    // "Measuring", then "start reading refernce values": the reference test
    // opens modeless beside the main window; then back to the production page.
    TTestProtokoll *OpenReferenceTest()
    {
        ClickNode(DeviceChild(2));
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet4);
        ClickAsUser(Lf()->Button250);
        TTestProtokoll *w = TestProtokoll;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_EQ(w->windowTitle(), "Reference Test");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ClickNode(ProductionNode());
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Wizard()->TabSheet46);
        return w;
    }
    // Dialogs that hold the run while `holding`, in place of the plain script.
    std::shared_ptr<HeldDialogs> HoldingDialogs()
    {
        auto held = std::make_shared<HeldDialogs>();
        dialogs = held;
        Dialogs::setProvider(held);
        return held;
    }
    // For every resistor switched in: the time from its switch to the next
    // live read, as the simulator received them.
    std::vector<long long> SwitchToReadMs() const
    {
        std::vector<long long> out;
        const std::vector<sim::Request> sent = device->requests();
        for (size_t i = 0; i < sent.size(); ++i) {
            if (sent[i].function != 0x60 || sent[i].address != 245 || sent[i].countOrValue == 0x9200)
                continue;
            for (size_t j = i + 1; j < sent.size(); ++j)
                if (sent[j].function == 4 && sent[j].address == 0x0100) {
                    out.push_back(
                        std::chrono::duration_cast<std::chrono::milliseconds>(sent[j].received - sent[i].received)
                            .count());
                    break;
                }
        }
        return out;
    }
    // Each request of the run after a pause, as the simulator received them:
    // after a live read `afterRead`, after a resistor switched in
    // `afterSwitch`, after a range write `afterRange`.
    struct Step {
        long long lateMs;   // how much later than its pause the next request came
        std::chrono::steady_clock::time_point due, next;
        std::string at;
    };
    std::vector<Step> RunSteps(int afterRead, int afterSwitch, int afterRange) const
    {
        std::vector<Step> out;
        const std::vector<sim::Request> sent = device->requests();
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            const sim::Request &r = sent[i];
            int pause = -1;
            if (r.function == 4 && r.address == 0x0100)
                pause = afterRead;
            else if (r.function == 0x60 && r.address == 245 && r.countOrValue != 0x9200)
                pause = afterSwitch;
            else if (r.function == 6 && r.address == 208)
                pause = afterRange;
            if (pause < 0)
                continue;
            const long long gap =
                std::chrono::duration_cast<std::chrono::milliseconds>(sent[i + 1].received - r.received).count();
            out.push_back({gap - pause, r.received + std::chrono::milliseconds(pause), sent[i + 1].received,
                           std::to_string(i) + ": function " + std::to_string(r.function) + " at "
                               + std::to_string(r.address) + ", then " + std::to_string(gap) + " ms"});
        }
        return out;
    }
    // Every step read after its settling time and none held up beyond it.
    void ExpectStepsOnTime(size_t steps, int settleMs) const
    {
        const std::vector<long long> gaps = SwitchToReadMs();
        EXPECT_EQ(gaps.size(), steps);
        for (long long ms : gaps) {
            EXPECT_GE(ms, settleMs - kLateMs);
            EXPECT_LT(ms, kHoldMs) << "a step was held up";
        }
    }
    // The coil test's writes in order: range 1, four switches, range 2, four
    // switches, range 1 and every resistor off.
    static std::vector<int> CoilTestWrites()
    {
        std::vector<int> expected;
        for (int range : {0, 1}) {
            expected.push_back(0x10000 | range);
            for (int k = 1; k <= 4; ++k)
                expected.push_back(0x9200 | (1 << (k - 1)));
        }
        expected.push_back(0x10000);
        expected.push_back(0x9200);
        return expected;
    }
    std::vector<int> RangeAndResistorWrites() const
    {
        std::vector<int> writes;
        for (const sim::Request &r : device->requests())
            if (r.function == 6 && r.address == 208)
                writes.push_back(0x10000 | r.countOrValue);
            else if (r.function == 0x60 && r.address == 245)
                writes.push_back(r.countOrValue);
            else
                EXPECT_TRUE(r.function == 4 && r.address == 0x0100) << r.function << " " << r.address;
        return writes;
    }

    std::vector<std::vector<uint8_t>> Frames() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const sim::Request &r : device->requests())
            out.push_back(r.raw);
        return out;
    }
    // The measured column of the resistor grids.
    QStringList GridTexts(std::initializer_list<QTableWidget *> grids) const
    {
        QStringList out;
        for (QTableWidget *g : grids)
            for (int row = 0; row < g->rowCount(); ++row)
                out << (g->item(row, 1) ? g->item(row, 1)->text() : QString());
        return out;
    }
    QStringList Memos() const
    {
        QStringList out;
        for (int set = 0; set < 4; ++set)
            out << Wizard()->SetMemo(set)->toPlainText();
        return out;
    }

    // Starts a run with `start` and presses its `cancel` once it has switched
    // in its second resistor: it ends with every resistor off.
    void CancelAtSecondResistor(QAbstractButton *cancel, const std::function<void()> &start)
    {
        DuringRun cancelling([this] { return ResistorSwitches().size() >= 2; }, [cancel] { ClickAsUser(cancel); });
        start();
        ASSERT_TRUE(cancelling.Ran());
        const std::vector<int> switches = ResistorSwitches();
        ASSERT_FALSE(switches.empty());
        EXPECT_LT(switches.size(), 6u);
        EXPECT_EQ(switches.back(), 0x9200);
    }

    // Language to German and back through its menu, then the tree's "Info".
    void ExpectMenusAndTreeWork()
    {
        for (QAction *a : Main()->menuBar()->actions())
            if (a->isVisible()) {
                EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
            }
        ChooseMenuItem(Main()->Language1, Main()->Deutsch1);
        EXPECT_TRUE(Main()->Deutsch1->isChecked());
        EXPECT_EQ(Localisation::instance().language(), 2);
        ChooseMenuItem(Main()->Language1, Main()->English1);
        EXPECT_TRUE(Main()->English1->isChecked());
        EXPECT_EQ(Localisation::instance().language(), 1);
        EXPECT_TRUE(Main()->TreeView1->isEnabled());
        ClickNode(DeviceChild(0));
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet2);
        // Ctrl+U shows "Tools", whose "Firmware Update" opens its page.
        QTest::keyClick(Main()->TreeView1, Qt::Key_U, Qt::ControlModifier);
        ChooseMenuItemAsUser(Main(), Main()->FirmwareUpdate1);
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet28);
        ClickNode(DeviceChild(0));
        EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet2);
    }
};

TEST_F(LfRunLockTest, MenusAndTreeWorkAfterEveryKindOfRun)
{
    struct Case {
        const char *name;
        std::map<int, uint16_t> holding;
        const char *page;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"QP test", {{208, 0}}, "TabSheet46",
         [this] {
             SetCounts(Counts({1000, 3000, 3500, 4500, 5500, 6500, 7500, 8500}));
             ClickAsUser(Wizard()->Button259);
             EXPECT_EQ(ResistorSwitches(), kAllResistors);
         }},
        {"calibration", {{208, 0}}, "TabSheet46",
         [this] {
             PassingCalibration();
             dialogs->questionAnswers.push_back(true);
             Calibrate();
             EXPECT_EQ(BlockWriteAddresses().size(), 16u);
         }},
        {"calibration cancelled at the question", {{208, 0}}, "TabSheet46",
         [this] {
             PassingCalibration();
             dialogs->questionAnswers.push_back(false);
             Calibrate();
             EXPECT_EQ(dialogs->count("question"), 1);
             // Nothing written, and on to the wet test as after a passed run.
             EXPECT_TRUE(BlockWriteAddresses().empty());
             EXPECT_TRUE(Wizard()->Button264->isEnabled());
         }},
        {"test loop", {{208, 0}}, "TabSheet3",
         [this] {
             SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
             ClickAsUser(Lf()->Button267);
             EXPECT_EQ(ResistorSwitches(), (std::vector<int>{0x9208, 0x9202, 0x9201, 0x9204, 0x9200}));
         }},
        {"delivery variant", {{208, 2}}, "TabSheet46",
         [this] {
             ClickAsUser(Wizard()->Button260);
             ClickAsUser(Wizard()->Button253);
             EXPECT_EQ(SingleWrites(208), std::vector<int>{0});
         }},
        {"serial step", {{2, 99}}, "TabSheet46",
         [this] {
             ClickAsUser(Wizard()->Button260);
             ClickAsUser(Wizard()->Edit200);
             QTest::keyClicks(Wizard()->Edit200, "1234");
             ClickAsUser(Wizard()->Button257);
             EXPECT_EQ(SingleWrites(2), std::vector<int>{1234});
         }},
        {"wet test", {{208, 1}}, "TabSheet46",
         [this] {
             Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
             bool shown = false;
             const QPointer<QTimer> poll = WhenModal(
                 Nasstest, [&] { shown = true; }, [] { QTest::keyClick(Nasstest, Qt::Key_Escape); });
             ClickAsUser(Wizard()->Button264);
             delete poll.data();
             EXPECT_TRUE(shown);
             EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1}));
         }},
        {"coil test", {{208, 2}}, "TabSheet46",
         [this] {
             TTestProtokoll *w = OpenReferenceTest();
             device->clearRequests();
             ClickAsUser(w->Button8);
             ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
             EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
             w->hide();
         }},
        {"QP test cancelled", {{208, 0}}, "TabSheet46",
         [this] {
             SetCounts(Counts({1000, 3000, 3500, 4500, 5500, 6500, 7500, 8500}));
             CancelAtSecondResistor(Wizard()->QpCancel, [this] { ClickAsUser(Wizard()->Button259); });
         }},
        {"calibration cancelled", {{208, 0}}, "TabSheet46",
         [this] {
             PassingCalibration();
             CancelAtSecondResistor(Wizard()->CalibrationCancel, [this] { Calibrate(); });
             EXPECT_TRUE(BlockWriteAddresses().empty());
         }},
        {"test loop cancelled", {{208, 0}}, "TabSheet3",
         [this] {
             SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
             CancelAtSecondResistor(Wizard()->TestLoopCancel, [this] { ClickAsUser(Lf()->Button267); });
         }},
        {"QP test with Tools shown before it", {{208, 0}}, "TabSheet46",
         [this] {
             QTest::keyClick(Main()->TreeView1, Qt::Key_U, Qt::ControlModifier);
             ASSERT_TRUE(Main()->Tools1->menuAction()->isVisible());
             SetCounts(Counts({1000, 3000, 3500, 4500, 5500, 6500, 7500, 8500}));
             ClickAsUser(Wizard()->Button259);
             EXPECT_EQ(ResistorSwitches(), kAllResistors);
             EXPECT_TRUE(Main()->Tools1->menuAction()->isVisible());
         }},
        {"QP test while the program shows one menu and hides another", {{208, 0}}, "TabSheet46",
         [this] {
             QAction *configuration = Main()->Configuration1->menuAction();
             ASSERT_TRUE(configuration->isVisible());
             SetCounts(Counts({1000, 3000, 3500, 4500, 5500, 6500, 7500, 8500}));
             // What Ctrl+U and a new search do to the menus, done by the program meanwhile.
             DuringRun change([this] { return ResistorSwitches().size() >= 2; },
                              [&] {
                                  Main()->Tools1->menuAction()->setVisible(true);
                                  configuration->setVisible(false);
                              });
             ClickAsUser(Wizard()->Button259);
             ASSERT_TRUE(change.Ran());
             EXPECT_EQ(ResistorSwitches(), kAllResistors);
             // Both changes stand: "Tools" shown and live without Ctrl+U, the other one hidden.
             EXPECT_TRUE(Main()->Tools1->menuAction()->isVisible());
             EXPECT_TRUE(Main()->Tools1->menuAction()->isEnabled());
             EXPECT_FALSE(configuration->isVisible());
             ChooseMenuItemAsUser(Main(), Main()->FirmwareUpdate1);
             EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet28);
             configuration->setVisible(true);
             EXPECT_TRUE(configuration->isEnabled());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, c.holding, c.page);
        LfResistorNames = kNames;
        c.run();
        ExpectMenusAndTreeWork();
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunLockTest, ATreeClickDuringACalibrationChangesNoPageAndSendsNothing)
{
    Start(310, {{208, 3}}, "TabSheet46");
    PassingCalibration();
    dialogs->questionAnswers.push_back(false);
    QTreeWidgetItem *before = nullptr;
    QWidget *pageAfterClicks = nullptr;
    QWidget *innerPageAfterClicks = nullptr;
    QTreeWidgetItem *nodeAfterClicks = nullptr;
    DuringRun clicks([&] { return ResistorSwitches().size() >= 2; },
                     [&] {
                         before = Main()->TreeView1->currentItem();
                         ClickNode(DeviceChild(0));   // "Info"
                         ClickNode(DeviceChild(1));   // "Parameter"
                         pageAfterClicks = Main()->PageControl1->currentWidget();
                         innerPageAfterClicks = Wizard()->PageControl2->currentWidget();
                         nodeAfterClicks = Main()->TreeView1->currentItem();
                     });

    Calibrate();

    ASSERT_TRUE(clicks.Ran());
    EXPECT_EQ(pageAfterClicks, Wizard()->TabSheet46);
    EXPECT_EQ(innerPageAfterClicks, Wizard()->TabSheet49);
    EXPECT_EQ(nodeAfterClicks, before);
    // Only what the calibration itself sends: no configuration read, no other write.
    const std::vector<sim::Request> sent = SentSoFar();
    for (const sim::Request &r : sent)
        EXPECT_TRUE(r.function == 4 || r.function == 6 || r.function == 0x60)
            << r.function << " " << r.address;
    EXPECT_EQ(ResistorSwitches(), kAllResistors);
    EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1, 3}));
}

TEST_F(LfRunLockTest, AWriteButtonReachedAnotherWayDuringARunSendsNothing)
{
    Start(310, {{208, 0}}, "TabSheet46");
    PassingCalibration();
    // Cancel at the coefficient question; the refused button asks nothing.
    dialogs->questionAnswers = {false};
    QString shownAfterClick;
    DuringRun write([&] { return ResistorSwitches().size() >= 2; },
                    [&] {
                        // The option page in front of the run's page, by a way the run does not lock.
                        Main()->ShowPage(Lf()->TabSheet3);
                        ClickAsUserAt(Lf()->RadioButton4, QPoint(6, Lf()->RadioButton4->height() / 2));
                        ClickAsUser(Lf()->Button7);
                        QCoreApplication::processEvents();
                        shownAfterClick = Main()->statusBar()->currentMessage();
                        Main()->ShowPage(Wizard()->TabSheet46);
                    });

    Calibrate();

    ASSERT_TRUE(write.Ran());
    EXPECT_EQ(dialogs->count("question"), 1);
    EXPECT_EQ(shownAfterClick, kRunGoingOn);
    // The run's requests only: its own range writes, no sensor assignment.
    EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(BlockWriteAddresses().empty());
    EXPECT_EQ(ResistorSwitches(), kAllResistors);
    // The write-changes run the button started ended with its refused request.
    Pump(1000);
    EXPECT_FALSE(Main()->KonfigTimer->isActive());
    EXPECT_TRUE(BlockWriteAddresses().empty());
    EXPECT_TRUE(ConfigReads().empty());
}

TEST_F(LfRunLockTest, TheReferenceTestsStartDuringACalibrationSendsNothingAndChangesNothing)
{
    // The undisturbed calibration: its frames, counts and coefficients.
    Start(310, {{208, 0}}, "TabSheet46");
    PassingCalibration();
    dialogs->questionAnswers.push_back(true);
    Calibrate();
    const std::vector<std::vector<uint8_t>> undisturbed = Frames();
    const QStringList counts = GridTexts({Wizard()->StringGrid7, Wizard()->StringGrid8});
    const QStringList memos = Memos();
    ASSERT_EQ(ResistorSwitches(), kAllResistors);
    ASSERT_EQ(BlockWriteAddresses().size(), 16u);
    TearDown();
    SetUp();

    // Pressed while the run holds R4, R2 (the next one R1) and R8 of range 2.
    for (size_t switches : {1u, 2u, 5u}) {
        SCOPED_TRACE(switches);
        Start(310, {{208, 0}}, "TabSheet46");
        LfResistorNames = kNames;
        TTestProtokoll *w = OpenReferenceTest();
        PassingCalibration();
        dialogs->questionAnswers.push_back(true);
        device->clearRequests();
        int boxChanges = 0;
        std::vector<QMetaObject::Connection> watching;
        int handled = 0;
        size_t sentBefore = 0, sentAfter = 0;
        QString windowStatus, mainStatus;
        DuringRun press([&] { return ResistorSwitches().size() >= switches; },
                        [&] {
                            for (int bit = 0; bit < 8; ++bit)
                                watching.push_back(QObject::connect(Lf()->ResistorBox(bit), &QCheckBox::toggled,
                                                                    [&] { ++boxChanges; }));
                            sentBefore = device->requests().size();
                            // The press never reaches the button: its handler does not run.
                            const QMetaObject::Connection clicked =
                                QObject::connect(w->Button8, &QAbstractButton::clicked, [&] { ++handled; });
                            ClickAsUser(w->Button8);
                            QObject::disconnect(clicked);
                            sentAfter = device->requests().size();
                            for (const QMetaObject::Connection &c : watching)
                                QObject::disconnect(c);
                            windowStatus = w->StatusBar1->currentMessage();
                            mainStatus = Main()->statusBar()->currentMessage();
                        });

        Calibrate();

        ASSERT_TRUE(press.Ran());
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(sentAfter, sentBefore);
        EXPECT_EQ(boxChanges, 0);
        EXPECT_EQ(windowStatus, kRunGoingOn);
        EXPECT_EQ(mainStatus, kRunGoingOn);
        // No coil-test message held the run.
        EXPECT_FALSE(dialogs->messages().join("|").contains("nicht geantwortet"));
        EXPECT_EQ(Tag(w->Button8), 0);
        // What the sensor received and what was fitted are those of the undisturbed run.
        EXPECT_EQ(ResistorSwitches(), kAllResistors);
        EXPECT_TRUE(Frames() == undisturbed);
        EXPECT_EQ(GridTexts({Wizard()->StringGrid7, Wizard()->StringGrid8}), counts);
        EXPECT_EQ(Memos(), memos);
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_FALSE(Lf()->ResistorBox(bit)->isChecked()) << bit;
        w->hide();
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunLockTest, NoRunStartsWhileTheCoilTestGoesOn)
{
    Start(310, {{208, 2}}, "TabSheet46");
    TTestProtokoll *w = OpenReferenceTest();
    SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
    const QStringList grids = GridTexts({Wizard()->StringGrid5, Wizard()->StringGrid6, Wizard()->StringGrid7,
                                         Wizard()->StringGrid8, Wizard()->StringGrid9});
    const QStringList memos = Memos();
    device->clearRequests();
    bool treeGreyed = false;
    QStringList refusals;
    DuringRun starts([&] { return !ResistorSwitches().empty(); },
                     [&] {
                         treeGreyed = !Main()->TreeView1->isEnabled();
                         // The QP test, then "End-Test" and "kalibrieren".
                         ClickAsUser(Wizard()->Button259);
                         refusals << Main()->statusBar()->currentMessage();
                         ClickAsUser(Wizard()->Button260);
                         ClickAsUser(Wizard()->Button262);
                         refusals << Main()->statusBar()->currentMessage();
                     });

    ClickAsUser(w->Button8);

    ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
    ASSERT_TRUE(starts.Ran());
    EXPECT_TRUE(treeGreyed);
    EXPECT_EQ(refusals, QStringList({kRunGoingOn, kRunGoingOn}));
    // The coil test's own requests only, as when nothing else was pressed.
    EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
    // No run began: its grids and memos are as they were, the tree is live again.
    EXPECT_EQ(GridTexts({Wizard()->StringGrid5, Wizard()->StringGrid6, Wizard()->StringGrid7, Wizard()->StringGrid8,
                         Wizard()->StringGrid9}),
              grids);
    EXPECT_EQ(Memos(), memos);
    EXPECT_EQ(Wizard()->PageControl2->currentWidget(), Wizard()->TabSheet47);
    EXPECT_TRUE(Main()->TreeView1->isEnabled());
    w->hide();
}

// The firmware page's terminal takes every byte that comes in: a coil test
// started with the main window there is refused before any frame goes out,
// the reference test's status line saying why, and runs once the page is left.
TEST_F(LfRunLockTest, TheCoilTestIsRefusedBeforeAnyFrameWhileTheFirmwarePageShows)
{
    Start(310, {{208, 2}}, "TabSheet46");
    TTestProtokoll *w = OpenReferenceTest();
    QTest::keyClick(Main()->TreeView1, Qt::Key_U, Qt::ControlModifier);
    ChooseMenuItemAsUser(Main(), Main()->FirmwareUpdate1);
    ASSERT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet28);
    SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
    device->clearRequests();
    int boxChanges = 0;
    QObject guard;
    for (int bit = 0; bit < 8; ++bit)
        QObject::connect(Lf()->ResistorBox(bit), &QCheckBox::toggled, &guard, [&] { ++boxChanges; });

    ClickAsUser(w->Button8);

    EXPECT_TRUE(SentSoFar().empty());
    EXPECT_TRUE(w->StatusBar1->currentMessage().contains("Firmware-Seite"))
        << w->StatusBar1->currentMessage().toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
    EXPECT_EQ(boxChanges, 0);
    EXPECT_EQ(Tag(w->Button8), 0);
    EXPECT_FALSE(RunLock::Active());
    EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet28);

    // Away from the page the same press runs the coil test to its end.
    ClickNode(ProductionNode());
    device->clearRequests();
    ClickAsUser(w->Button8);
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
    EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
    EXPECT_FALSE(dialogs->messages().join("|").contains("nicht geantwortet"));
    EXPECT_EQ(GridTexts({w->StringGrid1, w->StringGrid2}).filter("keine Antwort"), QStringList());
    w->hide();
}

// A screen reader's press (the control's accessible action) passes no input
// gate: during a coil test, "Set", the counts' "read", "RESET", the serial's
// and the date's "write", "Next free No" and "write data to database" are
// refused before they wait, and a resistor box takes no toggle. The coil test
// goes on at its pace with its own frames.
TEST_F(LfRunLockTest, AssistivePressesDuringTheCoilTestAreRefusedBeforeAnyWait)
{
    Start(310, {{208, 2}}, "TabSheet46");
    TTestProtokoll *w = OpenReferenceTest();
    ClickAsUser(Wizard()->Button269);
    ASSERT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet29);
    // The program's own pauses: a handler's wait is as long as it would be.
    SetBusyWaitScale(1.0);
    LfRunTimeScale = 1.0;
    SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));
    device->clearRequests();

    HandlerRuns runs;
    QAbstractButton *const set = Lf()->Button126, *const read = Lf()->SpeedButton17,
                           *const nextFree = Lf()->Button157;
    // "RESET", the serial's and the date's "write": each stops the reading first.
    const std::vector<QAbstractButton *> stopReading = {Lf()->Button125, Lf()->Button120, Lf()->Button121};
    QAbstractButton *write = nullptr;
    for (QAbstractButton *b : {set, read, nextFree})
        runs.Watch(b);
    for (QAbstractButton *b : stopReading)
        runs.Watch(b);

    // The coil test waits a second after switching resistor `n` in; a press
    // comes `leadMs` before that second is over, so that a handler's wait
    // would hold the step.
    auto dueSoon = [&](size_t n, int leadMs) {
        return [&, n, leadMs] {
            std::vector<sim::Request> switchedIn;
            for (const sim::Request &r : device->requests())
                if (r.function == 0x60 && r.address == 245 && r.countOrValue != 0x9200)
                    switchedIn.push_back(r);
            return switchedIn.size() >= n
                   && Clock::now() >= switchedIn[n - 1].received + std::chrono::milliseconds(1000 - leadMs);
        };
    };
    // A push button's press clicks it 100 ms later.
    constexpr int kPushLeadMs = 130, kLeadMs = 30;
    std::vector<uint8_t> boxesBefore, boxesAfter;
    QString statusAfterToggle, statusAfterRead;
    auto boxes = [&] {
        std::vector<uint8_t> out;
        for (int bit = 0; bit < 8; ++bit)
            out.push_back(Lf()->ResistorBox(bit)->isChecked());
        return out;
    };
    DuringRun pressSet(dueSoon(1, kPushLeadMs), [&] {
        AccessibleActionOn(set, QAccessibleActionInterface::pressAction());
        for (QAbstractButton *b : stopReading)
            AccessibleActionOn(b, QAccessibleActionInterface::pressAction());
    });
    DuringRun pressRead(dueSoon(2, kLeadMs), [&] {
        AccessibleActionOn(read, QAccessibleActionInterface::pressAction());
        statusAfterRead = Main()->statusBar()->currentMessage();
    });
    DuringRun toggleBoxes(dueSoon(3, kLeadMs), [&] {
        boxesBefore = boxes();
        // One box of a resistor that is off, and the one switched in now.
        AccessibleActionOn(Lf()->ResistorBox(7), QAccessibleActionInterface::toggleAction());
        AccessibleActionOn(Lf()->ResistorBox(2), QAccessibleActionInterface::toggleAction());
        boxesAfter = boxes();
        statusAfterToggle = Main()->statusBar()->currentMessage();
    });
    DuringRun pressNextFree(dueSoon(4, kPushLeadMs),
                            [&] { AccessibleActionOn(nextFree, QAccessibleActionInterface::pressAction()); });
    // The review page, through "--> Database", which only shows it.
    DuringRun toReview(dueSoon(5, 900), [&] {
        ClickAsUser(Lf()->Button155);
        write = Main()->PageControl1->currentWidget()->findChild<QPushButton *>("Button150");
        if (write)
            runs.Watch(write);
    });
    DuringRun pressWrite(dueSoon(5, kPushLeadMs), [&] {
        if (write)
            AccessibleActionOn(write, QAccessibleActionInterface::pressAction());
    });

    ClickAsUser(w->Button8);

    ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000)) << dialogs->messages().join("|").toStdString();
    for (const DuringRun *d : {&pressSet, &pressRead, &toggleBoxes, &pressNextFree, &toReview, &pressWrite})
        ASSERT_TRUE(d->Ran());
    ASSERT_NE(write, nullptr);
    // Each press reached its handler, which refused at once.
    ASSERT_TRUE(WaitUntil([&] { return runs.handled.size() == 7; })) << runs.handled.join(", ").toStdString();
    EXPECT_TRUE(runs.waited.isEmpty()) << "waited inside: " << runs.waited.join(", ").toStdString();
    EXPECT_EQ(statusAfterRead, kRunGoingOn);
    EXPECT_EQ(boxesAfter, boxesBefore);
    EXPECT_EQ(statusAfterToggle, kRunGoingOn);
    // The coil test's own frames only, and no step held by a handler beyond the suite's slack.
    EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
    // (A second after each request; a step that waits longer only widens its window.)
    const std::vector<Step> steps = RunSteps(1000, 1000, 1000);
    EXPECT_GE(steps.size(), 18u);
    for (const Step &step : steps)
        EXPECT_LT(HeldMs(runs.spans, step.due, step.next), kLateMs) << step.at;
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
    for (int bit = 0; bit < 8; ++bit)
        EXPECT_FALSE(Lf()->ResistorBox(bit)->isChecked()) << bit;
    w->hide();
    SetBusyWaitScale(kTestBusyWaitScale);
}

// The colour a node's text is drawn in: of the pixels in its row, the one
// farthest from the row's background (anti-aliasing only blends towards it).
QColor InkOf(const QImage &image, const QRect &row)
{
    const QColor background = image.pixelColor(row.right() - 1, row.center().y());
    QColor ink = background;
    int farthest = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x < row.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                          + std::abs(c.blue() - background.blue());
            if (d > farthest) {
                farthest = d;
                ink = c;
            }
        }
    return ink;
}

bool Near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
           && std::abs(a.blue() - b.blue()) <= 24;
}

TEST_F(LfRunLockTest, TheTreeIsGreyedAsAWholeDuringARunAndLiveAfterIt)
{
    Start(310, {{208, 0}}, "TabSheet46");
    QTreeWidget *tree = Main()->TreeView1;
    // Every node once selected keeps a colour of its own unless the tree greys it.
    for (QTreeWidgetItem *node : {Main()->RootNode, Main()->RootNode->child(0), Main()->DeviceNode, DeviceChild(0),
                                  DeviceChild(2), ProductionNode(), DeviceChild(1)})
        ClickNode(node);
    ASSERT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet3);
    ASSERT_TRUE(WaitUntil([&] { return Tag(Lf()->TabSheet3) == 0; }));
    SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));

    // Each visible node's drawn text colour, with the mouse resting on `hovered`.
    auto inks = [&](QTreeWidgetItem *hovered) {
        const QRect at = tree->visualItemRect(hovered);
        QTest::mouseMove(tree->viewport(), at.center());
        QCoreApplication::processEvents();
        const QImage image = tree->viewport()->grab().toImage();
        std::vector<std::pair<QString, QColor>> out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QRect row = tree->visualItemRect(*it);
            if (row.isValid() && tree->viewport()->rect().intersects(row))
                out.emplace_back((*it)->text(0), InkOf(image, row.intersected(tree->viewport()->rect())));
        }
        return out;
    };
    const QColor grey = tree->palette().color(QPalette::Disabled, QPalette::Text);
    const QColor live = tree->palette().color(QPalette::Active, QPalette::Text);
    ASSERT_FALSE(Near(grey, live));

    std::vector<std::vector<std::pair<QString, QColor>>> during;
    DuringRun look([&] { return ResistorSwitches().size() >= 2; },
                   [&] {
                       for (QTreeWidgetItem *hovered : {Main()->RootNode, Main()->DeviceNode, DeviceChild(1)})
                           during.push_back(inks(hovered));
                   });
    ClickAsUser(Lf()->Button267);
    ASSERT_TRUE(look.Ran());
    for (const auto &drawn : during) {
        ASSERT_GE(drawn.size(), 7u);
        for (const auto &[text, ink] : drawn)
            EXPECT_TRUE(Near(ink, grey)) << text.toStdString() << " drawn " << ink.name().toStdString()
                                         << ", grey is " << grey.name().toStdString();
    }

    // Live again: the selected node red, every other one in the text colour.
    ClickAsUser(Wizard()->Button268);
    ASSERT_TRUE(tree->isEnabled());
    for (const auto &[text, ink] : inks(Main()->RootNode)) {
        const bool selected = tree->currentItem()->text(0) == text;
        EXPECT_TRUE(Near(ink, selected ? QColor(Qt::red) : live))
            << text.toStdString() << " drawn " << ink.name().toStdString();
    }
    ExpectMenusAndTreeWork();
}

TEST_F(LfRunLockTest, ClosingDuringACalibrationSwitchesTheSensorBackThenEnds)
{
    struct Case {
        const char *name;
        std::function<void(TMainForm *)> close;
    };
    const Case cases[] = {
        {"the window closed", [](TMainForm *w) { w->close(); }},
        {"the window manager's close event",
         [](TMainForm *w) {
             QCloseEvent event;
             QSpontaneKeyEvent::setSpontaneous(&event);
             QCoreApplication::sendEvent(w->windowHandle(), &event);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 2}}, "TabSheet46");
        PassingCalibration();
        bool stillOpenAfterClose = false;
        DuringRun closing([&] { return ResistorSwitches().size() >= 2; },
                          [&] {
                              c.close(Main());
                              stillOpenAfterClose = Main()->isVisible();
                          });

        Calibrate();

        ASSERT_TRUE(closing.Ran());
        // The window waited for the run to switch the sensor back.
        EXPECT_TRUE(stillOpenAfterClose);
        ASSERT_TRUE(WaitUntil([&] { return !Main()->isVisible(); }));
        EXPECT_FALSE(Main()->ApdComPort1->isOpen());
        // The resistors switched until the close, then every one off.
        const std::vector<int> switches = ResistorSwitches();
        ASSERT_GE(switches.size(), 3u);
        ASSERT_LE(switches.size(), kAllResistors.size());
        EXPECT_TRUE(std::equal(switches.begin(), switches.end() - 1, kAllResistors.begin()));
        EXPECT_EQ(switches.back(), 0x9200);
        const std::vector<int> range = SingleWrites(208);
        ASSERT_GE(range.size(), 2u);
        EXPECT_EQ(range.front(), 0);
        EXPECT_EQ(range.back(), 2);
        const std::vector<sim::Request> requests = device->requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().function, 6);
        EXPECT_EQ(requests.back().address, 208);
        EXPECT_TRUE(BlockWriteAddresses().empty());
        EXPECT_EQ(dialogs->count("question"), 0);
        EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
        TearDown();
        SetUp();
    }
}

TEST_F(LfRunLockTest, ClosingDuringTheCoilTestEndsItSwitchedOffThenEnds)
{
    Start(310, {{208, 2}}, "TabSheet46");
    TTestProtokoll *w = OpenReferenceTest();
    device->clearRequests();
    bool stillOpenAfterClose = false;
    DuringRun closing([&] { return ResistorSwitches().size() >= 2; },
                      [&] {
                          Main()->close();
                          stillOpenAfterClose = Main()->isVisible();
                      });

    ClickAsUser(w->Button8);

    ASSERT_TRUE(closing.Ran());
    EXPECT_TRUE(stillOpenAfterClose);
    ASSERT_TRUE(WaitUntil([&] { return !Main()->isVisible(); }));
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
    // Ended at its next step, not after both ranges: then range 1 and every resistor off.
    const std::vector<int> switches = ResistorSwitches();
    ASSERT_GE(switches.size(), 3u);
    EXPECT_LT(switches.size(), 9u);
    EXPECT_EQ(switches.back(), 0x9200);
    EXPECT_EQ(SingleWrites(208).back(), 0);
    const std::vector<sim::Request> requests = device->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().function, 0x60);
    EXPECT_EQ(Tag(w->Button8), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
    w->hide();
}

TEST_F(LfRunLockTest, ClosingDuringTheWetTestsRangeStepOpensNoDialogAndRestoresTheRange)
{
    Start(310, {{208, 1}}, "TabSheet46");
    Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
    bool dialogShown = false;
    const QPointer<QTimer> poll = WhenModal(
        Nasstest, [&] { dialogShown = true; }, [] { QTest::keyClick(Nasstest, Qt::Key_Escape); });
    DuringRun closing([&] { return !SingleWrites(208).empty(); }, [&] { Main()->close(); });

    ClickAsUser(Wizard()->Button264);
    delete poll.data();

    ASSERT_TRUE(closing.Ran());
    ASSERT_TRUE(WaitUntil([&] { return !Main()->isVisible(); }));
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1}));
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
}

TEST_F(LfRunLockTest, ClosingWhenTheSensorNoLongerAnswersSaysSoAndStillEnds)
{
    Start(310, {{208, 2}}, "TabSheet46");
    PassingCalibration();
    DuringRun closing([&] { return ResistorSwitches().size() >= 2; },
                      [&] {
                          device->setSilent(true);
                          Main()->close();
                      });

    Calibrate();

    ASSERT_TRUE(closing.Ran());
    ASSERT_TRUE(WaitUntil([&] { return !Main()->isVisible(); }));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("did not answer")) << dialogs->messages()[0].toStdString();
    EXPECT_FALSE(Main()->ApdComPort1->isOpen());
}

TEST_F(LfRunLockTest, GridTitlesStandAboveTheirColumnsAndTheTreeFollowsTheTestLoop)
{
    std::map<int, uint16_t> holding{{208, 0}};
    PutFloat(holding, 20, 0.0f);
    PutFloat(holding, 22, 1.0f);
    Start(310, holding, "TabSheet46");
    SetCounts(Counts({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000}));

    auto expectAbove = [](QLabel *title, QTableWidget *grid, int column) {
        ASSERT_TRUE(title->isVisible()) << title->text().toStdString();
        const int x = title->mapToGlobal(QPoint(title->width() / 2, 0)).x();
        const int left = grid->viewport()->mapToGlobal(QPoint(grid->columnViewportPosition(column), 0)).x();
        EXPECT_GE(x, left) << title->text().toStdString();
        EXPECT_LT(x, left + grid->columnWidth(column)) << title->text().toStdString();
        EXPECT_LT(title->mapToGlobal(QPoint(0, 0)).y(), grid->mapToGlobal(QPoint(0, 0)).y());
    };

    Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet48);
    QCoreApplication::processEvents();
    const char *qpTitles[3] = {"LfQpCountsHeader", "LfQpMinHeader", "LfQpMaxHeader"};
    for (int c = 0; c < 3; ++c)
        expectAbove(Wizard()->TabSheet48->findChild<QLabel *>(qpTitles[c]), Wizard()->StringGrid5, c + 1);

    // The test loop from "Parameter": the tree then names the wizard's child.
    ClickNode(DeviceChild(1));
    ASSERT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet3);
    QTreeWidgetItem *production = DeviceChild(Main()->DeviceNode->childCount() - 1);
    QTreeWidgetItem *duringLoop = nullptr;
    DuringRun probe([&] { return !ResistorSwitches().empty(); },
                    [&] {
                        duringLoop = Main()->TreeView1->currentItem();
                        expectAbove(Wizard()->TabSheet51->findChild<QLabel *>("LfReferenceHeader"),
                                    Wizard()->StringGrid9, 0);
                        expectAbove(Wizard()->Label342, Wizard()->StringGrid9, 1);
                    });
    ClickAsUser(Lf()->Button267);
    ASSERT_TRUE(probe.Ran());
    EXPECT_EQ(duringLoop, production);
    EXPECT_EQ(Wizard()->Label342->text(), QString::fromUtf8("Measured value [µS]"));
    expectAbove(Wizard()->Label342, Wizard()->StringGrid9, 1);
    ClickAsUser(Wizard()->Button268);
    EXPECT_EQ(Main()->TreeView1->currentItem(), DeviceChild(1));
}

// Each of these, pressed while the reference test's coil test holds the line,
// once checked, asked or said something before the run lock refused it, and
// its box held the coil test: now the refusal comes first and nothing opens.
TEST_F(LfRunLockTest, BesideTheCoilTestAnActionIsRefusedBeforeItChecksAsksOrSaysAnything)
{
    struct Case {
        const char *name;
        std::function<void()> onTheWay;   // before the coil test
        std::function<QAbstractButton *(TTestProtokoll *)> control;
        const char *windowStatus;   // the reference test's status line after the press, if it says one
    };
    const Case cases[] = {
        {"the serial step's write with a sensor that has a serial",
         [this] {
             ClickAsUser(Wizard()->Button260);
             TypeAsUser(Wizard()->Edit200, "1234");
         },
         [this](TTestProtokoll *) { return Wizard()->Button257; }, nullptr},
        {"the production page's write of the coefficients", [this] { ClickAsUser(Wizard()->Button269); },
         [this](TTestProtokoll *) { return Lf()->Button140; }, nullptr},
        {"the reference test's Close", [] {}, [](TTestProtokoll *w) { return w->Button1; }, kCoilTestRuns},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 2}}, "TabSheet46");
        TTestProtokoll *w = OpenReferenceTest();
        c.onTheWay();
        const QString serialShown = Wizard()->Edit196->text();
        const std::shared_ptr<HeldDialogs> held = HoldingDialogs();
        device->clearRequests();
        QString mainStatus, windowStatus;
        bool windowStayed = false;
        DuringRun press([&] { return ResistorSwitches().size() >= 2; },
                        [&] {
                            held->holding = true;
                            ClickAsUser(c.control(w));
                            held->holding = false;
                            mainStatus = Main()->statusBar()->currentMessage();
                            windowStatus = w->StatusBar1->currentMessage();
                            windowStayed = w->isVisible();
                        });

        ClickAsUser(w->Button8);

        ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
        ASSERT_TRUE(press.Ran());
        EXPECT_TRUE(held->asked.empty()) << held->asked.front().text.toStdString();
        EXPECT_EQ(mainStatus, kRunGoingOn);
        if (c.windowStatus) {
            EXPECT_EQ(windowStatus, QString::fromUtf8(c.windowStatus));
        }
        EXPECT_TRUE(windowStayed);
        EXPECT_EQ(Wizard()->Edit196->text(), serialShown);
        // The coil test's own requests only, each step on its time.
        EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
        ExpectStepsOnTime(8, int(1000 * kTestBusyWaitScale));
        EXPECT_TRUE(BlockWriteAddresses().empty());
        w->hide();
        TearDown();
        SetUp();
    }
}

// The test-protocol window runs its own coil test: its other tabs stay open to
// the operator, and their buttons are refused before they say or ask anything.
TEST_F(LfRunLockTest, InTheProtocolWindowsCoilTestItsOtherTabsOpenNothing)
{
    Start(310, {{208, 2}}, "TabSheet29");
    TTestProtokoll *w = TestProtokoll;
    const std::shared_ptr<HeldDialogs> held = HoldingDialogs();
    struct Case {
        const char *name;
        QWidget *tab;
        QAbstractButton *control;
    };
    const Case cases[] = {
        {"test-value file 0-3000", w->Kestrom, w->Button3},
        {"test-value file 0-120", w->Kestrom, w->Button9},
        {"help", w->Kestrom, w->Button4},
        {"data-sheet type Marbeck", w->TabSheet1, w->RadioButton15},
    };
    QStringList refused;
    bool typeKept = false;
    const bool shown = OpenProtocolWindowBy(w, Lf()->Button248, [&] {
        ClickTab(w->PageControl1, w->Spule);
        device->clearRequests();
        DuringRun presses([&] { return ResistorSwitches().size() >= 2; },
                          [&] {
                              for (const Case &c : cases) {
                                  ClickTab(w->PageControl1, c.tab);
                                  held->holding = true;
                                  if (qobject_cast<QRadioButton *>(c.control))
                                      CheckAsUser(c.control);
                                  else
                                      ClickAsUser(c.control);
                                  held->holding = false;
                                  if (w->StatusBar1->currentMessage() == QString::fromUtf8(kCoilTestRuns))
                                      refused << c.name;
                              }
                              typeKept = w->RadioButton5->isChecked() && !w->RadioButton15->isChecked();
                              ClickTab(w->PageControl1, w->Spule);
                          });
        ClickAsUser(w->Button8);
        EXPECT_TRUE(presses.Ran());
        EXPECT_EQ(Tag(w->Button8), 1);
    });

    ASSERT_TRUE(shown);
    QStringList all;
    for (const Case &c : cases)
        all << c.name;
    EXPECT_EQ(refused, all);
    EXPECT_TRUE(held->asked.empty()) << held->asked.front().text.toStdString();
    EXPECT_TRUE(typeKept);
    // The coil test's requests, then the hand-over's range write once the window closed.
    std::vector<int> expected = CoilTestWrites();
    expected.push_back(0x10002);
    EXPECT_EQ(RangeAndResistorWrites(), expected);
    ExpectStepsOnTime(8, int(1000 * kTestBusyWaitScale));
}

// The reference test shows its test tab only: while a calibration runs, no key
// reaches the hidden tabs, no button opens a message, and the calibration keeps
// its pace. Its status line's refusal goes once the calibration has ended.
TEST_F(LfRunLockTest, KeysInTheReferenceTestDuringACalibrationKeepItsTestTab)
{
    Start(310, {{208, 0}}, "TabSheet46");
    TTestProtokoll *w = OpenReferenceTest();
    PassingCalibration();
    const std::shared_ptr<HeldDialogs> held = HoldingDialogs();
    held->questionAnswers.push_back(true);
    device->clearRequests();
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool onTabBar;
    };
    const Key keys[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, false},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+PgDown", Qt::Key_PageDown, Qt::ControlModifier, false},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, false},
        {"Right on the tabs", Qt::Key_Right, Qt::NoModifier, true},
        {"Left on the tabs", Qt::Key_Left, Qt::NoModifier, true},
        {"End on the tabs", Qt::Key_End, Qt::NoModifier, true},
        {"Home on the tabs", Qt::Key_Home, Qt::NoModifier, true},
    };
    QString windowStatus;
    QStringList reached;
    DuringRun typing([&] { return ResistorSwitches().size() >= 2; },
                     [&] {
                         held->holding = true;
                         // Refused; the focus stays on the button, in the tab widget.
                         ClickAsUser(w->Button8);
                         windowStatus = w->StatusBar1->currentMessage();
                         for (const Key &k : keys)
                             for (int times = 0; times < 3; ++times) {
                                 QWidget *at = k.onTabBar ? static_cast<QWidget *>(w->PageControl1->tabBar()) : w->Button8;
                                 QTest::keyClick(at, k.key, k.modifiers);
                                 if (w->PageControl1->currentWidget() != w->Spule) {
                                     reached << QString("%1 %2x: %3")
                                                    .arg(k.name)
                                                    .arg(times + 1)
                                                    .arg(w->PageControl1->tabText(w->PageControl1->currentIndex()));
                                     w->PageControl1->setCurrentWidget(w->Spule);
                                 }
                             }
                         // Whatever the keys left open: its buttons open nothing.
                         for (QPushButton *b : w->findChildren<QPushButton *>())
                             if (b != w->Button1 && b->isVisible() && b->isEnabled())
                                 ClickAsUser(b);
                         held->holding = false;
                     });

    Calibrate();

    ASSERT_TRUE(typing.Ran());
    EXPECT_TRUE(reached.isEmpty()) << reached.join(", ").toStdString();
    EXPECT_EQ(windowStatus, kRunGoingOn);
    // The calibration's own question and verdict only.
    EXPECT_EQ(held->count("question"), 1);
    EXPECT_EQ(held->messages(), QStringList{"Alle Messwerte liegen innerhalb der Toleranz !"});
    EXPECT_EQ(ResistorSwitches(), kAllResistors);
    EXPECT_EQ(BlockWriteAddresses().size(), 16u);
    ExpectStepsOnTime(8, LfRunMs(1600));
    // Ended: the reference test no longer says that a run is going on.
    EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty()) << w->StatusBar1->currentMessage().toStdString();
    EXPECT_NE(Main()->statusBar()->currentMessage(), kRunGoingOn);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->Spule);
    w->hide();
}

} // namespace

namespace {

// Every enabled control the navigation reaches while a run holds the line,
// pressed with the mouse and its keys: none sends a frame of its own, opens a
// dialog or a window, ticks a box, chooses a value or changes the line's
// speed, and none holds up a step of the run.
TEST_F(LfRunLockTest, BesideARunEveryControlTheNavigationReachesIsRefusedAtOnce)
{
    struct Case {
        const char *name;
        std::function<void()> before;
        std::function<void()> run;
        std::function<std::vector<QWidget *>()> own;
        std::function<void()> expectOwnRequests;
        // The pauses after a read, a resistor switched in and a range write.
        std::function<std::array<int, 3>()> pauses;
    };
    TTestProtokoll *w = nullptr;
    const Case cases[] = {
        {"coil test",
         [&] {
             // Long enough for every press, one per turn of its waits.
             SetBusyWaitScale(0.3);
             w = OpenReferenceTest();
         },
         [&] {
             ClickAsUser(w->Button8);
             ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
         },
         [] { return std::vector<QWidget *>{}; },
         [&] { EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites()); },
         [] { return std::array<int, 3>{300, 300, 300}; }},
        {"calibration, the reference test open beside it",
         [&] {
             w = OpenReferenceTest();
             PassingCalibration();
         },
         [&] { Calibrate(); },
         [&] { return std::vector<QWidget *>{Wizard()->CalibrationCancel}; },
         [&] {
             EXPECT_EQ(ResistorSwitches(), kAllResistors);
             EXPECT_EQ(SingleWrites(208), (std::vector<int>{0, 1, 0}));
             for (const sim::Request &r : device->requests())
                 EXPECT_TRUE(r.function == 4 || r.function == 6 || r.function == 0x60) << r.function;
         },
         [] { return std::array<int, 3>{LfRunMs(1000), LfRunMs(1600), LfRunMs(3000)}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start(310, {{208, 0}}, "TabSheet46");
        LfResistorNames = kNames;
        c.before();
        const std::shared_ptr<HeldDialogs> held = HoldingDialogs();
        // The calibration's question is answered No: nothing written.
        held->questionAnswers.push_back(false);
        device->clearRequests();
        PressEverything presses(c.own(), [&](bool pressing) { held->holding = pressing; });

        c.run();

        EXPECT_TRUE(presses.Done()) << "the run ended before every control was pressed; pressed "
                                    << presses.Pressed().size();
        EXPECT_FALSE(presses.Pressed().isEmpty());
        EXPECT_TRUE(presses.Changes().isEmpty()) << presses.Changes().join("\n").toStdString();
        // The run's own requests only, at the line's one speed.
        c.expectOwnRequests();
        EXPECT_EQ(Main()->ApdComPort1->baudRate(), 9600);
        for (const sim::Request &r : device->requests())
            EXPECT_EQ(r.lineBaud, 9600);
        // The run's own dialogs only: the calibration's verdict and its question.
        for (const ScriptedDialogs::Entry &e : held->asked)
            EXPECT_TRUE(e.text.contains("Toleranz") || e.text.contains("Koeffizienten"))
                << e.text.toStdString();
        // No step held up by the presses beyond the suite's slack: a step
        // waits for a press only while one runs after the step was due (what
        // a loaded machine adds besides is not the presses').
        const std::array<int, 3> pause = c.pauses();
        long long latest = 0, heldMost = 0;
        const std::vector<Step> steps = RunSteps(pause[0], pause[1], pause[2]);
        EXPECT_GE(steps.size(), 16u);
        for (const Step &step : steps) {
            latest = std::max(latest, step.lateMs);
            const long long held = presses.HeldMs(step.due, step.next);
            heldMost = std::max(heldMost, held);
            EXPECT_LT(held, kLateMs) << step.at;
        }
        std::cout << c.name << ": " << presses.Pressed().size() << " controls pressed, longest press "
                  << presses.LongestPressMs() << " ms, a step held by presses at most " << heldMost
                  << " ms, latest step " << latest << " ms late\n";
        if (w)
            w->hide();
        w = nullptr;
        SetBusyWaitScale(kTestBusyWaitScale);
        TearDown();
        SetUp();
    }
}

// "write baudrate" with another speed chosen, pressed during the coil test
// against a sensor that hears only its own speed: the coil test ends as it
// would, switched off, and the line stays at the old speed.
TEST_F(LfRunLockTest, WriteBaudrateDuringTheCoilTestLeavesTheLineAtItsSpeed)
{
    Start(310, {{208, 2}}, "TabSheet46");
    device->enforceLineSpeed(true);
    TTestProtokoll *w = OpenReferenceTest();
    ClickAsUser(Wizard()->Button269);
    ASSERT_EQ(Main()->PageControl1->currentWidget(), Lf()->TabSheet29);
    ChooseComboItemAsUser(Lf()->ComboBox16, 1);
    ASSERT_EQ(Lf()->ComboBox16->currentText(), "19200");
    ASSERT_EQ(Main()->ApdComPort1->baudRate(), 9600);
    device->clearRequests();
    QString status;
    DuringRun press([&] { return ResistorSwitches().size() >= 2; },
                    [&] {
                        PressAsUser(Lf()->Button251);
                        status = Main()->statusBar()->currentMessage();
                    });

    ClickAsUser(w->Button8);

    ASSERT_TRUE(WaitUntil([&] { return w->Button8->isEnabled(); }, 60000));
    ASSERT_TRUE(press.Ran());
    EXPECT_EQ(status, kRunGoingOn);
    EXPECT_EQ(Tag(w->Button8), 1) << dialogs->messages().join("|").toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join("|").toStdString();
    // Ended as it does: range 1 and every resistor off, each answered at the old speed.
    EXPECT_EQ(RangeAndResistorWrites(), CoilTestWrites());
    for (const sim::Request &r : device->requests()) {
        EXPECT_EQ(r.lineBaud, 9600);
        EXPECT_TRUE(r.answered) << r.function << " " << r.address;
    }
    EXPECT_EQ(device->baud(), 9600);
    // Also after the write's second it would have waited.
    Pump(300);
    EXPECT_EQ(Main()->ApdComPort1->baudRate(), 9600);
    w->hide();
}

} // namespace
