// Every page as a person sees it at the window's default size, in English and
// German: captions that fit, controls that do not lie over each other, read
// toggles that say what they do, monitor windows that stay in view, and a status
// line that keeps its text.
#include "support/app_fixture.h"
#include "support/layout_check.h"
#include "support/user_input.h"

#include "app/Monitor.h"
#include "platform/localisation.h"
#include "protocols/Abweichung.h"
#include "protocols/ManEingabe.h"
#include "protocols/TestProtokoll.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTimeAxis>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QLabel>
#include <QAbstractItemView>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegion>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QChart>
#include <QChartView>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

// A screen as large as an operator's (1600 x 1000), so that a window may open
// beside the main window; set before the application object exists.
const bool kScreen = [] {
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen") && !qEnvironmentVariableIsSet("MT_KEEP_SCREEN")) {
        char path[] = "/tmp/mt-screen-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            const char json[] = R"({"screens":[{"name":"operator","x":0,"y":0,"width":1600,"height":1000,)"
                                R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
            (void)!write(fd, json, sizeof json - 1);
            close(fd);
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path);
            static std::string file = path;
            std::atexit([] { std::remove(file.c_str()); });
        }
    }
    return true;
}();

const char *const kReadToggles[] = {"SpeedButton1",  "SpeedButton2",  "SpeedButton3",  "SpeedButton4",
                                    "SpeedButton5",  "SpeedButton6",  "SpeedButton7",  "SpeedButton8",
                                    "SpeedButton9",  "SpeedButton18", "SpeedButton19", "SpeedButton31",
                                    "SpeedButton32", "SpeedButton33", "SpeedButton35"};

QString LanguageName(int language) { return language == 1 ? "English" : "German"; }

class LayoutTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool").clear();
    }
    void TearDown() override
    {
        Localisation::instance().setLanguage(1);
        AppFixture::TearDown();
    }

    // Starts the program again with `language` stored as the user's choice.
    void StartIn(int language)
    {
        DestroyApplicationForms();
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool").setValue("Language", language);
        CreateApplicationForms();
        Main()->show();
        ASSERT_EQ(Localisation::instance().language(), language);
    }

    // Chooses `item` of `menu` in the menu bar as a person does: opens the menu
    // with a click on its title, then clicks the item.
    void ChooseFromMenu(QMenu *menu, QAction *item)
    {
        QMenuBar *bar = Main()->menuBar();
        ClickAsUserAt(bar, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
        ClickAsUserAt(menu, menu->actionGeometry(item).center());
        ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
    }

    void Switch(int language) { ChooseFromMenu(Main()->Language1, language == 1 ? Main()->English1 : Main()->Deutsch1); }

    static void Snapshot(QWidget *page, const QString &where) { SaveScreenshot(page, where); }
};

