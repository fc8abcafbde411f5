// The monitor windows under a real window manager (openbox, or the one MT_X_WM
// names, on a private Xvfb of the size MT_X_SCREEN names): it frames them,
// places the main window itself, maximises it when asked, and takes every
// click at the screen's place, so a window over the menu bar or the tree takes
// the click meant for them.
#include "support/app_fixture.h"
#include "support/layout_check.h"
#include "support/x_session.h"

#include "app/Monitor.h"
#include "platform/localisation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegion>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace {

QSize ScreenSize()
{
    const QStringList wh = qEnvironmentVariable("MT_X_SCREEN", "1600x1000").split('x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize(1600, 1000);
}

// The server and the window manager live for the whole test program: the
// application object, made in the first test, stays connected to them.
class XEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        session = std::make_unique<XSession>(ScreenSize(), qEnvironmentVariable("MT_X_WM", "openbox"));
        ASSERT_TRUE(session->ok()) << session->error().toStdString();
    }
    void TearDown() override { session.reset(); }
    static inline std::unique_ptr<XSession> session;
};
[[maybe_unused]] const auto *const kX = ::testing::AddGlobalTestEnvironment(new XEnvironment);

std::string Str(const QRect &r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect OnScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

enum class MainAt { WindowManager, Centred, Maximised };

std::string CaseName(MainAt at)
{
    return at == MainAt::Maximised ? "Maximised" : at == MainAt::Centred ? "Centred" : "WhereTheWindowManagerPutsIt";
}

// A device of the named simulator profile at this firmware.
struct DeviceCase {
    const char *profile;
    int firmware;
};

class MonitorWmTest : public AppFixture, public ::testing::WithParamInterface<std::tuple<MainAt, DeviceCase>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(XEnvironment::session && XEnvironment::session->ok()) << XEnvironment::session->error().toStdString();
        AppFixture::SetUp();
        screen = TestApp().primaryScreen()->availableGeometry();
    }

    static bool Mapped(QWidget *w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

    // Shows the main window where the case wants it and waits for the window manager to have done it.
    void PlaceMain(MainAt at)
    {
        if (at == MainAt::Maximised)
            Main()->showMaximized();
        else
            Main()->show();
        ASSERT_TRUE(WaitUntil([&] { return Mapped(Main()) && Main()->frameGeometry() != Main()->geometry(); }));
        if (at == MainAt::Maximised) {
            ASSERT_TRUE(WaitUntil([&] {
                return (Main()->windowState() & Qt::WindowMaximized) && Main()->frameGeometry().width() >= screen.width() - 2;
            })) << Str(Main()->frameGeometry());
        }
        if (at == MainAt::Centred) {
            const QSize frame = Main()->frameGeometry().size();
            const QPoint centre(std::max(0, (screen.width() - frame.width()) / 2),
                                std::max(0, (screen.height() - frame.height()) / 2));
            Main()->move(centre);
            ASSERT_TRUE(WaitUntil([&] { return Main()->frameGeometry().topLeft() == centre; }))
                << Str(Main()->frameGeometry());
        }
    }

    // A click through the X server at the middle of `w`, or at `at` in it.
    static void Click(QWidget *w, std::optional<QPoint> at = {})
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(XClickAt(w->mapToGlobal(at.value_or(w->rect().center()))));
    }

    // Opens the page of `node` with a click on its label; true when the tree took the click.
    bool OpenNode(QTreeWidgetItem *node)
    {
        QTreeWidget *tree = Main()->TreeView1;
        tree->scrollToItem(node);
        const QRect label = tree->visualItemRect(node);
        Click(tree->viewport(), QPoint(label.left() + 4, label.center().y()));
        return WaitUntil([&] { return tree->currentItem() == node; });
    }

    // The monitor windows have ended their moves and the X server has them where the program thinks.
    bool Settled()
    {
        return WaitUntil([&] {
            for (TMonitorForm *form : forms)
                if (form->isVisible()
                    && (!Mapped(form) || form->Settling() || XWindowAt(form->winId()) != form->geometry().topLeft()))
                    return false;
            return true;
        });
    }

    // Nothing a person needs of the main window lies under a monitor window,
    // and, where the page leaves room (`roomy`), no monitor under another and
    // none over a chart.
    void ExpectNothingCovered(const std::string &where, bool roomy = false)
    {
        ASSERT_TRUE(Settled()) << where;
        QWidget *page = Main()->PageControl1->currentWidget();
        const QRect main = Main()->frameGeometry();
        const std::pair<QRect, std::string> chrome[] = {
            {QRect(main.topLeft(), QPoint(main.right(), Main()->geometry().top() - 1)), "the title bar"},
            {OnScreen(Main()->menuBar()), "the menu bar"},
            {OnScreen(Main()->TreeView1), "the tree"}};
        const std::vector<SeenControl> controls = SeenControls(page);
        for (size_t i = 0; i < forms.size(); ++i) {
            TMonitorForm *form = forms[i];
            if (form->PlacedByUser())
                continue;   // where the user wants it
            const QRect frame = form->frameGeometry();
            const std::string what = where + ", main window " + Str(main) + ", page " + page->objectName().toStdString() + ": "
                                     + form->objectName().toStdString() + " at " + Str(frame);
            EXPECT_TRUE(screen.contains(frame)) << what;
            for (const auto &[part, name] : chrome)
                EXPECT_FALSE(frame.intersects(part)) << what << " covers " << name << " " << Str(part);
            for (const SeenControl &control : controls)
                if (!control.chart || roomy) {
                    EXPECT_FALSE(frame.intersects(control.rect))
                        << what << " covers " << control.name.toStdString() << " " << Str(control.rect);
                }
            for (size_t j = 0; j < i && roomy; ++j)
                EXPECT_FALSE(frame.intersects(forms[j]->frameGeometry())) << what << " covers " << forms[j]->objectName().toStdString();
            // Large enough for its axes to read.
            for (QGraphicsItem *item : form->findChild<QChartView *>()->scene()->items()) {
                if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
                    EXPECT_FALSE(text->toPlainText().contains("...")) << what << " at " << form->width() << "x"
                                                                       << form->height() << " shows "
                                                                       << text->toPlainText().toStdString();
                }
            }
        }
    }

    // Opens each window the device's data page offers a button for, with its button.
    void OpenMonitors(const std::string &where)
    {
        ASSERT_NE(Main()->DataNode, nullptr);
        ASSERT_TRUE(OpenNode(Main()->DataNode->child(0)));
        ASSERT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet5);
        TMonitorForm *all[3] = {Form1, Form2, Form3};
        QPushButton *buttons[3] = {Main()->Button12, Main()->Button13, Main()->Button14};
        for (int i = 0; i < 3; ++i)
            if (buttons[i]->isVisible()) {
                forms.push_back(all[i]);
                openers.push_back(buttons[i]);
            }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (size_t i = 0; i < forms.size(); ++i) {
            Click(openers[i]);
            ASSERT_TRUE(WaitUntil([&] { return Mapped(forms[i]); }))
                << where << ": " << forms[i]->objectName().toStdString() << " did not open";
            ASSERT_TRUE(Settled());
            // A minute of values as the live decoders add them, wide enough to need their labels.
            for (int s = 0; s < 60; ++s)
                forms[i]->AddPointAt(now + s * 1000, 1234.5 + (s % 7) * 0.125);
        }
    }

    static std::string Placement(MainAt at)
    {
        return at == MainAt::Maximised ? "maximised" : at == MainAt::Centred ? "centred" : "placed by the window manager";
    }

    std::vector<QTreeWidgetItem *> Nodes() const
    {
        std::vector<QTreeWidgetItem *> nodes;
        std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
            nodes.push_back(item);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < Main()->TreeView1->topLevelItemCount(); ++i)
            walk(Main()->TreeView1->topLevelItem(i));
        return nodes;
    }

    QRect screen;
    std::vector<TMonitorForm *> forms;      // the monitor windows the data page opens
    std::vector<QPushButton *> openers;     // and their buttons
};

