// Text lookup, caption switching and the language file.
#include "platform/localisation.h"
#include "platform/texts_data.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Tests the Localisation singleton: text lookup by key and language, status bars and registered
// controls that relabel on a language switch, and loading an extra language file. Languages 1 and
// 2 are English and German from the program's own text table; a file adds languages from 3 up to a
// cap of 10, missing texts and captions fall back to English, and unknown keys come back as they
// are. Because the singleton outlives each test, SetUp resets it and selects English, and one
// QApplication is made per process so widgets can be built.
class LocalisationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because QApplication keeps references to them for its whole
        // life.
        static int argc = 1;
        static char name[] = "test_localisation";
        static char *argv[] = {name, nullptr};
        // The application is static as well, so it lives to the end of the process, and creation
        // is skipped when one already exists.
        if (!QApplication::instance())
            static QApplication app(argc, argv);
    }

    void SetUp() override
    {
        // reset returns to the two built-in languages with English active, undoing any file an
        // earlier test loaded.
        loc().reset();
        loc().setLanguage(1);
        ASSERT_TRUE(dir.isValid());
    }

    static Localisation &loc() { return Localisation::instance(); }

    // Writes the bytes unchanged into the temporary directory and returns the path; the QFile
    // closes at scope end, so the data is on disk before the path is used, and the default name
    // makes later calls overwrite the same file.
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("tool.lng"))
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Removed with its files when the fixture is destroyed after each test.
    QTemporaryDir dir;
};

// Two languages beyond German; Spanish leaves out some texts, which must show in English.
const QByteArray kFourLanguages =
    "; test file\r\n"
    "[Languages]\r\n"
    "3=Fran\xc3\xa7" "ais\r\n"
    "4=Espa\xc3\xb1ol\r\n"
    "1|4=Ingl\xc3\xa9s\r\n"
    "\r\n"
    "[Texts]\r\n"
    "IDS_4|3=Communication s\xc3\xa9rie\r\n"
    "IDS_4|4=Comunicaci\xc3\xb3n serie\r\n"
    "IDS_56|3=Port COM non ouvert !!!\r\n"
    "IDS_146|3=   \xc3\x89" "crire les modifications?   \r\n"
    "IDS_58|3=Aucun capteur\\ntrouv\xc3\xa9 !!!\r\n"
    "[Captions]\r\n"
    "TMainForm.Button5|3=D\xc3\xa9marrer\r\n"
    "TMainForm.Button5|4=Iniciar\r\n"
    "TMainForm.GroupBox1|3=Connexion\r\n";