// Every page of every device type, the fitting, production and wizard pages, the
// review page and the record browser; the test-protocol window's tabs, the
// deviation dialog and the manual entry.
TEST_F(LayoutTest, EveryPageFitsInEnglishAndGerman)
{
    Main()->show();
    // A calibration page moves on to the fitting page by itself; here each page stays.
    QObject::disconnect(Main()->TabTimer, nullptr, Main(), nullptr);
    QStringList faults;
    for (int language : {1, 2}) {
        Switch(language);
        const QString lang = LanguageName(language);
        faults << LayoutFaultsOfPages(Main()->PageControl1, lang + " / main window", Snapshot);
        // The captions that follow the device type: its own pages, the data page and the fitting page.
        for (const DeviceTypeRow &row : Main()->DeviceTable.rows()) {
            Main()->DeviceType = row.code;
            QStringList pages = {"TabSheet5", "TabSheet6"};
            for (const TreeChild &child : row.treeChildren)
                if (!child.page.isEmpty())
                    pages << child.page;
            if (!row.productionPage.isEmpty())
                pages << row.productionPage;
            pages.removeDuplicates();
            for (const QString &name : pages)
                if (QWidget *page = Main()->Page(name)) {
                    Main()->ShowPage(page);
                    if (!page->isVisible())
                        faults << QString("%1 / type %2 / %3: the page is not shown").arg(lang).arg(row.code).arg(name);
                    faults << LayoutFaultsWithInnerPages(
                        page, QString("%1 / type %2 %3 / %4").arg(lang).arg(row.code).arg(row.name, name), Snapshot);
                }
        }
        Main()->DeviceType = 0;
        Main()->ShowPage(Main()->TabSheet1);

        // The test-protocol window as each sensor with a protocol opens it.
        for (const auto &[type, firmware] : std::vector<std::pair<int, int>>{{101, 200}, {101, 300}, {102, 100}, {115, 100}, {116, 100}}) {
            Main()->DeviceType = type;
            Main()->FirmwareVersion = firmware;
            // Opened for a sensor's data sheet it has neither the conductivity
            // tabs nor the delivery groups (the database writer opens it so).
            const bool sheet = type != 101;
            for (QWidget *w : {TestProtokoll->GroupBox2, TestProtokoll->GroupBox3})
                w->setVisible(!sheet);
            for (QWidget *tab : {TestProtokoll->Marbeck, TestProtokoll->Spule, TestProtokoll->Kestrom})
                TestProtokoll->PageControl1->setTabVisible(TestProtokoll->PageControl1->indexOf(tab), !sheet);
            TestProtokoll->show();
            faults << LayoutFaultsWithInnerPages(
                TestProtokoll, QString("%1 / TestProtokoll for type %2 firmware %3").arg(lang).arg(type).arg(firmware),
                Snapshot);
            TestProtokoll->hide();
        }
        Main()->DeviceType = 0;
        Main()->FirmwareVersion = 0;
        for (QDialog *window : std::initializer_list<QDialog *>{Abweichungen, ManEingabe}) {
            window->show();
            faults << LayoutFaultsWithInnerPages(window, lang + " / " + window->objectName(), Snapshot);
            window->hide();
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join('\n').toStdString();
}

// The check itself, on small windows: a row whose edit is drawn out so far that
// its button leaves the label, and a list narrower than its columns' titles.
TEST_F(LayoutTest, CheckFindsFarRowButtonsAndCutColumnTitles)
{
    struct Case {
        const char *what;
        std::function<QWidget *()> make;
        QString fault;   // empty: none
    };
    auto row = [](bool stretchEmptyColumn) {
        auto *w = new QWidget;
        auto *grid = new QGridLayout(w);
        grid->addWidget(new QLabel("Entprellzeit Eingang 1"), 0, 0);
        grid->addWidget(new QLineEdit, 0, 1);
        grid->addWidget(new QLabel("ms (0-255)"), 0, 2);
        grid->addWidget(new QPushButton("schreiben"), 0, 3);
        if (stretchEmptyColumn)
            grid->setColumnStretch(4, 1);
        w->resize(1000, 60);
        return w;
    };
    auto list = [](int width) {
        auto *view = new QTableView;
        auto *model = new QStandardItemModel(0, 2, view);
        model->setHorizontalHeaderLabels({"Serial No", "Timestamp"});
        view->setModel(model);
        view->horizontalHeader()->setDefaultSectionSize(150);
        view->verticalHeader()->hide();
        view->resize(width, 200);
        return view;
    };
    const Case cases[]{
        {"stretched edit", [&] { return row(false); }, "stands"},
        {"edit at its own width", [&] { return row(true); }, ""},
        {"list cutting its second title", [&] { return list(200); }, "header section 1 of QTableView \"Timestamp\""},
        {"list as wide as its titles", [&] { return list(330); }, ""},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> w(c.make());
        w->show();
        const QStringList faults = LayoutFaults(w.get());
        const bool found = c.fault.isEmpty() ? faults.isEmpty() : faults.size() == 1 && faults[0].contains(c.fault);
        EXPECT_TRUE(found) << c.what << ": " << faults.join('\n').toStdString();
    }
}

// One German text per English text among the captions of every window.
TEST_F(LayoutTest, EachEnglishCaptionHasOneGermanText)
{
    auto captions = [] {
        std::map<const QObject *, QString> texts;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            QList<QWidget *> all = top->findChildren<QWidget *>();
            all << top;
            for (QWidget *w : all) {
                QString text;
                if (auto *b = qobject_cast<QAbstractButton *>(w))
                    text = b->text();
                else if (auto *l = qobject_cast<QLabel *>(w))
                    text = l->text();
                else if (auto *g = qobject_cast<QGroupBox *>(w))
                    text = g->title();
                text = text.trimmed();
                if (!text.isEmpty())
                    texts[w] = text;
            }
        }
        return texts;
    };
    Localisation::instance().setLanguage(1);
    const auto english = captions();
    Localisation::instance().setLanguage(2);
    const auto german = captions();
    // English text -> German text -> the controls that show it. Captions that
    // stay as they are in German (fixed captions, the wizard's texts) are left out.
    std::map<QString, std::map<QString, QStringList>> germanOf;
    for (const auto &[control, text] : english)
        if (auto it = german.find(control); it != german.end() && it->second != text)
            germanOf[text][it->second] << ControlName(static_cast<const QWidget *>(control));
    QStringList twice;
    for (const auto &[en, de] : germanOf) {
        if (de.size() < 2)
            continue;
        QStringList variants;
        for (const auto &[text, controls] : de)
            variants << "\"" + text + "\" (" + controls.mid(0, 3).join(", ") + ")";
        twice << "\"" + en + "\": " + variants.join(" / ");
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.join('\n').toStdString();
}

// The standard buttons of Qt's dialogs follow the language.
TEST_F(LayoutTest, QtsOwnTextsFollowTheLanguage)
{
    Main()->show();
    Switch(2);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    Switch(1);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// The read toggles show their glyph and caption, "read" while idle and "Stop"
// while reading, in the language of the moment, under the same accessible name.
TEST_F(LayoutTest, ReadTogglesSayWhatTheyDoInEitherLanguage)
{
    auto expectIdle = [&](const QString &when) {
        for (const char *name : kReadToggles) {
            auto *b = Main()->findChild<QToolButton *>(name);
            ASSERT_NE(b, nullptr) << name;
            EXPECT_EQ(b->text(), T("IDS_69")) << name << " " << when.toStdString();
            EXPECT_EQ(b->accessibleName(), T("IDS_69")) << name << " " << when.toStdString();
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
            EXPECT_FALSE(b->icon().isNull()) << name;
        }
    };
    for (int start : {1, 2}) {
        StartIn(start);
        expectIdle("started in " + LanguageName(start));
        for (int language : {3 - start, start}) {
            Switch(language);
            expectIdle("after switching to " + LanguageName(language));
        }
    }
    EXPECT_EQ(T("IDS_69"), "lesen");

    // Reading from the data page: "Stop" in the language of the moment.
    ConnectSimulator(sim::profileByName("ph"));
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }));
    Main()->ShowPage(Main()->TabSheet5);
    ClickAsUser(Main()->SpeedButton2);
    ASSERT_TRUE(WaitUntil([&] { return Main()->SpeedButton2->text() == "Stopp"; }));
    EXPECT_EQ(Main()->SpeedButton2->accessibleName(), "Stopp");
    Switch(1);
    EXPECT_EQ(Main()->SpeedButton2->text(), "Stop");
    EXPECT_EQ(Main()->SpeedButton2->accessibleName(), "Stop");
    Main()->StopCyclicReading();
    EXPECT_EQ(Main()->SpeedButton2->text(), "read");
}

