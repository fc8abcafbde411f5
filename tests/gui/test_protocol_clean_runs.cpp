// What a document and the test-protocol window take from earlier work: the
// chart pictures belong to this run and to the current device's fits, and the
// help window stays usable beside the modal protocol window.
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"

#include "devices/conductivity/Fitting.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QToolButton>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void SaveChart(const QString &folder, const QString &name)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QDir(folder).filePath(name), "BMP"));
}

void WritePdf(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Kurzbeschreibung"));
}

class CleanRuns : public LfProductionFixture {
protected:
    void SetUp() override
    {
        LfProductionFixture::SetUp();
        ClearTestValues();
        w = TestProtokoll;
    }

    // Opens the window by a page button; `inside` runs while it is shown, "Close" ends it.
    bool OpenBy(QPushButton *opener, const std::function<void()> &inside)
    {
        return OpenProtocolWindowBy(w, opener, inside);
    }

    // The fitting page of a pH module, shown in the window.
    TFittingPage *ShowFittingPage()
    {
        auto *page = Main()->findChild<TFittingPage *>("FittingPage");
        if (!page)
            return nullptr;
        Main()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Main()));
        Main()->DeviceType = 103;
        Main()->ShowPage(Main()->TabSheet2);
        Main()->ShowPage(page->TabSheet6);
        return page;
    }

    // The point table holds `rows` (key, value), new rows added with Return.
    static void FillPoints(TFittingPage *page, const std::vector<std::pair<QString, QString>> &rows)
    {
        while (page->ValueListEditor1->rowCount() < int(rows.size()))
            QTest::keyClick(page->ValueListEditor1, Qt::Key_Return);
        for (size_t i = 0; i < rows.size(); ++i) {
            page->ValueListEditor1->item(int(i), 0)->setText(rows[i].first);
            page->ValueListEditor1->item(int(i), 1)->setText(rows[i].second);
        }
    }

    TTestProtokoll *w = nullptr;
};

// The calibration's charts of the sensor before a new search are gone: the
// data sheet names the chart it misses and makes nothing.
TEST_F(CleanRuns, AfterANewSearchTheDataSheetNamesTheMissingChart)
{
    Start(310, {{208, 0}}, "TabSheet29");
    SaveChart(Main()->TempPath, "lf_0.bmp");
    SaveChart(Main()->TempPath, "lf_1.bmp");
    SaveChart(Main()->TempPath, "fit_dump.bmp");

    Main()->ShowPage(Main()->TabSheet1);
    ClickAsUser(Main()->Button5);   // a new search starts
    ClickAsUser(Main()->Button5);   // and is stopped
    for (const char *name : {"lf_0.bmp", "lf_1.bmp", "fit_dump.bmp"})
        EXPECT_FALSE(QFile::exists(QDir(Main()->TempPath).filePath(name))) << name;

    Main()->ShowPage(Main()->Page("TabSheet29"));
    // The new search emptied the serial; the operator types the new sensor's.
    ClickAsUser(Lf()->Edit102);
    QTest::keyClicks(Lf()->Edit102, "4712");
    dialogs->asked.clear();
    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        ClickTab(w->PageControl1, w->TabSheet1);
        ClickAsUser(w->Edit19);
        QTest::keyClicks(w->Edit19, "Meyer");
        ChooseItem(w->ComboBox3, 2);
        ClickAsUser(w->Button12);
        EXPECT_TRUE(w->isVisible());
    }));
    ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->messages().join('\n').toStdString();
    const QString expected = QDir::toNativeSeparators(QDir(Main()->TempPath).filePath("lf_0.bmp"));
    EXPECT_EQ(dialogs->messages()[0],
              QStringLiteral("Das Bild \u201E%1\u201C fehlt; das PDF wurde nicht erstellt.").arg(expected));
    EXPECT_EQ(dialogs->count("save"), 0);
    EXPECT_EQ(w->ProtocolCreated, 0);
}

