// Settings files through the "Configuration" menu as a person uses it: what a
// loaded file fills and marks, the one message naming what it could not, and a
// "Save" whose writing fails.
#include "e2e/settings_menu.h"
#include "e2e/test_turbidity_fixture.h"

#include "app/PageFamilies.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// Head of every failed-save message: ExpectNotSaved expects the file path on the next line and a
// non-empty reason after that.
const QString kNotSaved = "Settings not saved!";

// Connect may run several times in one test. Each run after the first rebuilds the whole fixture,
// so every case in a table starts from a freshly connected sensor.
class SettingsFilesTest : public TurbidityFixture {
protected:
    // A sensor of this profile, fresh from its configuration read.
    void Connect(const std::string &sensor)
    {
        // On a second connect, tearing down and setting up again discards the controls, marks,
        // messages and device writes of the case before.
        if (connected) {
            TearDown();
            SetUp();
        }
        connected = true;
        // Any name other than "qjoil" or "turbidity" connects the crude-oil profile; the tables
        // use "rohoel" for it.
        if (sensor == "qjoil")
            ConnectQjOil();
        else if (sensor == "turbidity")
            ConnectTurbidity();
        else
            ConnectRohoel();
    }

    // Both wrappers pass the main window and the fixture's dialog recorder to the shared menu
    // helpers.
    void LoadByMenu(const QString &file) { ::LoadByMenu(Main(), *dialogs, file); }
    void SaveByMenu(const QString &answer) { ::SaveByMenu(Main(), *dialogs, answer); }

    // Exactly one message: the save failed, the file, then the reason.
    void ExpectNotSaved(const QString &file)
    {
        // In this void helper, a message count other than one returns early, before messages()[0]
        // is read.
        ASSERT_EQ(dialogs->messages().size(), 1);
        const QString text = dialogs->messages()[0];
        const QString head = kNotSaved + "\n" + file + "\n";
        // The length check requires a reason after the head. For example, "Settings not
        // saved!\n/x/oil.cfg\nNo space left on device" passes, but the head alone fails.
        EXPECT_TRUE(text.startsWith(head) && text.size() > head.size()) << text.toStdString();
    }

    // Looks a control up by object name under the main window; it gives null when no child of type
    // W has that name.
    template <class W>
    W *Find(const char *name) const
    {
        return Main()->findChild<W *>(name);
    }

    // Set by the first Connect so that later calls know a reset is needed.
    bool connected = false;
};

// One control after loading: its text (an edit or a list) or whether it is
// checked (a radio), and whether it carries the change mark.
struct Shown {
    const char *control;
    QString text;          // edits and lists
    bool checked = false;  // radios
    // Whether Tag on the control is expected to be 1 (marked) rather than 0.
    bool marked = false;
};

// One row of the load table: the sensor connected first, the bytes written to case.cfg, the
// controls checked afterwards, and the lines the message must name.
struct FileCase {
    const char *name;
    const char *sensor;
    QByteArray content;
    std::vector<Shown> controls;
    QStringList notLoaded;   // the lines the one message names; empty: no message
};

// Builds the over-long lines. "A1: " plus 251 ones is 255 characters, which ends the reading. "A1:
// " plus 250 is 254, which is read in full.
QByteArray Repeat(char c, int n) { return QByteArray(n, c); }

