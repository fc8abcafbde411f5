// The test-protocol window without a device: article numbers, test-value
// files with the deviation dialog, validation rows and the help window.
#include "gui/protocol_window_fixture.h"
#include "support/bench_files.h"

#include "app/Main.h"
#include "database/core/records.h"
#include "platform/core/number_text.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Each test starts from freshly created application forms, with `TestValues` cleared and
// `LfRecord` reset, and the test-protocol window shown. Tests also write process-wide state
// (`TestValues`, `LfRecord`, `MaxToleranz`, `Main()->DeviceType`) that the window reads directly.
class ProtocolWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base `SetUp` creates the application forms, so `TestProtokoll` exists only after
        // this call.
        AppFixture::SetUp();
        // `TestValues` is global and earlier tests fill it; clearing it lets the before/after
        // comparisons in the file tests start from a known state.
        ClearTestValues();
        LfRecord = vellix();
        // `w` points into the forms that `AppFixture::TearDown` destroys, so it is valid only
        // within one test.
        w = TestProtokoll;
        w->show();
        // Visibility checks and simulated clicks need an exposed window; a fatal failure here
        // skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    void TearDown() override
    {
        // Hidden before the base `TearDown` destroys the forms that own it.
        w->hide();
        AppFixture::TearDown();
    }

    // Types into a field as the operator does: click, select all, type, leave.
    void Type(QLineEdit *edit, const QString &text)
    {
        // Callers that need the focus-out effect click another field afterwards, as the
        // required-field and data-sheet length checks do.
        ClickAsUser(edit);
        // Ctrl+A selects the current text, so the typed characters replace it instead of being
        // appended.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }

    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        // The file lives in the fixture's temporary directory and is removed with it; an open
        // failure is only a non-fatal expectation, and the path is still returned.
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    TTestProtokoll *w = nullptr;
    QTemporaryDir files;
};

QString Sep(QString text)
{
    // Grid and field texts are formatted with the system decimal point, so expected strings
    // written with '.' are converted, e.g. "2.53" becomes "2,53" where the decimal point is a
    // comma.
    return text.replace(u'.', SystemDecimalPoint());
}

// ---------------------------------------------------------------- article numbers

TEST_F(ProtocolWindowTest, OwnArticleNumberFollowsTypeCableAndRange)
{
    ClickTab(w->PageControl1, w->Kestrom);
    // The cable index sets the length part: in the cases of this file, 0 gives 075, 1 gives 5, 2
    // gives 10, 3 gives 15, 4 gives 25, 5 gives 100 and 6 a typed length. `RadioButton9` gives T
    // and `RadioButton10` gives R; `rangeMounting` 1 ends the number in 2, while 0 ends it in 1.
    const struct {
        int rangeMounting;
        bool immersion;
        int cable;
        QString number;
    } cases[] = {
        {1, true, 0, "583 7146-T-075-2"},
        {0, false, 2, "583 7146-R-10-1"},
        {0, true, 5, "583 7146-T-100-1"},
        {2, false, 3, "583 7146-R-xxx-1"},   // flow-through delivery: the number stays
        {3, true, 4, "583 7146-T-xxx-1"},   // only the letter follows the type
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // Resetting the number to the placeholder keeps the rows independent; the last two rows
        // expect the length part to stay "xxx" while only the letter changes.
        w->Edit29->setText(kOwnArticlePlaceholder);
        LfRecord.RangeMountingType = c.rangeMounting;
        ClickAsUser(c.immersion ? w->RadioButton9 : w->RadioButton10);
        ChooseItem(w->ComboBox1, c.cable);
        EXPECT_EQ(w->Edit29->text(), c.number);
        EXPECT_EQ(BaseColour(w->ComboBox1), FilledColour());
        // `Button10` is shown only for the T type and `Button3` only for the R type; the
        // test-value tests rely on `Button3` being visible after `RadioButton10`.
        EXPECT_EQ(w->Button10->isVisible(), c.immersion);
        EXPECT_EQ(w->Button3->isVisible(), !c.immersion);
    }

    // "Tauch" and "Durchfluss" swap the letter of a finished number.
    LfRecord.RangeMountingType = 0;
    // Builds a complete number first, so the clicks that follow show that the letter is swapped in
    // place while the length part is kept.
    ClickAsUser(w->RadioButton10);
    ChooseItem(w->ComboBox1, 2);
    ASSERT_EQ(w->Edit29->text(), "583 7146-R-10-1");
    ClickAsUser(w->RadioButton9);
    EXPECT_EQ(w->Edit29->text(), "583 7146-T-10-1");
    ClickAsUser(w->RadioButton10);
    EXPECT_EQ(w->Edit29->text(), "583 7146-R-10-1");

    // A typed length: the field opens empty and each character rebuilds the number.
    ChooseItem(w->ComboBox1, 6);
    ASSERT_TRUE(w->Edit27->isVisible());
    // Choosing index 6 shows the empty `Edit27`, so the length part is empty, leaving "--".
    EXPECT_EQ(w->Edit29->text(), "583 7146-R--1");
    // `Label56` moves from 240 to 286 while the typed-length field is shown, and moves back when
    // it is hidden again.
    EXPECT_EQ(w->Label56->x(), 286);
    // The number follows each typed character without the field being left; this differs from the
    // data-sheet tab below.
    Type(w->Edit27, "12");
    EXPECT_EQ(w->Edit29->text(), "583 7146-R-12-1");
    ChooseItem(w->ComboBox1, 1);
    EXPECT_FALSE(w->Edit27->isVisible());
    EXPECT_EQ(w->Label56->x(), 240);
    EXPECT_EQ(w->Edit29->text(), "583 7146-R-5-1");
}