TEST_P(MonitorWmTest, MonitorsLeaveMenuTitleTreeAndControlsFreeOnEveryPage)
{
    const auto [at, device] = GetParam();
    const std::string where = std::string(device.profile) + ", main window " + Placement(at) + " on " + std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    ConnectIdentified(device.profile, device.firmware, {});
    PlaceMain(at);
    ASSERT_NO_FATAL_FAILURE(OpenMonitors(where));
    if (std::string(device.profile) == "lf") {
        ASSERT_EQ(forms.size(), 3u);
    }
    ExpectNothingCovered(where + ", data page", true);

    for (QTreeWidgetItem *node : Nodes()) {
        ASSERT_TRUE(OpenNode(node)) << where << ": the click on \"" << node->text(0).toStdString()
                                    << "\" did not reach the tree";
        ExpectNothingCovered(where + ", node \"" + node->text(0).toStdString() + "\"");
    }

    // The menu bar takes its clicks.
    Click(Main()->menuBar(), Main()->menuBar()->actionGeometry(Main()->File1->menuAction()).center());
    EXPECT_TRUE(WaitUntil([&] { return Main()->File1->isVisible(); })) << where << ": \"File\" did not open";
    QTest::keyClick(Main()->File1, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !Main()->File1->isVisible(); }));

    // Moved by the user by its title bar, over the page, a monitor stays there
    // on every page, and when opened again.
    ASSERT_TRUE(OpenNode(Main()->DataNode->child(0)));
    ExpectNothingCovered(where + ", data page again", true);
    TMonitorForm *moved = forms.back();
    const QRect before = moved->frameGeometry();
    const QPoint grip(before.left() + 60, before.top() + (moved->geometry().top() - before.top()) / 2);
    const QPoint to = Main()->PageControl1->mapToGlobal(QPoint(80, 80)) + QPoint(0, grip.y() - before.top());
    // Step by step as a hand moves, each step once the window manager followed
    // the one before (it starts a move only past its threshold, and tells the
    // window where it is only at the end). Late, it takes the first steps as one,
    // which only starts the move: the hand goes on moving a little until the
    // window follows.
    const QPoint inside = moved->geometry().topLeft();
    ASSERT_TRUE(XPress(grip));
    ASSERT_TRUE(XMoveTo(grip + QPoint(10, 10)));
    int nudge = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return XMoveTo(grip + QPoint(20, 20 + nudge++ % 2)) && XWindowAt(moved->winId()) != inside;
    }));
    ASSERT_TRUE(XMoveTo(to));
    EXPECT_TRUE(WaitUntil([&] { return XWindowAt(moved->winId()) == inside + (to - grip); }));
    ASSERT_TRUE(XRelease());
    ASSERT_TRUE(WaitUntil([&] { return moved->PlacedByUser() && moved->frameGeometry().topLeft() != before.topLeft(); }))
        << where << ": the drag from " << grip.x() << "," << grip.y() << " to " << to.x() << "," << to.y()
        << " did not move " << moved->objectName().toStdString() << " from " << Str(before) << ", now at "
        << Str(moved->frameGeometry()) << (moved->PlacedByUser() ? " placed by the user" : "");
    ASSERT_TRUE(Settled());
    const QRect put = moved->frameGeometry();
    for (QTreeWidgetItem *node : {Main()->DeviceNode->child(0), Main()->DeviceNode->child(1), Main()->DataNode->child(0)}) {
        ASSERT_TRUE(OpenNode(node)) << where << ": " << node->text(0).toStdString();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(moved->frameGeometry(), put) << where << ", node \"" << node->text(0).toStdString() << "\"";
    }
    moved->close();
    for (QPushButton *opener : openers)   // the others stay open
        Click(opener);
    ASSERT_TRUE(WaitUntil([&] { return Mapped(moved); }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(moved->frameGeometry(), put) << where << ": opened again elsewhere";

    // A double click on its title bar maximises the main window or makes it
    // smaller again: the others follow, the moved one stays.
    const bool wasMaximised = Main()->windowState() & Qt::WindowMaximized;
    const QRect frame = Main()->frameGeometry();
    ASSERT_TRUE(XDoubleClickAt(QPoint(frame.center().x(), frame.top() + (Main()->geometry().top() - frame.top()) / 2)));
    ASSERT_TRUE(WaitUntil([&] {
        return bool(Main()->windowState() & Qt::WindowMaximized) != wasMaximised && Main()->frameGeometry() != frame;
    })) << where << ": the double click did not " << (wasMaximised ? "restore" : "maximise") << " the main window";
    ExpectNothingCovered(where + (wasMaximised ? ", restored" : ", maximised") + " by the user");
    EXPECT_EQ(moved->frameGeometry(), put) << where << ": moved with the main window";
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, MonitorWmTest,
    ::testing::Combine(::testing::Values(MainAt::WindowManager, MainAt::Centred, MainAt::Maximised),
                       ::testing::Values(DeviceCase{"lf", 310}, DeviceCase{"qjoil", 221}, DeviceCase{"ph", 310},
                                         DeviceCase{"qjoil2", 310})),
    [](const auto &info) {
        return CaseName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).profile;
    });