TEST_F(LocalisationTest, LooksUpEnglishAndGermanAndKeepsUnknownKeys)
{
    struct Case { const char *key; int language; QString expected; };
    // Blanks around a text are kept, an unknown key comes back as the key itself in either
    // language, and an empty key gives an empty text.
    const Case cases[] = {
        {"IDS_56", 1, "COM Port not open !!!"},
        {"IDS_56", 2, "COM Port nicht geöffnet !!!"},
        {"IDS_4", 1, "Serial Communication"},
        {"IDS_4", 2, "Serielle Schnittstelle"},
        {"IDS_146", 1, "   Write changes?   "},
        {"IDS_146", 2, "  Änderungen schreiben?"},
        {"IDS_3", 1, "Can't open COM - Port "},
        {"IDS_76", 1, "Temperature [°C]"},
        {"IDS_278", 1, "Type T: Measuring range 40-3000µS"},
        {"IDS_99999", 1, "IDS_99999"},
        {"IDS_99999", 2, "IDS_99999"},
        {"", 1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(loc().text(c.key, c.language), c.expected) << c.key << " in " << c.language;

    // T looks up in the active language, English after SetUp.
    EXPECT_EQ(T("IDS_56"), "COM Port not open !!!");
    loc().setLanguage(2);
    EXPECT_EQ(loc().language(), 2);
    EXPECT_EQ(T("IDS_56"), "COM Port nicht geöffnet !!!");
    EXPECT_EQ(T("IDS_99999"), "IDS_99999");
}

// Each status bar keeps its own text through a switch, whatever else its
// children are called; a bar made anew starts without one.
TEST_F(LocalisationTest, StatusTextsFollowTheLanguagePerBar)
{
    auto first = std::make_unique<QStatusBar>();
    QStatusBar second;
    // A child of another kind under the name Qt's own parts use.
    (new QLabel(first.get()))->setObjectName("qt_status_text");
    ShowStatusKey(first.get(), "IDS_56");
    ShowStatusKey(&second, "IDS_4");
    // Only the last key shown on a bar is reapplied: first ends on IDS_56 after showing IDS_4.
    ShowStatusKey(first.get(), "IDS_4");
    ShowStatusKey(first.get(), "IDS_56");
    loc().setLanguage(2);
    EXPECT_EQ(first->currentMessage(), "COM Port nicht geöffnet !!!");
    EXPECT_EQ(second.currentMessage(), "Serielle Schnittstelle");
    // Destroying a bar must drop what was kept for it; the new bar, which may reuse the freed
    // address, shows a plain message that the switch leaves alone.
    first.reset();
    auto again = std::make_unique<QStatusBar>();
    again->showMessage("COM 7 open");
    loc().setLanguage(1);
    EXPECT_EQ(again->currentMessage(), "COM 7 open");
    EXPECT_EQ(second.currentMessage(), "Serial Communication");
}

TEST_F(LocalisationTest, CaptionsOfLiveControlsFollowTheLanguage)
{
    QWidget window;
    auto *button = new QPushButton(&window);
    auto *group = new QGroupBox(&window);
    auto *status = new QLabel(&window);
    auto *gone = new QLabel(&window);
    auto *tabs = new QTabWidget(&window);
    auto *page = new QWidget;
    tabs->addTab(page, QString());

    loc().setLanguage(2);
    // addCaption takes the object, a caption name, the property to set, then the English and
    // optionally the German text.
    loc().addCaption(button, "TMainForm.Button5", "text", "Start", "Starten");
    EXPECT_EQ(button->text(), "Starten") << "the active language applies at once";
    // Without a German text the English one shows in German too.
    loc().addCaption(group, "TMainForm.GroupBox1", "title", "Connection");   // no German text
    EXPECT_EQ(group->title(), "Connection");
    // addCaptionKey ties the property to a text-table key instead of literal texts.
    loc().addCaptionKey(status, "text", "IDS_4");
    loc().addCaption(gone, "TMainForm.Label9", "text", "Address", "Adresse");
    // For a tab page the title lands on its tab's text.
    loc().addCaption(page, "TMainForm.TabSheet1", "title", "Serial", "Seriell");
    EXPECT_EQ(tabs->tabText(0), "Seriell");
    EXPECT_EQ(status->text(), "Serielle Schnittstelle");

    // The deleted label must be dropped from the registrations so the switch below does not touch
    // it.
    delete gone;
    QSignalSpy spy(&loc(), &Localisation::languageChanged);
    loc().setLanguage(1);
    EXPECT_EQ(button->text(), "Start");
    EXPECT_EQ(group->title(), "Connection");
    EXPECT_EQ(status->text(), "Serial Communication");
    EXPECT_EQ(tabs->tabText(0), "Serial");

    // Choosing the active language again still reapplies and signals.
    button->setText("changed meanwhile");
    loc().setLanguage(1);
    EXPECT_EQ(button->text(), "Start");
    // Two signals: the switch to 1 and its repeat; the second carries the language number 1.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 1);

    // A second registration of the same control replaces the first one.
    loc().addCaption(button, "TMainForm.Button5", "text", "Stop", "Stopp");
    loc().setLanguage(2);
    EXPECT_EQ(button->text(), "Stopp");
}

TEST_F(LocalisationTest, OutOfRangeLanguageIsIgnored)
{
    // Without a file only 1 and 2 exist; other numbers keep the current language and emit nothing.
    QSignalSpy spy(&loc(), &Localisation::languageChanged);
    for (int index : {0, 3, 11, -1})
        loc().setLanguage(index);
    EXPECT_EQ(loc().language(), 1);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(LocalisationTest, LanguageFileAddsLanguagesTextsAndCaptions)
{
    // Before a file only two languages exist and 3 has just a generic name.
    EXPECT_EQ(loc().languageCount(), 2);
    EXPECT_EQ(loc().languageName(3), "Language 3");

    QPushButton button;
    QGroupBox group;
    loc().addCaption(&button, "TMainForm.Button5", "text", "Start", "Starten");
    loc().addCaption(&group, "TMainForm.GroupBox1", "title", "Connection", "Verbindung");

    // Loading a file keeps the active language.
    ASSERT_TRUE(loc().loadLanguageFile(writeFile(kFourLanguages)));
    EXPECT_EQ(loc().languageCount(), 4);
    EXPECT_EQ(loc().language(), 1);

    // Names in English, German and in a file language.
    const QStringList english = {"English", "German", "Français", "Español", "Language 5", "Language 10"};
    const QStringList inGerman = {"Englisch", "Deutsch", "Français", "Español"};
    const QStringList inSpanish = {"Inglés", "German", "Français", "Español"};
    const int index[] = {1, 2, 3, 4, 5, 10};
    for (int i = 0; i < english.size(); ++i)
        EXPECT_EQ(loc().languageName(index[i]), english[i]);
    // Names follow the active language: German has its own names for 1 and 2, the file's 1|4 line
    // names English in Spanish while German falls back to its English name, and file languages
    // keep the names the file gives them; unnamed numbers up to 10 get a generic name.
    loc().setLanguage(2);
    for (int i = 0; i < inGerman.size(); ++i)
        EXPECT_EQ(loc().languageName(i + 1), inGerman[i]);
    loc().setLanguage(4);
    for (int i = 0; i < inSpanish.size(); ++i)
        EXPECT_EQ(loc().languageName(i + 1), inSpanish[i]);

    // Language 4 has some texts and captions; the rest falls back to English.
    EXPECT_EQ(T("IDS_4"), "Comunicación serie");
    EXPECT_EQ(T("IDS_56"), "COM Port not open !!!");
    EXPECT_EQ(T("IDS_99999"), "IDS_99999");
    EXPECT_EQ(button.text(), "Iniciar");
    EXPECT_EQ(group.title(), "Connection");

    // File texts keep their blanks and turn a backslash-n into a newline.
    loc().setLanguage(3);
    EXPECT_EQ(T("IDS_56"), "Port COM non ouvert !!!");
    EXPECT_EQ(T("IDS_146"), "   Écrire les modifications?   ");
    EXPECT_EQ(T("IDS_58"), "Aucun capteur\ntrouvé !!!");
    EXPECT_EQ(button.text(), "Démarrer");
    EXPECT_EQ(group.title(), "Connexion");

    // English and German stay the program's own.
    EXPECT_EQ(loc().text("IDS_4", 1), "Serial Communication");
    EXPECT_EQ(loc().text("IDS_4", 2), "Serielle Schnittstelle");

    // reset keeps the registered controls and reapplies English to them.
    loc().reset();
    EXPECT_EQ(loc().language(), 1);
    EXPECT_EQ(loc().languageCount(), 2);
    EXPECT_EQ(button.text(), "Start");
    EXPECT_EQ(loc().languageName(3), "Language 3");
}

TEST_F(LocalisationTest, MoreThanTenLanguagesAreCappedAtTen)
{
    QByteArray file = "[Languages]\n";
    QByteArray texts = "[Texts]\n";
    // Ten file languages, 3 to 12, would make twelve in all; only those up to 10 are kept.
    for (int i = 3; i <= 12; ++i) {
        file += QByteArray::number(i) + "=Lang" + QByteArray::number(i) + "\n";
        texts += "IDS_5|" + QByteArray::number(i) + "=Modbus " + QByteArray::number(i) + "\n";
    }
    ASSERT_TRUE(loc().loadLanguageFile(writeFile(file + texts)));
    EXPECT_EQ(loc().languageCount(), 10);
    EXPECT_EQ(loc().languageName(10), "Lang10");
    EXPECT_EQ(loc().languageName(11), QString());

    loc().setLanguage(10);
    EXPECT_EQ(T("IDS_5"), "Modbus 10");
    // Choosing 11 is ignored, so 10 stays active.
    loc().setLanguage(11);
    EXPECT_EQ(loc().language(), 10);
}

TEST_F(LocalisationTest, UnreadableFileChangesNothing)
{
    ASSERT_TRUE(loc().loadLanguageFile(writeFile(kFourLanguages)));
    loc().setLanguage(3);
    QSignalSpy spy(&loc(), &Localisation::languageChanged);

    // A missing file and a directory both fail to load and leave languages, texts and names as
    // they were, with no signal.
    for (const QString &path : {dir.filePath("missing.lng"), dir.path()}) {
        EXPECT_FALSE(loc().loadLanguageFile(path)) << path.toStdString();
        EXPECT_EQ(loc().languageCount(), 4);
        EXPECT_EQ(loc().language(), 3);
        EXPECT_EQ(T("IDS_4"), "Communication série");
        EXPECT_EQ(loc().languageName(4), "Español");
    }
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(LocalisationTest, ReadsLatin1AndUtf8Files)
{
    struct Case { const char *what; QByteArray bytes; };
    // The same content in Latin-1 with CR LF and in UTF-8 with a byte-order mark and LF must give
    // the same names and texts.
    const Case cases[] = {
        {"Latin-1, CR LF", "[Languages]\r\n3=Fran\xe7" "ais\r\n[Texts]\r\nIDS_4|3=Communication s\xe9rie\r\n"},
        {"UTF-8 with BOM, LF",
         "\xef\xbb\xbf[Languages]\n3=Fran\xc3\xa7" "ais\n[Texts]\nIDS_4|3=Communication s\xc3\xa9rie\n"},
    };
    for (const Case &c : cases) {
        loc().reset();
        ASSERT_TRUE(loc().loadLanguageFile(writeFile(c.bytes))) << c.what;
        EXPECT_EQ(loc().languageName(3), "Français") << c.what;
        EXPECT_EQ(loc().text("IDS_4", 3), "Communication série") << c.what;
    }
}

TEST_F(LocalisationTest, ReloadWithFewerLanguagesFallsBackToEnglish)
{
    ASSERT_TRUE(loc().loadLanguageFile(writeFile(kFourLanguages)));
    loc().setLanguage(4);
    QSignalSpy spy(&loc(), &Localisation::languageChanged);
    // Language 4 no longer exists after loading a file with only language 3, so English becomes
    // active and one signal tells the controls.
    ASSERT_TRUE(loc().loadLanguageFile(writeFile("[Languages]\n3=Français\n", "small.lng")));
    EXPECT_EQ(loc().languageCount(), 3);
    EXPECT_EQ(loc().language(), 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(LocalisationTest, TextTableIsComplete)
{
    // These header keys are English only; every other key needs both texts.
    const QSet<QString> logHeaders = {"IDS_96", "IDS_97", "IDS_98", "IDS_99", "IDS_100", "IDS_101",
                                      "IDS_102", "IDS_103", "IDS_126", "IDS_127", "IDS_157"};
    QSet<QString> keys;
    for (const TextEntry &e : textTable()) {
        const QString key = QString::fromUtf8(e.key);
        const QString en = QString::fromUtf8(e.english);
        const QString de = QString::fromUtf8(e.german);
        EXPECT_TRUE(key.startsWith("IDS_")) << e.key;
        EXPECT_FALSE(keys.contains(key)) << "duplicate " << e.key;
        keys.insert(key);
        EXPECT_FALSE(en.isEmpty()) << e.key;
        // The log's header lines have no German text: a log reads the same in every language.
        const bool englishOnly = logHeaders.contains(key);
        EXPECT_EQ(de.isEmpty(), englishOnly) << e.key;
        if (englishOnly) {
            EXPECT_EQ(loc().text(key, 2), en) << e.key;
            continue;
        }
        // Pieces that are joined with numbers or other texts keep their joining blank.
        if (en.startsWith(' ') && !en.endsWith(' ')) {
            EXPECT_TRUE(de.startsWith(' ')) << e.key;
        }
        if (en.endsWith(' ') && !en.startsWith(' ')) {
            EXPECT_TRUE(de.endsWith(' ')) << e.key;
        }
    }
    // A floor on the table size catches entries that go missing.
    EXPECT_GE(keys.size(), 170);

    // Where the language choice is stored and the language file's extension must not
    // move when the language changes.
    for (const char *key : {"IDS_171", "IDS_172", "IDS_183", "IDS_104"}) {
        EXPECT_FALSE(loc().text(key, 1).startsWith("IDS_")) << key;
        EXPECT_EQ(loc().text(key, 1), loc().text(key, 2)) << key;
    }
    EXPECT_TRUE(loc().text("IDS_183", 1).startsWith('.'));
}

} // namespace