// The production page's read button follows the switch whichever language the program started in.
TEST_F(LayoutTest, ProductionReadButtonFollowsTheSwitch)
{
    StartIn(2);
    auto *b = Main()->findChild<QToolButton *>("SpeedButton17");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), "lesen");
    Switch(1);
    EXPECT_EQ(b->text(), "read");
    auto *changeId = Main()->findChild<QPushButton *>("Button252");
    ASSERT_NE(changeId, nullptr);
    Switch(2);
    EXPECT_EQ(changeId->text(), Main()->Button2->text());
}

TEST_F(LayoutTest, StatusTextSurvivesOpeningAndClosingAMenu)
{
    Main()->show();
    ShowStatusKey(Main()->statusBar(), "IDS_47");
    QMenuBar *bar = Main()->menuBar();
    ClickAsUserAt(bar, bar->actionGeometry(Main()->File1->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return Main()->File1->isVisible(); }));
    // The mouse passes over the item, as on the way to it.
    QTest::mouseMove(Main()->File1->windowHandle(), Main()->File1->actionGeometry(Main()->Exit1).center());
    QTest::keyClick(Main()->File1, Qt::Key_Down);
    QTest::keyClick(Main()->File1, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !Main()->File1->isVisible(); }));
    QTest::keyClick(bar, Qt::Key_Escape);
    Pump(20);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");

    // A language switch is a menu too: the text stays, in the new language.
    Switch(2);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Konfiguration wurde gelesen");
}