// The windows ask for a close button alone: the window manager reads which
// buttons to offer from these properties. (openbox offers minimise and
// maximise all the same: of the Motif functions it honours only move and
// resize, and it keeps both buttons on utility windows.)
// The part of its chart each monitor shows at least while others lie over it;
// less where the screen and the window manager's title bars leave no room for
// that (MT_X_SHOWN_PART), but never less than the whole title bar.
double ShownPart() { return qEnvironmentVariable("MT_X_SHOWN_PART", "0.4").toDouble(); }

qint64 AreaOf(const QRegion &region)
{
    qint64 area = 0;
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    return area;
}

// The conductivity sensor's three monitors on its calibration page, whose
// point table, buttons and texts fill the page but for the fitting chart: on
// a small screen they cannot all lie apart. Each keeps its title bar (so its
// close box) and part of its chart in view under those the window manager
// shows above it, and one clicked on its title bar comes to the top.
using MonitorCascadeTest = MonitorWmTest;

TEST_P(MonitorCascadeTest, MonitorsThatMustOverlapKeepTheirTitleBarsAndPartOfTheirCharts)
{
    const MainAt at = std::get<0>(GetParam());
    const std::string where = "main window " + Placement(at) + " on " + std::to_string(screen.width()) + "x"
                              + std::to_string(screen.height()) + ", calibration page";
    ConnectIdentified("lf", 310, {});
    PlaceMain(at);
    ASSERT_NO_FATAL_FAILURE(OpenMonitors(where));
    ASSERT_EQ(forms.size(), 3u);
    QTreeWidgetItem *calibration = nullptr;
    for (int i = 0; i < Main()->DeviceNode->childCount(); ++i)
        if (Main()->DeviceNode->child(i)->text(0) == T("IDS_28"))
            calibration = Main()->DeviceNode->child(i);
    ASSERT_NE(calibration, nullptr);
    ASSERT_TRUE(OpenNode(calibration));
    QWidget *fitting = Main()->Page("TabSheet6");
    ASSERT_TRUE(WaitUntil([&] { return Main()->PageControl1->currentWidget() == fitting; }));
    ExpectNothingCovered(where);

    // As the X server stacks them, the lowest first.
    const auto stacked = [&] {
        std::vector<TMonitorForm *> order;
        for (unsigned long window : XStackingOrder())
            for (TMonitorForm *form : forms)
                if (form->winId() == window)
                    order.push_back(form);
        return order;
    };
    std::vector<TMonitorForm *> order = stacked();
    ASSERT_EQ(order.size(), forms.size());
    // The case of the higher title bars is one.
    if (qEnvironmentVariable("MT_X_WM") == "metacity") {
        ASSERT_GE(order[0]->geometry().top() - order[0]->frameGeometry().top(), 35) << where;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const QRect frame = order[i]->frameGeometry(), chart = order[i]->geometry();
        const QRect title(frame.topLeft(), QPoint(frame.right(), chart.top() - 1));
        const std::string what = where + ": " + order[i]->objectName().toStdString() + " at " + Str(frame);
        QRegion shown(chart);
        for (size_t j = i + 1; j < order.size(); ++j) {
            const QRect above = order[j]->frameGeometry();
            EXPECT_FALSE(above.intersects(title))
                << what << ": " << order[j]->objectName().toStdString() << " at " << Str(above) << " covers its title bar";
            shown -= above;
        }
        EXPECT_GE(double(AreaOf(shown)), ShownPart() * AreaOf(QRegion(chart)))
            << what << " shows " << AreaOf(shown) << " of " << AreaOf(QRegion(chart)) << " px of its chart";
    }
    // The title bar of the lowest one takes a click: it comes to the top.
    TMonitorForm *lowest = order.front();
    const QRect frame = lowest->frameGeometry();
    ASSERT_TRUE(XClickAt(QPoint(frame.left() + 40, frame.top() + (lowest->geometry().top() - frame.top()) / 2)));
    EXPECT_TRUE(WaitUntil([&] { return stacked().back() == lowest; })) << where;
    EXPECT_EQ(lowest->frameGeometry(), frame) << where;
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MonitorCascadeTest,
                         ::testing::Combine(::testing::Values(MainAt::WindowManager, MainAt::Centred, MainAt::Maximised),
                                            ::testing::Values(DeviceCase{"lf", 310})),
                         [](const auto &info) { return CaseName(std::get<0>(info.param)); });