// The chart of a failed fit, or of one cleared by a reset, is no chart of the current fit.
TEST_F(CleanRuns, AResetOrAFailedFitLeavesNoChartBehind)
{
    Main()->TempPath = dir.path();
    TFittingPage *page = ShowFittingPage();
    ASSERT_NE(page, nullptr);
    const QString dump = dir.filePath("fit_dump.bmp");
    auto fill = [&](const std::vector<std::pair<QString, QString>> &rows) { FillPoints(page, rows); };

    fill({{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(QFile::exists(dump));
    // Two equal raw values carry no line: the earlier chart goes.
    fill({{"1", "2"}, {"1", "3"}, {"1", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    EXPECT_FALSE(page->FitValid());
    EXPECT_FALSE(QFile::exists(dump));

    fill({{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(QFile::exists(dump));
    SaveChart(dir.path(), "lf_2.bmp");
    page->ResetFittingPage();
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_FALSE(QFile::exists(dir.filePath("lf_2.bmp")));
}

// ---------------------------------------------------------------- two program runs

constexpr char kChildVariable[] = "MT_CHART_FOLDER_CHILD";
constexpr char kFolderMark[] = "CHART_FOLDER=";

// Run by the test below as a program of its own: fits on the fitting page,
// says where its chart lies and waits for its input to end.
TEST_F(CleanRuns, ChildRun)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "run by TwoProgramRunsDoNotShareChartFiles";
    TFittingPage *page = ShowFittingPage();
    ASSERT_NE(page, nullptr);
    FillPoints(page, {{"1", "2"}, {"2", "4"}, {"3", "6"}});
    ClickAsUser(page->OrderButtons[0]);
    ASSERT_TRUE(page->FitValid());
    std::cout << kFolderMark << Main()->TempPath.toStdString() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
}

TEST_F(CleanRuns, TwoProgramRunsDoNotShareChartFiles)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    QProcess runs[2];
    QString folders[2];
    for (QProcess &run : runs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CleanRuns.ChildRun"});
        ASSERT_TRUE(run.waitForStarted());
    }
    for (int i = 0; i < 2; ++i) {
        QByteArray out;
        while (!out.contains(kFolderMark) || !out.mid(out.indexOf(kFolderMark)).contains('\n')) {
            ASSERT_TRUE(runs[i].state() == QProcess::Running || runs[i].bytesAvailable() > 0)
                << out.toStdString() << runs[i].readAllStandardError().toStdString();
            runs[i].waitForReadyRead(1000);
            out += runs[i].readAllStandardOutput();
        }
        const QByteArray tail = out.mid(out.indexOf(kFolderMark) + int(sizeof kFolderMark) - 1);
        folders[i] = QString::fromUtf8(tail.left(tail.indexOf('\n')));
    }
    EXPECT_NE(folders[0], folders[1]);
    for (const QString &folder : folders) {
        EXPECT_FALSE(folder.isEmpty());
        EXPECT_NE(QDir(folder).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
        EXPECT_NE(QDir(folder).canonicalPath(), QDir(Main()->TempPath).canonicalPath());
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath("fit_dump.bmp"))) << folder.toStdString();
    }
    // Each run's folder ends with it.
    for (QProcess &run : runs) {
        run.closeWriteChannel();
        ASSERT_TRUE(run.waitForFinished(kWaitMs * 3));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString();
    }
    for (const QString &folder : folders)
        EXPECT_FALSE(QDir(folder).exists()) << folder.toStdString();
}

// ---------------------------------------------------------------- help beside the window

class MousePresses : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::MouseButtonPress;
        return false;
    }
};

TEST_F(CleanRuns, HelpWindowTakesAClickWhileTheProtocolWindowIsOpen)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());
    WritePdf(dir.filePath("Vellix Zertifikat Generator Kurzbeschreibung.pdf"));
    Start(299, {{208, 0}}, "TabSheet29");
    MousePresses presses;
    bool helpShown = false;
    EXPECT_TRUE(OpenBy(Lf()->Button248, [&] {
        ClickTab(w->PageControl1, w->Kestrom);
        ClickAsUser(w->Button4);
        ASSERT_TRUE(Hilfe->isVisible()) << dialogs->messages().join('\n').toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Hilfe));
        helpShown = true;
        EXPECT_EQ(QApplication::activeModalWidget(), w);

        // Centred on the screen and fitting on it.
        const QRect screen = Hilfe->screen()->availableGeometry();
        const QRect frame = Hilfe->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << frame.height() << " on " << screen.height();
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);

        QWidget *viewport = Hilfe->WebBrowser1->viewport();
        viewport->installEventFilter(&presses);
        ClickAsUser(viewport);
        viewport->removeEventFilter(&presses);
        // The protocol window stays usable.
        ClickTab(w->PageControl1, w->Spule);
        EXPECT_EQ(w->PageControl1->currentWidget(), w->Spule);
    }));
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(presses.count, 1);
    if (Hilfe)
        Hilfe->hide();
    QDir::setCurrent(before);
}

// ---------------------------------------------------------------- the overwrite question

// The overwrite question's box: Yes and No, and No answers no.
TEST_F(CleanRuns, YesNoQuestionHasTheButtonsYesAndNo)
{
    Dialogs::setProvider(nullptr);   // the program's own boxes
    QMessageBox::StandardButtons shown;
    QString text;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        shown = box->standardButtons();
        text = box->text();
        ClickAsUser(box->button(QMessageBox::No));
    });
    poll.start();
    const bool yes = Dialogs::questionYesNo(QString::fromUtf8("File vorhanden, überschreiben?"));
    Dialogs::setProvider(dialogs);
    EXPECT_FALSE(yes);
    EXPECT_EQ(shown, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(text, QString::fromUtf8("File vorhanden, überschreiben?"));

    dialogs->questionAnswers.push_back(true);
    EXPECT_TRUE(Dialogs::questionYesNo("?"));
    ASSERT_EQ(dialogs->count("question"), 1);
    EXPECT_EQ(dialogs->asked.back().buttons, "Yes No");
}

} // namespace