// The status text the program shows, built again in the language the person
// switches to, both ways; a text shown since by other means is left as it is.
TEST_F(LayoutTest, StatusTextSurvivesALanguageSwitchInTheNewLanguage)
{
    Main()->show();
    ConnectSimulator(sim::profileByName("ph"));
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return Main()->statusBar()->currentMessage() == "Configuration was read"; }))
        << Main()->statusBar()->currentMessage().toStdString();
    Switch(2);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Konfiguration wurde gelesen");
    Switch(1);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Configuration was read");

    Main()->statusBar()->showMessage("COM 7 open");
    Switch(2);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "COM 7 open");
}

// A monitor window is a window of the main window: kept above it by the window
// manager, opened where it covers none of the data page's buttons.
TEST_F(LayoutTest, MonitorWindowsStayAboveAndOffTheDataPagesButtons)
{
    Main()->DeviceType = 109;
    Main()->show();
    Main()->move(0, 0);
    Main()->ShowPage(Main()->TabSheet5);
    QPushButton *openers[3] = {Main()->Button12, Main()->Button13, Main()->Button14};
    TMonitorForm *forms[3] = {Form1, Form2, Form3};
    for (int i = 0; i < 3; ++i) {
        ClickAsUser(openers[i]);
        ASSERT_TRUE(WaitUntil([&] { return forms[i]->isVisible(); }));
        EXPECT_EQ(forms[i]->parentWidget(), Main());
        ASSERT_NE(forms[i]->windowHandle(), nullptr);
        EXPECT_EQ(forms[i]->windowHandle()->transientParent(), Main()->windowHandle());
    }
    // A click on the main window leaves them in front.
    ClickAsUser(Main()->TreeView1);
    const QRect screen = Main()->screen()->availableGeometry();
    for (int i = 0; i < 3; ++i) {
        TMonitorForm *form = forms[i];
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowHandle()->transientParent(), Main()->windowHandle());
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << form->objectName().toStdString();
        for (QAbstractButton *b : Main()->TabSheet5->findChildren<QAbstractButton *>()) {
            if (!b->isVisible())
                continue;
            const QRect button(b->mapToGlobal(QPoint(0, 0)), b->size());
            EXPECT_FALSE(frame.intersects(button)) << form->objectName().toStdString() << " covers "
                                                   << b->objectName().toStdString();
        }
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(frame.intersects(forms[j]->frameGeometry()))
                << form->objectName().toStdString() << " covers " << forms[j]->objectName().toStdString();
    }
    // Where the screen has no room beside the window, they open over the page's free part.
    for (TMonitorForm *form : forms)
        form->close();
    Main()->resize(Main()->screen()->availableGeometry().size());
    Main()->move(0, 0);
    ClickAsUser(Main()->Button12);
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible(); }));
    for (QAbstractButton *b : Main()->TabSheet5->findChildren<QAbstractButton *>())
        if (b->isVisible()) {
            EXPECT_FALSE(Form1->frameGeometry().intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                << b->objectName().toStdString();
        }
}