TEST_F(ProtocolWindowTest, OemArticleNumberCarriesTheAddress)
{
    ClickTab(w->PageControl1, w->Marbeck);
    const struct {
        QString address;
        int cable;
        QString typed;
        QString number;
    } cases[] = {
        {"16", 4, "", "583 7146-R-25-1-Q16"},
        {"15", 0, "", "583 7146-R-075-1-Q15"},
        {"15", 6, "7", "583 7146-R-7-1-Q15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        // The address is appended as "-Q" plus its digits; setting `Edit5` alone does not rebuild
        // the number, the cable choice that follows does.
        w->Edit5->setText(c.address);   // as "--> Create Test Protocol" leaves it
        ChooseItem(w->ComboBox2, c.cable);
        // Only index 6 shows a length field; here the number follows the typed text, e.g. "7"
        // gives "R-7-1-Q15".
        if (c.cable == 6) {
            EXPECT_EQ(w->Label28->x(), 286);
            Type(w->Edit6, c.typed);
        }
        EXPECT_EQ(w->Edit8->text(), c.number);
    }
}

TEST_F(ProtocolWindowTest, DataSheetNumbersFollowConfigurationTypeAndCable)
{
    ClickTab(w->PageControl1, w->TabSheet1);
    // The address field starts at "1"; `Edit45` stays hidden for every configuration except the
    // one tested below.
    w->Edit20->setText("1");
    const struct {
        QRadioButton *delivery;
        QRadioButton *type;
        int cable;
        QString number;
    } cases[] = {
        {w->RadioButton13, w->RadioButton6, 5, "583 7146-R-100-2"},
        {w->RadioButton7, w->RadioButton5, 0, "583 7146-T-075-1"},
        {w->RadioButton12, w->RadioButton14, 1, "583 7146-M-5-2"},
        {w->RadioButton11, w->RadioButton6, 3, "583 7146-R-15-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        ClickAsUser(c.delivery);
        ClickAsUser(c.type);
        ChooseItem(w->ComboBox3, c.cable);
        EXPECT_EQ(w->Edit44->text(), c.number);
        EXPECT_FALSE(w->Edit45->isVisible());
    }

    // "Marbeck": the address asked for; only 15 and 16 are taken.
    const struct {
        std::optional<QString> answer;
        QString address, number, item;
        int messages;
    } oem[] = {
        {std::nullopt, "1", "583 7146-R-15-1-Q16", "207394652", 1},
        {QString("17"), "1", "583 7146-R-15-1-Q16", "207394652", 2},
        {QString("15"), "15", "583 7146-R-15-1-Q15", "207394651", 1},
    };
    for (const auto &c : oem) {
        SCOPED_TRACE(c.number.toStdString());
        // The fields are reset on each pass, so the expectations show what the `RadioButton15`
        // click itself writes, including the baud rate changing from 9600 to 19200.
        ClickAsUser(w->RadioButton6);
        w->Edit20->setText("1");
        w->Edit43->setText("9600");
        // Clearing the recorded dialogs makes `messages()` count this pass only; the queued answer
        // is consumed by the address input dialog.
        dialogs->asked.clear();
        dialogs->inputAnswers.push_back(c.answer);
        ClickAsUser(w->RadioButton15);
        EXPECT_EQ(w->Edit20->text(), c.address);
        EXPECT_EQ(w->Edit43->text(), "19200");
        EXPECT_EQ(w->Edit44->text(), c.number);
        EXPECT_TRUE(w->Edit45->isVisible());
        EXPECT_EQ(w->Edit45->text(), c.item);
        ASSERT_EQ(dialogs->messages().size(), c.messages);
        // Whatever the address answer, the last message is always the reminder to change the
        // Modbus ID and baud rate by hand.
        EXPECT_EQ(dialogs->messages().back(),
                  QString::fromUtf8("Modbus ID und Baudrate müssen noch manuell umgestellt werden!!!"));
    }

    // A typed length reaches the number when the field is left.
    ChooseItem(w->ComboBox3, 6);
    EXPECT_EQ(w->Label61->x(), 291);
    Type(w->Edit21, "30");
    // On this tab the typed length is applied only on focus-out, so right after typing the length
    // part is still empty; Q15 is carried over from the last OEM case.
    EXPECT_EQ(w->Edit44->text(), "583 7146-R--1-Q15");
    ClickAsUser(w->Edit19);
    EXPECT_EQ(w->Edit44->text(), "583 7146-R-30-1-Q15");
    EXPECT_EQ(BaseColour(w->Edit21), FilledColour());
}

TEST_F(ProtocolWindowTest, RequiredFieldsTurnGreenWhenFilled)
{
    ClickTab(w->PageControl1, w->Kestrom);
    EXPECT_EQ(BaseColour(w->Edit25), RequiredColour());
    // The field goes from the required colour to the filled colour only once it is left, and
    // returns to the required colour when emptied and left.
    Type(w->Edit25, "Meyer");
    ClickAsUser(w->Edit24);
    EXPECT_EQ(BaseColour(w->Edit25), FilledColour());
    Type(w->Edit25, "");
    ClickAsUser(w->Edit24);
    EXPECT_EQ(BaseColour(w->Edit25), RequiredColour());
}

// ---------------------------------------------------------------- test-value files

TEST_F(ProtocolWindowTest, TestValueFilesFillTheTablesOnlyForTheirSensorAndRange)
{
    using namespace bench;
    ClickTab(w->PageControl1, w->Kestrom);
    // Both serial fields match the default serial of `Range1File`; the "other" file carries 40124
    // and must be rejected.
    w->Edit22->setText("40123");
    w->Edit1->setText("40123");
    ClickAsUser(w->RadioButton10);

    const QString good1 = WriteFile("good1.txt", Crlf(Range1File()));
    const QString good2 = WriteFile("good2.txt", Crlf(Range2File()));
    const QString other = WriteFile("other.txt", Crlf(Range1File("40124")));
    const struct {
        const char *name;
        QPushButton *button;
        QString path;
        bool stored;
        QString message;
    } cases[] = {
        {"own range 1", w->Button3, good1, true, ""},
        {"serial of another sensor", w->Button3, other, false,
         QString::fromUtf8("Die Serienummer aus der Datei und dem Sensor stimmen nicht überein !!!")},
        {"mS file on the µS button", w->Button3, good2, false, "Messbereich"},
        {"own range 2", w->Button9, good2, true, ""},
        {"µS file on the mS button", w->Button9, good1, false, "Messbereich"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A snapshot taken to prove that a rejected file leaves both reference tables untouched.
        const TestValueTables before = TestValues;
        dialogs->asked.clear();
        dialogs->fileAnswers.push_back(c.path);
        ClickAsUser(c.button);
        const QStringList messages = dialogs->messages();
        ASSERT_GE(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Vellix Kestrom: Bitte die Testdatei"));
        // A rejected file also disables `Button5` again; the second row follows a stored one and
        // still expects it off.
        EXPECT_EQ(w->Button5->isEnabled(), c.stored);
        if (c.stored) {
            EXPECT_EQ(messages.size(), 1);
        } else {
            ASSERT_EQ(messages.size(), 2);
            EXPECT_TRUE(messages[1].contains(c.message)) << messages[1].toStdString();
            EXPECT_EQ(TestValues.TestReferenceValues, before.TestReferenceValues);
            EXPECT_EQ(TestValues.TestReferenceValues2, before.TestReferenceValues2);
        }
    }
    // The tables keep the values of the last accepted range-1 and range-2 files, e.g. index 10
    // holds 1100 as reference and 1101 as measured.
    EXPECT_FLOAT_EQ(TestValues.TestReferenceValues[10], 1100.0f);
    EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues[10], 1101.0f);
    EXPECT_FLOAT_EQ(TestValues.TestReferenceValues2[0], 1.413f);
    EXPECT_FLOAT_EQ(TestValues.TestMeasuredValues2[1], 9.7f);
    EXPECT_EQ(w->Edit24->text(), "13.05.2024");

    // The OEM tab: its own button and date field.
    ClickTab(w->PageControl1, w->Marbeck);
    dialogs->asked.clear();
    dialogs->fileAnswers.push_back(good1);
    ClickAsUser(w->Button2);
    // Unlike the own tab, the OEM button shows no prompt and no range or serial message at all.
    EXPECT_TRUE(dialogs->messages().isEmpty()) << "the OEM button asks no range";
    EXPECT_TRUE(w->Button7->isEnabled());
    EXPECT_EQ(w->Edit3->text(), "12.05.2024");

    // A cancelled dialog changes nothing.
    dialogs->asked.clear();
    ClickAsUser(w->Button2);
    EXPECT_TRUE(w->Button7->isEnabled());
    EXPECT_EQ(dialogs->count("open"), 1);
}

TEST_F(ProtocolWindowTest, DeviationAboveTheLimitShowsTheDialogWithAYellowCell)
{
    using namespace bench;
    MaxToleranz = 2.5f;
    ClickTab(w->PageControl1, w->Kestrom);
    w->Edit22->setText("7");
    ClickAsUser(w->RadioButton10);
    QList<QByteArray> lines = Range1File("7");
    // Row 3 is shown as 1000.00, 1076.00 and 2.53, i.e. (1076 − 1000) / 3000 · 100 rounded to two
    // places. Row 4 gives exactly 2.50 and is not marked, so only deviations strictly above
    // `MaxToleranz` are marked.
    lines << Point(3, "1000", ' ', "1076", ' ');   // 2.53 % of 3000: just above
    lines << Point(4, "1000", ' ', "1075", ' ');   // 2.50 %: at the limit
    dialogs->fileAnswers.push_back(WriteFile("over.txt", Crlf(lines)));

    bool shown = false;
    // The dialog blocks inside the click at `Button3`, so the checks and the closing click must be
    // registered before it; `Button1` then closes the dialog.
    WhenModal(
        Abweichungen,
        [&] {
            shown = true;
            QTableWidget *left = Abweichungen->StringGrid1;
            EXPECT_EQ(left->item(3, 0)->text(), Sep("1000.00"));
            EXPECT_EQ(left->item(3, 1)->text(), Sep("1076.00"));
            EXPECT_EQ(left->item(3, 2)->text(), Sep("2.53"));
            EXPECT_TRUE(TAbweichungen::Marked(left, 3));
            EXPECT_FALSE(TAbweichungen::Marked(left, 4));
            EXPECT_FALSE(TAbweichungen::Marked(left, 0));
            EXPECT_EQ(left->item(10, 0)->text(), Sep("1100.00"));
            // Only range-1 values were loaded, so the second grid stays empty.
            EXPECT_TRUE(Abweichungen->StringGrid2->item(0, 0)->text().isEmpty());
            EXPECT_TRUE(Abweichungen->Memo1->toPlainText().contains(Sep("von 2.5% liegen!")))
                << Abweichungen->Memo1->toPlainText().toStdString();
        },
        [&] { ClickAsUser(Abweichungen->Button1); });
    ClickAsUser(w->Button3);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(Abweichungen->isVisible());
    // The check informs; the matching file still allows the certificate.
    EXPECT_TRUE(w->Button5->isEnabled());

    // Deviations at the limit: no dialog.
    lines.removeLast();
    lines.removeLast();
    lines << Point(3, "1000", ' ', "1075", ' ');
    dialogs->fileAnswers.push_back(WriteFile("limit.txt", Crlf(lines)));
    bool again = false;
    // The dialog never opens here, so the returned poll timer is deleted at the end to stop it
    // outliving the test.
    QTimer *poll = WhenModal(Abweichungen, [&] { again = true; }, [&] { ClickAsUser(Abweichungen->Button1); });
    ClickAsUser(w->Button3);
    EXPECT_FALSE(again);
    delete poll;
}

// ---------------------------------------------------------------- validation rows

TEST_F(ProtocolWindowTest, ValidationRowsOfThePlusSensors)
{
    // The window reads the device type when shown, so it is hidden and shown again for the change
    // to take effect.
    Main()->DeviceType = 116;
    w->hide();
    w->show();
    ClickTab(w->PageControl1, w->TabSheet1);
    ASSERT_TRUE(w->GroupBox6->isVisible());
    EXPECT_EQ(w->GroupBox6->pos(), QPoint(17, 183));
    // The plus sensors' data sheet comes with its groups hidden (the writer hides them).
    w->GroupBox2->hide();
    w->GroupBox3->hide();

    // Full scale 100 with target 12.5 and measured 12 gives |12.5 − 12| / 100 · 100 = 0.50; with
    // no measured value, the deviation stays empty.
    Type(w->Edit55, "100");
    Type(w->Edit16, "12.5");
    ClickAsUser(w->Edit18);
    EXPECT_EQ(w->Edit17->text(), kValidationPlaceholder);
    EXPECT_TRUE(w->Edit18->text().isEmpty()) << "no deviation without a measured value";
    Type(w->Edit17, "12");
    ClickAsUser(w->Edit18);
    EXPECT_EQ(w->Edit18->text(), Sep("0.50"));

    // The other rows, a comma and swapped values give the same deviation.
    Type(w->Edit49, "12");
    // A comma is accepted as decimal separator, and the order of the two values does not change
    // the result.
    Type(w->Edit50, "12,5");
    ClickAsUser(w->Edit51);
    EXPECT_EQ(w->Edit51->text(), Sep("0.50"));
    // "x" is not a number, so no deviation is written and the status bar reports "keine Zahl".
    Type(w->Edit52, "x");
    Type(w->Edit53, "3");
    ClickAsUser(w->Edit54);
    EXPECT_TRUE(w->Edit54->text().isEmpty());
    EXPECT_TRUE(w->StatusBar1->currentMessage().contains("keine Zahl")) << w->StatusBar1->currentMessage().toStdString();

    // Full scale: digits only, at most five; 0 gives no deviation.
    Type(w->Edit55, "1a2345678");
    // The validator drops the letter, and of "12345678" it keeps the first five digits.
    EXPECT_EQ(w->Edit55->text(), "12345");
    // A full scale of 0 yields no deviation rather than a division by zero.
    Type(w->Edit55, "0");
    ClickAsUser(w->Edit18);
    EXPECT_TRUE(w->Edit18->text().isEmpty());

    // The oil sensor's data sheet has no validation rows.
    Main()->DeviceType = 102;
    w->hide();
    // Hidden by hand before showing, to check that showing the window for device 102 does not
    // reveal the group again.
    w->GroupBox6->hide();
    w->show();
    EXPECT_FALSE(w->GroupBox6->isVisible());
}

// ---------------------------------------------------------------- help

void WritePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    // `newPage` is called before every page except the first; the painter finishes the file when
    // it is destroyed at scope exit.
    for (int i = 0; i < pages; ++i) {
        if (i)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Kurzbeschreibung %1").arg(i + 1));
    }
}

TEST_F(ProtocolWindowTest, HelpShowsTheShortDescriptionFromTheCurrentFolderOrBesideTheProgram)
{
    const QString before = QDir::currentPath();
    // The own help file is looked up in the current folder, so the temporary folder is made
    // current and the old one is restored at the end.
    QDir::setCurrent(files.path());
    const QString own = "Vellix Zertifikat Generator Kurzbeschreibung.pdf";
    const QString oem = "Vellix Zertifikat Generator Marbeck Kurzbeschreibung.pdf";

    ClickTab(w->PageControl1, w->Kestrom);
    ClickAsUser(w->Button4);
    // Without the file, exactly one message naming it is shown and the help window stays hidden.
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(own));
    EXPECT_FALSE(Hilfe->isVisible());

    WritePdf(files.filePath(own), 1);
    ClickAsUser(w->Button4);
    EXPECT_TRUE(Hilfe->isVisible());
    EXPECT_EQ(Hilfe->windowTitle(), "Hilfe");
    EXPECT_EQ(Hilfe->Document->pageCount(), 1);
    EXPECT_EQ(Hilfe->WebBrowser1->document(), Hilfe->Document);

    // The OEM tab's file, beside the program, replaces it in the same window.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(oem);
    // Two pages tell this file apart from the one-page own file; the page count proves the same
    // `Document` object was reloaded.
    WritePdf(beside, 2);
    ClickTab(w->PageControl1, w->Marbeck);
    ClickAsUser(w->Button6);
    // Removed right after the click, so no file is left beside the program; the message count
    // staying at 1 shows no new message was raised.
    QFile::remove(beside);
    EXPECT_EQ(Hilfe->Document->pageCount(), 2);
    EXPECT_EQ(dialogs->messages().size(), 1);
    Hilfe->hide();
    QDir::setCurrent(before);
}

} // namespace
