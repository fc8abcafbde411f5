// Settings files of the conductivity sensor: "Save" and "Load" of the
// "Configuration" menu, and loaded values reaching the sensor by "write changes".
#include "e2e/test_lf_fixture.h"
#include "support/main_input.h"

#include "app/PageFamilies.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Accepts the proposed name in the proposed folder unless a test scripts another answer.
class AcceptingDialogs : public ScriptedDialogs {
public:
    // Filled by each saveFile call: the name and folder the program offered, so a test can check
    // the proposal even when a scripted answer replaced it.
    QString proposed, folder;
    // With no scripted answer queued it accepts the proposal in the offered folder; otherwise it
    // returns the queued answer. A test queues an empty QString to have the save cancelled.
    QString saveFile(QWidget *, const QString &caption, const QString &dir, const QString &,
                     const QString &proposal) override
    {
        // Records the call so tests can check whether any dialog was opened, as the current-output
        // module case does.
        asked.push_back({"save", caption, caption});
        proposed = proposal;
        folder = dir;
        // For example, folder dir and proposal "Conductivity_12345" give dir +
        // "/Conductivity_12345", and the program appends ".cfg" to it.
        if (fileAnswers.empty())
            return dir + "/" + proposal;
        // Scripted answers are used in the order they were queued, one per dialog.
        const QString a = fileAnswers.front();
        fileAnswers.pop_front();
        return a;
    }
};

class LfSettingsTest : public LfFixture {
protected:
    // The base SetUp has to run first. The accepting dialogs then replace the fixture's dialogs
    // and the global provider, so the program's own file dialogs go through them too.
    void SetUp() override
    {
        LfFixture::SetUp();
        accepting = std::make_shared<AcceptingDialogs>();
        dialogs = accepting;
        Dialogs::setProvider(accepting);
        // The program starts in the temporary folder, so the save proposes that folder and every
        // file these tests read or write stays inside it.
        Main()->StartDirectory = dir.path();
    }

