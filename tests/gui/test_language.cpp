// Language switching at run time and its memory across starts.
#include "support/app_fixture.h"
#include "support/main_input.h"

#include "app/core/transport.h"
#include "app/Monitor.h"
#include "platform/localisation.h"
#include "platform/protocolstatus.h"
#include "platform/ymodem.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTreeWidget>
#include <QDir>

namespace {

// Each test starts with no stored settings and a reset Localisation, and ends back in language 1,
// so one test's language choice does not leak into the tests that follow.
class LanguageTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Clearing the stored settings makes every test a first start. With no "Language" value
        // stored, FirstStartIsEnglish expects English (1) to be chosen and also written back.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool").clear();
        Localisation::instance().reset();
    }
    void TearDown() override
    {
        // Removing the language file keeps its extra languages out of later starts.
        if (!languageFile.isEmpty())
            QFile::remove(languageFile);
        Localisation::instance().reset();
        Localisation::instance().setLanguage(1);
        AppFixture::TearDown();
    }
    // Simulates starting the program again: the forms are rebuilt from the stored settings. The
    // language file path is set before show(), so it is already in place when the window appears.
    void restart()
    {
        DestroyApplicationForms();
        CreateApplicationForms();
        if (!languageFile.isEmpty())
            MainForm->LanguageFilePath = languageFile;
        MainForm->show();
    }
    QString languageFile;
};

TEST_F(LanguageTest, FirstStartIsEnglish)
{
    Main()->show();
    EXPECT_TRUE(Main()->English1->isChecked());
    EXPECT_EQ(Localisation::instance().language(), 1);
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool")
                  .value("Language").toInt(),
              1);
    EXPECT_EQ(Main()->statusBar()->currentMessage(), "Can't open COM - Port ");
}

TEST_F(LanguageTest, GermanSwitchesAtOnceAndSurvivesARestart)
{
    // The pH simulator lets Identify build a device node, so the test can check that the node is
    // rebuilt in the new language.
    ConnectSimulator(sim::profileByName("ph"));
    Main()->show();
    Identify();
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceNode != nullptr; }));
    // The test moves away from TabSheet1 first, so the later check that the switch returns to
    // TabSheet1 means something.
    Main()->ShowPage(Main()->TabSheet2);

    ChooseFromMenu(Main(), Main()->Deutsch1);
    EXPECT_EQ(Main()->RootNode->text(0), "Serielle Schnittstelle");
    EXPECT_EQ(Main()->Button3->text(), "COM Port wechseln");
    EXPECT_EQ(Main()->PageControl1->currentWidget(), Main()->TabSheet1);
    // ASSERT rather than EXPECT, because the next lines dereference DeviceNode.
    ASSERT_NE(Main()->DeviceNode, nullptr);   // rebuilt in the new language
    EXPECT_EQ(Main()->DeviceNode->text(0), "Ostrel pH");
    EXPECT_EQ(Main()->DeviceNode->child(0)->text(0), T("IDS_26"));
    EXPECT_EQ(Main()->DataNode->text(0), T("IDS_33"));
    EXPECT_EQ(Main()->TreeView1->topLevelItemCount(), 3);
    EXPECT_EQ(Main()->Deutsch1->text(), "Deutsch");
    EXPECT_EQ(Main()->English1->text(), "Englisch");
    // Other windows switch with the main window.
    EXPECT_EQ(Main()->ApdProtocolStatus1->windowTitle(), "Protokollstatus");
    EXPECT_EQ(Form1->windowTitle(), "Messdaten Chart");

    // A running search keeps its "Stop" in the new language.
    ChooseFromMenu(Main(), Main()->English1);
    // Pressing Button5 starts the ID search, which turns its caption into "Stop". The search timer
    // is stopped afterwards so the search does not keep running into the restart.
    PressOnPage(Main(), Main()->TabSheet1, Main()->Button5);
    ASSERT_EQ(Main()->Button5->text(), "Stop");
    ChooseFromMenu(Main(), Main()->Deutsch1);
    EXPECT_EQ(Main()->Button5->text(), "Stopp");
    Main()->IDSearchTimer->stop();

    restart();
    EXPECT_EQ(Localisation::instance().language(), 2);
    EXPECT_TRUE(Main()->Deutsch1->isChecked());
    EXPECT_EQ(Main()->RootNode->text(0), "Serielle Schnittstelle");

    ChooseFromMenu(Main(), Main()->English1);
    EXPECT_EQ(Main()->RootNode->text(0), "Serial Communication");
    EXPECT_EQ(Main()->Button3->text(), "Change COM Port");
}

TEST_F(LanguageTest, LanguageFileAddsMenuItemsAndItsChoiceIsRestored)
{
    // The process id in the name stops parallel test processes from writing to one shared file.
    languageFile = QDir::temp().filePath(QString("mt-lang-%1.lng").arg(QCoreApplication::applicationPid()));
    QFile f(languageFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are Latin-1 with CRLF line ends, and the test expects ç, ñ and ó when they are
    // read back. The literal is split after \xe7 because "\xe7ais" would be read as the longer hex
    // escape \xe7a. Languages 3 and 4 add to the built-in 1 and 2, which makes four menu items,
    // and only IDS_4 is translated for language 4.
    f.write("[Languages]\r\n3=Fran\xe7" "ais\r\n4=Espa\xf1ol\r\n[Texts]\r\nIDS_4|4=Comunicaci\xf3n serie\r\n");
    f.close();
    restart();
    const QList<QAction *> items = Main()->Language1->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(2)->text(), QString::fromUtf8("Français"));
    EXPECT_EQ(items.at(3)->text(), QString::fromUtf8("Español"));

    ChooseFromMenu(Main(), items.at(3));
    EXPECT_EQ(Localisation::instance().language(), 4);
    EXPECT_EQ(Main()->RootNode->text(0), QString::fromUtf8("Comunicación serie"));
    // Keys missing from the file fall back to the English text.
    EXPECT_EQ(Main()->RootNode->child(0)->text(0), "Modbus");   // English where the file has nothing

    restart();
    EXPECT_EQ(Localisation::instance().language(), 4);
    EXPECT_TRUE(Main()->Language1->actions().at(3)->isChecked());
    EXPECT_EQ(Main()->RootNode->text(0), QString::fromUtf8("Comunicación serie"));
}

TEST_F(LanguageTest, StoredFileLanguageWithoutTheFileStartsInEnglish)
{
    // A stored language 4 with no file that defines it: the program starts in language 1, yet
    // neither built-in menu item is checked.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Modbus Tool", "Modbus Tool").setValue("Language", 4);
    Main()->show();
    EXPECT_EQ(Localisation::instance().language(), 1);
    EXPECT_FALSE(Main()->English1->isChecked());
    EXPECT_FALSE(Main()->Deutsch1->isChecked());
}

} // namespace