// The three monitor windows opened with the data page's buttons, with the main
// window where the operator or the window manager put it on a 1600 x 1000
// screen: none lies over another on the data page; beside or below the main
// window when there is room, else off every control of each page the main
// window turns to, over each other rather than over a control of a full page.
TEST_F(LayoutTest, MonitorWindowsHideNoOtherMonitorsChart)
{
    Main()->DeviceType = 109;
    Main()->show();
    QPushButton *openers[3] = {Main()->Button12, Main()->Button13, Main()->Button14};
    TMonitorForm *forms[3] = {Form1, Form2, Form3};
    const QRect screen = Main()->screen()->availableGeometry();
    const QPoint corners[] = {{0, 0}, {(screen.width() - Main()->frameGeometry().width()) / 2,
                                       (screen.height() - Main()->frameGeometry().height()) / 2}};
    for (const QPoint at : corners) {
        for (TMonitorForm *form : forms)
            form->close();
        Main()->move(at);
        Main()->ShowPage(Main()->TabSheet5);
        const std::string where = "main window at " + std::to_string(at.x()) + "," + std::to_string(at.y());
        for (int i = 0; i < 3; ++i) {
            ClickAsUser(openers[i]);
            ASSERT_TRUE(WaitUntil([&] { return forms[i]->isVisible(); }));
        }
        auto check = [&](QWidget *page) {
            const std::string here = where + ", page " + page->objectName().toStdString();
            for (int i = 0; i < 3; ++i) {
                const QRect frame = forms[i]->frameGeometry();
                EXPECT_TRUE(screen.contains(frame)) << here;
                EXPECT_GE(forms[i]->width(), forms[i]->minimumWidth());
                EXPECT_GE(forms[i]->height(), forms[i]->minimumHeight());
                for (int j = 0; j < i && page == Main()->TabSheet5; ++j)
                    EXPECT_FALSE(frame.intersects(forms[j]->frameGeometry()))
                        << here << ": " << forms[i]->objectName().toStdString() << " covers "
                        << forms[j]->objectName().toStdString();
                for (const SeenControl &control : SeenControls(page))
                    EXPECT_FALSE(frame.intersects(control.rect))
                        << here << ": " << forms[i]->objectName().toStdString() << " covers " << control.name.toStdString();
            }
        };
        check(Main()->TabSheet5);
        // The operator goes on to other pages with the windows open.
        for (const char *name : {"TabSheet6", "TabSheet1"})
            if (QWidget *page = Main()->Page(name)) {
                Main()->ShowPage(page);
                Pump(20);
                check(page);
            }
    }
}

// The places of the three windows on an operator's screens, at 1600 x 1000 and
// 1366 x 768, the main window (1100 x 750 with its frame) where the operator
// may put it: each on the screen and at least its smallest size, none over
// another, none over the main window while there is room beside, below or
// above it, else only over the page's free part.
TEST(MonitorPlaces, ThreeWindowsShareTheScreenWithoutHidingEachOther)
{
    const QSize size(589, 252), minimum(400, 170);   // with a 30 px title bar
    const QSize owner(1100, 750);
    for (const QRect screen : {QRect(0, 0, 1600, 1000), QRect(0, 0, 1366, 768)}) {
        const QPoint centre((screen.width() - owner.width()) / 2, (screen.height() - owner.height()) / 2);
        for (const QRect main : {QRect(QPoint(0, 0), owner), QRect(centre, owner), QRect(screen.topLeft(), screen.size()),
                                 QRect(QPoint(screen.right() + 1 - owner.width(), 0), owner)}) {
            // The data page's free part: right of its buttons.
            const QRect free(main.left() + 560, main.top() + 60, main.width() - 560, main.height() - 90);
            MonitorScene scene{screen, main, free, {}, {}, {}, {}};
            std::vector<QRect> &taken = scene.monitors;
            const std::string where = QString("screen %1x%2, main window %3,%4 %5x%6")
                                          .arg(screen.width()).arg(screen.height()).arg(main.x()).arg(main.y())
                                          .arg(main.width()).arg(main.height()).toStdString();
            const auto places = MonitorPlacesHidingNothing(scene, 3, size, minimum);
            ASSERT_TRUE(places) << where;
            for (int i = 0; i < 3; ++i) {
                const QRect place = (*places)[size_t(i)];
                EXPECT_TRUE(screen.contains(place)) << where << " window " << i;
                EXPECT_GE(place.width(), minimum.width()) << where;
                EXPECT_GE(place.height(), minimum.height()) << where;
                for (const QRect &other : taken)
                    EXPECT_FALSE(place.intersects(other)) << where << " window " << i;
                if (place.intersects(main)) {
                    EXPECT_TRUE(free.contains(place & main)) << where << " window " << i;
                }
                taken.push_back(place);
            }
        }
    }
    // Room for three full-sized windows beside the main window: they stand there in full.
    MonitorScene scene{QRect(0, 0, 1600, 1000), QRect(0, 0, 1000, 750), {}, {}, {}, {}, {}};
    std::vector<QRect> &taken = scene.monitors;
    for (int i = 0; i < 3; ++i) {
        taken.push_back(MonitorPlace(scene, size, minimum));
        EXPECT_EQ(taken.back().size(), size);
        EXPECT_GE(taken.back().left(), 1000);
    }
}