    // A file that can't be opened comes back as the "<missing>" bytes, so a test can check that a
    // file is absent with a plain byte comparison.
    QByteArray FileBytes(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void WriteFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(dir.filePath(name));
        // A failing ASSERT here only returns from this helper. The test still goes on and then
        // fails on the content it expected.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The path has to be queued before the menu item is chosen, because the program asks for the
    // file while it handles the menu item.
    void Load(const QString &name)
    {
        dialogs->fileAnswers.push_back(dir.filePath(name));
        ChooseFromMenu(Main(), Main()->Load1);
    }

    // Points to the same object as dialogs, but with its own type, so proposed and folder can be
    // read.
    std::shared_ptr<AcceptingDialogs> accepting;
};

TEST_F(LfSettingsTest, SaveProposesTheNameAndAppendsTheBlock)
{
    // Holding register 2 holds 12345, and the proposed name is built from it.
    ConnectLf(310, {{2, 12345}});
    Lf()->RadioButton51->setChecked(true);   // flow-through µS is saved as "0 - 3000µS"
    ChooseFromMenu(Main(), Main()->Save1);
    EXPECT_EQ(accepting->proposed, "Conductivity_12345");
    EXPECT_EQ(accepting->folder, dir.path());

    // The block's Date line follows the calendar's selected date, written as year.month.day
    // without zero padding. The expected block is therefore built from that date and not from a
    // fixed one.
    const QDate d = Main()->CCalendar1()->selectedDate();
    const QByteArray block = QString::fromUtf8("Conductivity\r\nSerial Number: 12345\r\nSlave ID: 1\r\n"
                                               "Termination: on\r\nDate: %1.%2.%3\r\nRange: 0 - 3000µS\r\n"
                                               "Temperature correction:\r\nTemperature = 25.0000\r\n"
                                               "Factor = 0.0200\r\nTDS Factor: 0.64\r\n"
                                               "Sensor 1 =1;Conductivity\r\nSensor 2 =2;Temperature\r\n"
                                               "Sensor 3 =3;Conductivity uncomp.\r\n")
                                 .arg(d.year())
                                 .arg(d.month())
                                 .arg(d.day())
                                 .toLatin1();
    EXPECT_EQ(FileBytes("Conductivity_12345.cfg"), block);

    // A second save to the same file adds one more block after the first. The file is not
    // rewritten.
    ChooseFromMenu(Main(), Main()->Save1);
    EXPECT_EQ(FileBytes("Conductivity_12345.cfg"), block + block);

    // A name with an extension of its own is kept.
    dialogs->fileAnswers.push_back(dir.filePath("settings.txt"));
    // The scripted name "settings.txt" is used as given: no ".cfg" is added and no second file
    // appears.
    ChooseFromMenu(Main(), Main()->Save1);
    EXPECT_EQ(FileBytes("settings.txt"), block);
    EXPECT_FALSE(QFile::exists(dir.filePath("settings.txt.cfg")));

    // The flow-through µS radio comes back as the submersible one.
    Load("settings.txt");
    EXPECT_TRUE(Lf()->RadioButton3->isChecked());
}

// Saves the sensor's values, lets the sensor drift, loads the file back and writes the changes, so
// the three loaded values must end up in the registers again.
TEST_F(LfSettingsTest, SaveChangeLoadAndWriteChangesReproducesTheRegisters)
{
    ConnectLf(310);
    ChooseFromMenu(Main(), Main()->Save1);

    // The sensor is changed meanwhile and read again.
    device->setHoldingFloat(28, 30.0f);
    device->setHoldingFloat(30, 0.03f);
    device->setHolding(211, 80);
    SetTag(Lf()->TabSheet3, 0);
    device->clearRequests();
    // Reading the configuration again makes the page show the drifted values, so the checks after
    // Load prove that the file overwrote them.
    Lf()->ReadConfigStepLf();
    ASSERT_TRUE(WaitForConfigurationRead());
    ASSERT_EQ(Lf()->Edit7->text(), "30.0000");
    // Index 4 differs from the saved "Sensor 2 =2" entry, which the load then restores as index 2.
    Lf()->ComboBox3->setCurrentIndex(4);

    Load("Conductivity_123.cfg");
    EXPECT_EQ(Lf()->Edit7->text(), "25.0000");
    EXPECT_EQ(Lf()->Edit8->text(), "0.0200");
    EXPECT_EQ(Lf()->Edit9->text(), "0.64");
    EXPECT_EQ(Lf()->ComboBox3->currentIndex(), 2);
    // Loaded fields are tagged 1 and show the change mark, like typed edits, so "write changes"
    // picks them up.
    for (QWidget *w : std::initializer_list<QWidget *>{Lf()->Edit7, Lf()->Edit8, Lf()->Edit9})
        EXPECT_TRUE(Tag(w) == 1 && ShowsMark(w)) << w->objectName().toStdString();
    // The chloride field has no line in the file, so it stays unmarked.
    EXPECT_EQ(Tag(Lf()->Edit217), 0);

    device->clearRequests();
    OpenDeviceChild(Main(), "Parameter");
    PressAsUser(Lf()->Button92);
    // The run has ended once the config timer has stopped, the read-back has happened and the
    // options page's tag has gone back to 0.
    ASSERT_TRUE(WaitUntil([&] { return !Main()->KonfigTimer->isActive() && Read(16, 12) && Tag(Lf()->TabSheet3) == 0; }));
    // Only the three marked fields are written: registers 28, 30 and 211.
    EXPECT_EQ(Writes().size(), 3u);
    EXPECT_FLOAT_EQ(device->holdingFloat(28), 25.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(30), 0.02f);
    // 0.64 from the file reaches the sensor as 0.64 × 100 = 64.
    EXPECT_EQ(device->holding(211), 64);
    // A successful write clears the field's change mark.
    EXPECT_EQ(Tag(Lf()->Edit7), 0);
}

TEST_F(LfSettingsTest, LoadingTwoBlocksKeepsTheSecondAndOtherFilesOnlyTheirKeys)
{
    ConnectLf(310);
    TLfPages *lf = Lf();
    lf->Edit7->setText("25.0000");
    lf->Edit9->setText("0.64");
    lf->RadioButton3->setChecked(true);
    ChooseFromMenu(Main(), Main()->Save1);
    lf->Edit9->setText("0.5");
    lf->RadioButton4->setChecked(true);
    ChooseFromMenu(Main(), Main()->Save1);
    // Emptying the field makes sure that the 0.5 found after loading comes from the file.
    lf->Edit9->setText("");
    Load("Conductivity_123.cfg");
    // The file holds two blocks. Each block overwrites what the one before it set, so the second
    // block's TDS 0.5 and RadioButton4 range win.
    EXPECT_EQ(lf->Edit9->text(), "0.5");
    EXPECT_TRUE(lf->RadioButton4->isChecked());

    // A pH module's file: only the keys this page knows are taken; a line
    // longer than the buffer ends the reading, and a range or sensor entry the
    // page does not have leaves it alone; one message names them all.
    ClearChangeMarks({lf->Edit7, lf->Edit8, lf->Edit9});
    // Values the pH file doesn't carry are set and unmarked first, so any change or new mark made
    // by the load would show.
    lf->Edit8->setText("0.0200");
    ClearMark(lf->Edit8);
    lf->ComboBox3->setCurrentIndex(1);
    dialogs->asked.clear();
    // 14 + 300 = 314 characters, more than the 254 the loader accepts.
    const QByteArray longLine = "Temperature = " + QByteArray(300, '7');
    WriteFile("ph.cfg", "Ostrel pH\r\nSerial Number: 777\r\nTermination: on\r\nA0: 1.5\r\nRange: 0 - 50mS\r\n"
                        "Sensor 2 =9;x\r\n" + longLine + "\r\nTDS Factor: 0.75\r\n");
    Load("ph.cfg");
    // Reading stops at the long Temperature line, so neither it nor the "TDS Factor" line after it
    // is applied. Edit7 and Edit9 keep 25.0000 and 0.5.
    EXPECT_EQ(lf->Edit7->text(), "25.0000");
    EXPECT_EQ(lf->Edit9->text(), "0.5");
    EXPECT_EQ(lf->Edit8->text(), "0.0200");
    EXPECT_EQ(lf->ComboBox3->currentIndex(), 1);
    EXPECT_EQ(Tag(lf->Edit8), 0);
    EXPECT_EQ(Tag(lf->Edit7), 0);
    EXPECT_TRUE(lf->RadioButton3->isChecked());   // the loader starts from range 1
    EXPECT_EQ(dialogs->messages(),
              QStringList({"Not loaded from the settings file:\n" + dir.filePath("ph.cfg")
                           + "\nRange: 0 - 50mS\nSensor 2 =9;x\n"
                             "Line longer than 254 characters, reading stopped at line 7"}));
}

TEST_F(LfSettingsTest, CancelMissingFileAndTypesWithoutSettings)
{
    ConnectLf(310);
    // No file answer is queued, so the open dialog returns nothing and the load is treated as
    // cancelled.
    ChooseFromMenu(Main(), Main()->Load1);   // cancelled
    dialogs->fileAnswers.push_back(QString());
    ChooseFromMenu(Main(), Main()->Save1);   // cancelled
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // "none.cfg" was never written, so opening it fails and the message names the full path.
    Load("none.cfg");
    EXPECT_EQ(dialogs->messages(), QStringList({"File error!!!\n" + dir.filePath("none.cfg")}));

    // The current-output module has no settings file: its menu offers neither
    // item, so no dialog and no file.
    ConnectIdentified("stromout", 310, {});
    // The connection is complete once the program reports device type 110.
    ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == 110; }));
    dialogs->asked.clear();
    EXPECT_FALSE(Main()->Save1->isVisible());
    EXPECT_FALSE(Main()->Load1->isVisible());
    EXPECT_TRUE(dialogs->asked.empty());

    // The second-generation sensors say so and create no file.
    for (const char *type : {"qjoil2", "turbidity2"}) {
        ConnectIdentified(type, 310, {});
        ASSERT_TRUE(WaitUntil([&] { return Main()->DeviceType == int(sim::profileByName(type).deviceType); }));
        dialogs->asked.clear();
        // Queues the name "plus". If a file were created it would be "plus.cfg", which is exactly
        // what the check below expects to stay missing.
        dialogs->fileAnswers.push_back(dir.filePath("plus"));
        ChooseFromMenu(Main(), Main()->Save1);
        Load("plus.cfg");
        EXPECT_EQ(dialogs->messages(), QStringList({"not yet implemented", "not yet implemented"})) << type;
        EXPECT_EQ(FileBytes("plus.cfg"), QByteArray("<missing>")) << type;
    }
}

} // namespace