using MonitorHintsTest = AppFixture;

TEST_F(MonitorHintsTest, MonitorWindowsAskTheWindowManagerForACloseButtonOnly)
{
    ASSERT_TRUE(XEnvironment::session && XEnvironment::session->ok());
    Main()->show();
    Main()->ShowPage(Main()->TabSheet5);
    ASSERT_TRUE(WaitUntil([&] { return Main()->windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(XClickAt(Main()->Button12->mapToGlobal(Main()->Button12->rect().center())));
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible() && Form1->windowHandle()->isExposed(); }));
    // flags, functions, decorations: functions move (4), resize (2) and close (32) only.
    const QString motif = XProperty(Form1->winId(), "_MOTIF_WM_HINTS");
    const QStringList fields = motif.section('=', 1).split(',', Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 3) << motif.toStdString();
    bool ok = false;
    EXPECT_EQ(fields[1].trimmed().toUInt(&ok, 16), 0x26u) << motif.toStdString();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(XProperty(Form1->winId(), "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"));
    EXPECT_TRUE(XProperty(Form1->winId(), "WM_TRANSIENT_FOR").endsWith(QString::number(Main()->winId(), 16)))
        << XProperty(Form1->winId(), "WM_TRANSIENT_FOR").toStdString();
}

using MonitorFollowsPageTest = AppFixture;