// Three windows on a full page of a small screen (a point table, buttons and
// texts round a chart, the main window as wide as leaves no room beside it):
// they lie over each other, off the controls and the main window's title bar,
// menu bar and tree, each keeping its whole title bar and a part of its chart
// in view under the ones above; on a page without a free chart, none. Higher
// title bars (35 px) leave no room for a cascade that keeps 40 % of each chart:
// the title bars still stay whole, and some of each chart in view.
TEST(MonitorPlaces, WindowsThatMustOverlapCascade)
{
    const QSize open(589, 222), readable(400, 160);   // without the frame
    // The main window maximised; the chart between a point table and a column of buttons.
    const QRect screen(0, 0, 1280, 720), owner = screen, page(270, 45, 1004, 670);
    const std::vector<QRect> controls = {QRect(270, 45, 1004, 50), QRect(270, 95, 340, 345), QRect(1180, 95, 94, 345),
                                         QRect(270, 440, 1004, 270)};
    const QRect chart(610, 95, 570, 345);
    const struct {
        QMargins frame;
        double shown;   // the least part of each chart in view
    } cases[] = {
        {QMargins(1, 20, 1, 5), kMonitorShownPart},
        {QMargins(0, 35, 0, 0), 0.2},
        {QMargins(4, 39, 4, 4), 0.2},   // a 35 px title bar inside a 4 px border
    };
    for (const auto &c : cases) {
        const QMargins &frame = c.frame;
        const std::string where = "title bar " + std::to_string(frame.top()) + " px, border "
                                  + std::to_string(frame.left()) + " px";
        const QSize size = open.grownBy(frame), least = readable.grownBy(frame);
        const MonitorScene scene{screen, owner, page, controls, {chart}, {}, frame};
        const auto places = MonitorCascade(scene, 3, size, least);
        ASSERT_TRUE(places) << where;
        ASSERT_FALSE(MonitorPlacesHidingNothing(scene, 3, size, least)) << where << ": the page leaves room";
        for (size_t i = 0; i < 3; ++i) {
            const QRect place = (*places)[i];
            const std::string what = where + ", window " + std::to_string(i);
            EXPECT_TRUE(screen.contains(place)) << what;
            EXPECT_GE(place.width(), least.width()) << what;
            EXPECT_GE(place.height(), least.height()) << what;
            EXPECT_FALSE(place.intersects(QRect(owner.topLeft(), QPoint(owner.right(), page.top() - 1)))) << what;
            EXPECT_FALSE(place.intersects(QRect(owner.topLeft(), QPoint(page.left() - 1, owner.bottom())))) << what;
            for (const QRect &control : controls)
                EXPECT_FALSE(place.intersects(control)) << what;
            const QRect title(place.topLeft(), QSize(place.width(), frame.top()));
            QRegion shown(place.marginsRemoved(frame));
            for (size_t j = i + 1; j < 3; ++j) {
                EXPECT_FALSE((*places)[j].intersects(title)) << what << " under window " << j;
                shown -= (*places)[j];
            }
            qint64 area = 0;
            for (const QRect &r : shown)
                area += qint64(r.width()) * r.height();
            const QSize inside = place.marginsRemoved(frame).size();
            EXPECT_GE(double(area), c.shown * inside.width() * inside.height()) << what;
        }
        MonitorScene full = scene;
        full.controls.push_back(chart);
        full.displays.clear();
        EXPECT_FALSE(MonitorCascade(full, 3, size, least)) << where;
    }
}