TEST_F(SettingsFilesTest, LoadedFilesFillMarkAndNameWhatTheyCannotShow)
{
    const FileCase cases[] = {
        {"a line of 255 characters ends the reading",
         "qjoil",
         "Quenor Oil in water\r\nA0: 7\r\nA1: " + Repeat('1', 251) + "\r\nA4: 9\r\nGain: 16\r\n",
         {{"Edit20", "7", false, true},
          {"Edit21", "2.000000E+00", false, false},
          {"Edit24", "5.000000E+00", false, false},
          {"ComboBox6", "8", false, false},
          {"Panel9", "", false, false}},
         {LongLineNote(3)}},
        {"a line of 254 characters is read, and the lines after it",
         "qjoil",
         "Quenor Oil in water\r\nA1: " + Repeat('1', 250) + "\r\nA4: 9\r\n",
         {{"Edit21", QString(250, '1'), false, true}, {"Edit24", "9", false, true}},
         {}},
        {"no average-filter line: off (turbidity)",
         "turbidity",
         "Quenor Turbidity\r\nA0: 1.5\r\nFilter length: 12\r\n",
         {{"RadioButton26", "", true, true},
          {"RadioButton25", "", false, false},
          {"Edit81", "1.5", false, true},
          {"Edit87", "12", false, true}},
         {}},
        {"no average-filter line: off (crude oil)",
         "rohoel",
         "Quenor Crude oil\r\nA0: 1.5\r\n",
         {{"RadioButton50", "", true, true}, {"RadioButton49", "", false, false}, {"Edit142", "1.5", false, true}},
         {}},
        {"an average-filter line \"on\" after the off of the start",
         "rohoel",
         "Quenor Crude oil\r\nAverage filter: on\r\n",
         {{"RadioButton49", "", true, true}, {"RadioButton50", "", false, true}},
         {}},
        {"coefficients that are no number go into their edits, marked",
         "qjoil",
         "Quenor Oil in water\r\nA1: abc\r\nA2: 1.5 x\r\n",
         {{"Edit21", "abc", false, true}, {"Edit22", "1.5 x", false, true}, {"Edit20", "1.000000E+00", false, false}},
         {}},
        {"a gain that is no number",
         "qjoil",
         "Quenor Oil in water\r\nGain: abc\r\nA0: 4\r\n",
         {{"ComboBox6", "8", false, false}, {"Panel9", "", false, false}, {"Edit20", "4", false, true}},
         {"Gain: abc"}},
        {"a gain the list does not have",
         "qjoil",
         "Quenor Oil in water\r\nGain: 3\r\n",
         {{"ComboBox6", "8", false, false}, {"Panel9", "", false, false}},
         {"Gain: 3"}},
        {"an average filter the radios cannot show, and a TSS value that is no number",
         "turbidity",
         "Quenor Turbidity\r\nAverage filter: maybe\r\nTSS A1: x\r\n",
         {{"RadioButton26", "", true, true}, {"Edit89", "x", false, true}},
         {"Average filter: maybe"}},
        {"everything in one message, in file order",
         "qjoil",
         "Gain: abc\r\nA3: 1\r\nGain: 3\r\n" + Repeat('x', 300) + "\r\nA5: 2\r\n",
         {{"Edit23", "1", false, true}, {"Edit25", "6.000000E+00", false, false}},
         {"Gain: abc", "Gain: 3", LongLineNote(4)}},
    };
    // Every case reconnects and overwrites the same case.cfg, so no case sees the file, marks or
    // messages of another.
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.sensor);
        const QString file = WriteFile("case.cfg", c.content);
        dialogs->asked.clear();
        LoadByMenu(file);
        for (const Shown &s : c.controls) {
            SCOPED_TRACE(s.control);
            QWidget *w = Find<QWidget>(s.control);
            ASSERT_NE(w, nullptr);
            // The control's type decides what is compared: text for edits and lists, checked state
            // for radios. Any other widget, such as Panel9, is checked only for its mark.
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                EXPECT_EQ(edit->text(), s.text);
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                EXPECT_EQ(combo->currentText(), s.text);
            } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
                EXPECT_EQ(radio->isChecked(), s.checked);
            }
            EXPECT_EQ(Tag(w), s.marked ? 1 : 0);
        }
        // An empty notLoaded requires no message at all. Otherwise there must be exactly one
        // message, built from the file path and the named lines.
        if (c.notLoaded.isEmpty())
            EXPECT_TRUE(dialogs->messages().isEmpty());
        else
            EXPECT_EQ(dialogs->messages(), QStringList({NotLoadedMessage(file, c.notLoaded)}));
        // Nothing reaches the sensor by loading.
        EXPECT_TRUE(DeviceWrites().empty());
    }
}

TEST_F(SettingsFilesTest, ALoadedCoefficientThatIsNoNumberIsRefusedByItsWrite)
{
    Connect("qjoil");
    TQjOilPages *oil = Oil();
    // A1 "abc" is loaded into Edit21 and marked without any message; the refusal comes only when
    // the value is written.
    LoadByMenu(WriteFile("odd.cfg", "Quenor Oil in water\r\nA0: 8\r\nA1: abc\r\n"));
    ASSERT_TRUE(dialogs->messages().isEmpty());
    ASSERT_EQ(Tag(oil->Edit21), 1);

    OpenNode("Parameter");
    ClearRequests();
    // Queues a yes for the question that the click on Button93 raises.
    dialogs->questionAnswers = {true};
    ClickAsUser(oil->Button93);
    // Waits up to 8000 ms for the write pass to finish: KonfigTimer tagged 99, ReadCount(20, 12)
    // at least one, and TabSheet10's tag back to 0.
    ASSERT_TRUE(WaitUntil([&] { return Tag(Main()->KonfigTimer) == 99 && ReadCount(20, 12) >= 1
                                       && Tag(oil->TabSheet10) == 0; },
                          8000));
    EXPECT_EQ(dialogs->messages(), QStringList({"'abc' is not a valid number; nothing was sent."}));
    const std::vector<sim::Request> writes = DeviceWrites();
    // Only A0 reaches the device, at address 20. A1 at 22 keeps its value of 2.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 20);
    EXPECT_FLOAT_EQ(device->holdingFloat(20), 8.0f);
    EXPECT_FLOAT_EQ(device->holdingFloat(22), 2.0f);
}