// Values that arrive after the page was turned to (a unit with the device's
// answer) widen a control: a monitor it now lies under moves off it.
TEST_F(MonitorFollowsPageTest, AControlThatGrowsUnderAMonitorMovesItAway)
{
    ASSERT_TRUE(XEnvironment::session && XEnvironment::session->ok());
    QWidget owner;
    owner.setWindowTitle("Owner");
    auto *pages = new QTabWidget(&owner);
    (new QVBoxLayout(&owner))->addWidget(pages);
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *unit = new QLabel("m");
    grid->addWidget(unit, 0, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    pages->addTab(page, "Page");
    owner.showMaximized();
    const QRect screen = TestApp().primaryScreen()->availableGeometry();
    ASSERT_TRUE(WaitUntil([&] {
        return owner.windowHandle() && owner.windowHandle()->isExposed() && (owner.windowState() & Qt::WindowMaximized)
               && owner.frameGeometry().width() >= screen.width() - 2;
    }));

    auto *form = new TForm1;
    form->setParent(&owner, form->windowFlags());
    form->OpenBeside(&owner, pages);
    const auto settled = [&] {
        return WaitUntil([&] {
            return form->isVisible() && form->windowHandle()->isExposed() && !form->Settling()
                   && XWindowAt(form->winId()) == form->geometry().topLeft();
        });
    };
    ASSERT_TRUE(settled());
    const QRect opened = form->frameGeometry();
    ASSERT_FALSE(opened.intersects(OnScreen(unit))) << Str(opened) << " " << Str(OnScreen(unit));

    // As wide as reaches well under the monitor, within the page.
    QString wide = "m";
    while (unit->mapToGlobal(QPoint(unit->fontMetrics().horizontalAdvance(wide), 0)).x() < opened.center().x())
        wide += u'W';
    const QRect grown(unit->mapToGlobal(QPoint(0, 0)), QSize(unit->fontMetrics().horizontalAdvance(wide), unit->height()));
    ASSERT_TRUE(grown.intersects(opened)) << "the label would not reach the monitor at " << Str(opened);
    unit->setText(wide);
    ASSERT_TRUE(WaitUntil([&] { return OnScreen(unit).width() >= grown.width(); }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(form->frameGeometry().intersects(OnScreen(unit)))
        << "monitor at " << Str(form->frameGeometry()) << ", label at " << Str(OnScreen(unit));
    EXPECT_FALSE(form->PlacedByUser());
    EXPECT_EQ(owner.frameGeometry().size(), screen.size()) << "the page grew the window";
}

} // namespace