// The monitor windows' title bars carry only a close button, and an empty
// chart shows no times on its time axis.
TEST_F(LayoutTest, MonitorWindowsHaveOnlyACloseButtonAndNoTimesWithoutPoints)
{
    for (TMonitorForm *form : std::initializer_list<TMonitorForm *>{Form1, Form2, Form3}) {
        const Qt::WindowFlags flags = form->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << form->objectName().toStdString();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    }
    Main()->DeviceType = 109;
    Main()->show();
    Main()->ShowPage(Main()->TabSheet5);
    ClickAsUser(Main()->Button12);
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible(); }));
    // Kept when the window became the main window's.
    EXPECT_FALSE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto *time = qobject_cast<QDateTimeAxis *>(Form1->findChild<QChartView *>()->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->labelsColor().alpha(), 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Form1->AddPointAt(now, 1);
    Form1->AddPointAt(now + 4000, 2);
    EXPECT_TRUE(WaitUntil([&] { return time->labelsColor().alpha() == 255; }));
    Form1->close();
    ClickAsUser(Main()->Button12);
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible(); }));
    EXPECT_EQ(time->labelsColor().alpha(), 0);
}

// Opened again, a monitor window starts empty, axes included.
TEST_F(LayoutTest, AReopenedMonitorWindowStartsWithEmptyAxes)
{
    Main()->DeviceType = 109;
    Main()->show();
    Main()->ShowPage(Main()->TabSheet5);
    ClickAsUser(Main()->Button12);
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible(); }));
    auto *chart = Form1->findChild<QChartView *>()->chart();
    auto *time = qobject_cast<QDateTimeAxis *>(chart->axes(Qt::Horizontal).value(0));
    auto *value = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
    const auto emptyTime = std::make_pair(time->min(), time->max());
    const auto emptyValue = std::make_pair(value->min(), value->max());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < 3; ++i)
        Form1->AddPointAt(now + i * 1000, 500 + i);
    ASSERT_TRUE(WaitUntil([&] { return value->max() > 400; }));
    // A few seconds of points: every time label says another second.
    EXPECT_LE(time->tickCount(), 3);
    Form1->close();
    ClickAsUser(Main()->Button12);
    ASSERT_TRUE(WaitUntil([&] { return Form1->isVisible(); }));
    Pump(20);
    EXPECT_EQ(Form1->PointCount(), 0);
    EXPECT_EQ(std::make_pair(time->min(), time->max()), emptyTime);
    EXPECT_EQ(std::make_pair(value->min(), value->max()), emptyValue);
}

// The test-protocol window has no close box; "Close" closes it.
TEST_F(LayoutTest, TestProtocolWindowHasNoCloseBox)
{
    const Qt::WindowFlags flags = TestProtokoll->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);

    // The window manager's close goes through the same refusal as "Close" during a run.
    TestProtokoll->show();
    ASSERT_TRUE(WaitUntil([&] { return TestProtokoll->windowHandle() && TestProtokoll->isVisible(); }));
    {
        TTestProtokoll::Run run(TestProtokoll, "Messung läuft");
        TestProtokoll->windowHandle()->close();
        Pump(20);
        EXPECT_TRUE(TestProtokoll->isVisible());
        EXPECT_EQ(dialogs->messages().value(0), "Messung läuft");
        QTest::keyClick(TestProtokoll, Qt::Key_Escape);
        EXPECT_TRUE(TestProtokoll->isVisible());
    }
    TestProtokoll->windowHandle()->close();
    EXPECT_TRUE(WaitUntil([&] { return !TestProtokoll->isVisible(); }));
}

} // namespace

namespace {

// The review page shows every row of its value grids without scrolling.
TEST_F(LayoutTest, ReviewGridsShowEveryRow)
{
    Main()->show();
    Main()->DeviceType = 101;
    Main()->FirmwareVersion = 300;
    QWidget *review = Main()->Page("TabSheet32");
    ASSERT_NE(review, nullptr);
    Main()->ShowPage(review);
    QCoreApplication::processEvents();
    for (const char *name : {"StringGrid3", "StringGrid4"}) {
        auto *grid = review->findChild<QTableWidget *>(name);
        ASSERT_NE(grid, nullptr);
        int rows = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows += grid->rowHeight(r);
        EXPECT_GE(grid->viewport()->height(), rows) << name << ": " << grid->rowCount() << " rows";
    }
}

} // namespace