TEST_F(SettingsFilesTest, SavedFileIsLatin1WithCrLfAndLoadsBack)
{
    Connect("qjoil");
    TQjOilPages *oil = Oil();
    // A comma and a µ test the encoding: in Latin-1, µ is the single byte 0xB5 that the check
    // below looks for.
    oil->Edit20->setText(QString::fromUtf8("1,5µ"));
    SaveByMenu(dir.filePath("oil"));
    QFile f(dir.filePath("oil.cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\r\nA0: 1,5\xb5\r\n")) << bytes.constData();
    // Twelve CRLF pairs and twelve LF bytes mean that every line ends in CRLF and no bare LF
    // occurs.
    EXPECT_EQ(bytes.count("\r\n"), 12);
    EXPECT_EQ(bytes.count('\n'), 12);
    EXPECT_TRUE(dialogs->messages().isEmpty());

    // Overwritten first, so only the reload can bring back "1,5µ", unchanged by number parsing.
    oil->Edit20->setText("0");
    LoadByMenu(f.fileName());
    EXPECT_EQ(oil->Edit20->text(), QString::fromUtf8("1,5µ"));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(SettingsFilesTest, ASaveThatCannotBeWrittenNamesTheFileOnce)
{
    Connect("qjoil");

    // The folder is gone.
    const QString gone = dir.filePath("gone/oil.cfg");
    // The answer has no extension; the failed path, and the one checked as absent, has ".cfg"
    // added.
    SaveByMenu(dir.filePath("gone/oil"));
    ExpectNotSaved(gone);
    EXPECT_FALSE(QFile::exists(gone));

    // The disk is full: the data do not fit when they are written out.
    dialogs->asked.clear();
    const QString full = dir.filePath("full.cfg");
    // Opening /dev/full succeeds, but every write to it fails with ENOSPC, so the failure appears
    // at write time.
    ASSERT_TRUE(QFile::link("/dev/full", full));
    SaveByMenu(full);
    ExpectNotSaved(full);
    EXPECT_TRUE(dialogs->messages().value(0).endsWith("\n" + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << dialogs->messages().value(0).toStdString();
}

// A disk that fills up after part of the block went in: the message names the
// system's reason, and the file is left as it was.
TEST_F(SettingsFilesTest, ASaveOnADiskThatFillsUpNamesTheReason)
{
    Connect("qjoil");
    // A file system of two pages of its own: mounting one needs root.
    const QString small = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    // An 8k tmpfs is two 4096-byte pages. When mounting is refused, the test is skipped rather
    // than failed.
    if (::mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "no small file system to fill: mounting tmpfs needs root (" << std::strerror(errno) << ")";
    // Detaches the mount on scope exit, including after a failed assertion returns early.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{small.toLocal8Bit()};

    // The file ends 96 bytes short of its page; everything else is taken.
    const QString name = small + "/oil.cfg";
    // 4000 bytes leaves 96 bytes free in the file's 4096-byte page.
    const QByteArray before = QByteArray(4000, ';');
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(before), before.size());
    }
    {
        QFile filler(small + "/filler");
        // Unbuffered, so each 512-byte chunk reaches the file system; the loop stops at the first
        // short or failed write, when the disk is full.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray chunk(512, 'x');
        while (filler.write(chunk) == chunk.size()) {
        }
    }
    SaveByMenu(name);
    ExpectNotSaved(name);
    EXPECT_TRUE(dialogs->messages().value(0).endsWith("\n" + QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << dialogs->messages().value(0).toStdString();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The save failed without truncating or partly overwriting the earlier content.
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(SettingsFilesTest, ASaveCutOffHalfwayLeavesTheFileAsItWas)
{
    Connect("qjoil");
    const QString name = dir.filePath("oil.cfg");
    SaveByMenu(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    ASSERT_EQ(first.count("\r\n"), 12);

    // The file may grow by 40 bytes only: the second block is cut off inside its
    // third line, as on a disk that fills up.
    struct FileSizeLimit {
        rlimit before{};
        void (*handler)(int) = SIG_DFL;
        explicit FileSizeLimit(rlim_t bytes)
        {
            getrlimit(RLIMIT_FSIZE, &before);
            // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default ends the process.
            handler = std::signal(SIGXFSZ, SIG_IGN);   // a write beyond it fails instead
            rlimit limited = before;
            limited.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~FileSizeLimit()
        {
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        }
    };
    {
        FileSizeLimit limit(rlim_t(first.size() + 40));
        SaveByMenu(name);
    }
    ExpectNotSaved(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte for byte the first save: the cut-off second block left no trace.
    EXPECT_EQ(f.readAll(), first);
}

} // namespace
