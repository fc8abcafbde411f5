// The certificate and data-sheet buttons of the test-protocol window, driven
// as the operator does, with a conductivity sensor on the simulator and a
// real LibreOffice for the PDFs.
#include "docs/document_templates.h"
#include "e2e/test_lf_fixture.h"
#include "gui/protocol_window_fixture.h"
#include "support/bench_files.h"

#include "platform/core/number_text.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QFile>
#include <QPdfDocument>

namespace {

// Every test starts from a settings file in the temporary folder, a sensor connected on the
// simulator, and a shown protocol window with all tabs visible and serial 40123 in both serial
// edits. It also uses a test converter that records each PDF it shows in `viewed`.
class ProtocolDocuments : public LfFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The window reads the settings as it is made.
        ASSERT_TRUE(docx::Save(dir.filePath("vellix.ini"),
                               "[VAR]\r\nVorlage Pfad=" + dir.path().toUtf8() + "/\r\nVorlage Kestrom=Kestrom.docx\r\n"
                               "Vorlage Marbeck=Marbeck.docx\r\nFirmware=3.10\r\n"));
        // The folder must be set before the base SetUp, because that creates the window, which
        // reads vellix.ini from here. "Vorlage Pfad" ends in "/", so template names are appended
        // to it directly.
        SettingsFilesFolder = dir.path();
        LfFixture::SetUp();
        ClearTestValues();
        // Each PDF the program shows lands in `viewed`. The tests compare it with the file just
        // made, so an extra or missing viewing fails them.
        docx::UseTestConverter(dir, &viewed);
        ConnectLf(310, {{208, 0}});
        w = TestProtokoll;
        // All four tab flags are set, so a test can click any tab without going through an opener
        // first.
        w->ShowTabs(true, true, true, true);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // As the opener fills them.
        w->Edit22->setText("40123");
        w->Edit1->setText("40123");
    }
    void TearDown() override
    {
        w->hide();
        // A test may replace the desktop opener. Resetting it here keeps that replacement out of
        // the next test.
        PdfViewer::setDesktopOpener({});
        SettingsFilesFolder.clear();
        LfFixture::TearDown();
    }

    void Type(QLineEdit *edit, const QString &text)
    {
        ClickAsUser(edit);
        // Ctrl+A selects the old text first, so the typed text replaces it instead of being
        // appended.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // A bench file through a test-value button, as the operator picks it.
    void ReadTestValues(QPushButton *button, const QList<QByteArray> &lines)
    {
        // The file is named after the button, so two buttons used in one test do not overwrite
        // each other's bench file.
        const QString path = dir.filePath(button->objectName() + ".txt");
        ASSERT_TRUE(docx::Save(path, bench::Crlf(lines)));
        // The queued answer is taken by the file dialog the click opens, so it must be pushed
        // before the click.
        dialogs->fileAnswers.push_back(path);
        ClickAsUser(button);
    }

    QString Cell(QTableWidget *grid, int row) const
    {
        // A missing row yields an empty string instead of a null dereference, so an absent coil
        // value fails a comparison rather than crashing.
        const QTableWidgetItem *item = grid->item(row, 1);
        return item ? item->text() : QString();
    }

    int ResistorSwitches() const
    {
        int n = 0;
        // Counts every logged simulator request with function 0x60 at address 245. The coil test's
        // progress is read from this count: 0 before its timer fires, 9 once it has finished.
        for (const sim::Request &r : device->requests())
            n += r.function == 0x60 && r.address == 245;
        return n;
    }

    TTestProtokoll *w = nullptr;
    QStringList viewed;
};

// Ticked "Pdf mit Spulentest" without coil values: the click starts the coil
// test instead of a document; the next click prints the measured values.
TEST_F(ProtocolDocuments, OwnCertificateRunsTheCoilTestFirstAndThenPrintsIt)
{
    ClickTab(w->PageControl1, w->Kestrom);
    ReadTestValues(w->Button3, bench::Range1File());
    ReadTestValues(w->Button9, bench::Range2File());
    ASSERT_TRUE(w->Button5->isEnabled());
    Type(w->Edit25, "Meyer");
    ChooseItem(w->ComboBox1, 2);
    ClickAsUser(w->CheckBox3);
    ASSERT_TRUE(w->CheckBox3->isChecked());
    // The log and the dialog record are emptied here, so the counts and messages below come only
    // from the button clicks that follow.
    device->clearRequests();
    dialogs->asked.clear();

    // With "Pdf mit Spulentest" ticked and no coil values yet, this first click must only switch
    // to the coil tab and start its timer. No save dialog appears and no document is made.
    ClickAsUser(w->Button5);
    EXPECT_EQ(dialogs->messages(), QStringList{QString::fromUtf8("Bitte erst den Spulen Test durchführen !!!")});
    EXPECT_EQ(dialogs->count("save"), 0);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->Spule);
    EXPECT_FALSE(w->Button8->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(ResistorSwitches(), 0) << "the coil test waits for its timer";
    // Button8's tag turning 1 marks the coil test as finished. The wait allows up to 60 s for the
    // simulated measurements.
    ASSERT_TRUE(WaitUntil([&] { return Tag(w->Button8) == 1; }, 60000));
    EXPECT_EQ(ResistorSwitches(), 9);
    EXPECT_TRUE(w->isVisible());

    // The template is built from the request as it stands after the coil test, so its fields
    // include the coil values.
    ASSERT_TRUE(docx::Save(dir.filePath("Kestrom.docx"), docx::TemplateFor(w->CertificateBothRangesRequest().steps)));
    ClickTab(w->PageControl1, w->Kestrom);
    const QString pdf = dir.filePath("Vellix_40123.pdf");
    // The answer carries no ".pdf", yet the expected file does, so the program adds the extension.
    dialogs->fileAnswers.push_back(dir.filePath("Vellix_40123"));
    ClickAsUser(w->Button5);
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(viewed, QStringList{pdf});
    EXPECT_EQ(w->ProtocolCreated, 1);
    // A made certificate closes the window, and the tester typed on the tab becomes the main
    // window's user name.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Main()->UserName, "Meyer");

    const QString text = docx::PdfText(pdf);
    const QStringList lines = {"SerialNo: 40123",
                               "Firmware: 3.10",
                               "Tester: Meyer",
                               "Kabellaenge: " + w->ComboBox1->itemText(2) + "m",
                               "RM1: " + Cell(w->StringGrid1, 1),
                               "RM8: " + Cell(w->StringGrid2, 4),
                               "TR11: 1100",
                               "TM11: 1101",
                               "TR2_2: 10",
                               QString("TM2_2: 9") + SystemDecimalPoint() + "7",
                               "KestromNo: " + w->Edit29->text()};
    for (const QString &line : lines)
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // Guards against "RM1: " matching with an empty value.
    EXPECT_FALSE(Cell(w->StringGrid1, 1).isEmpty());
}

// Without the coil test the "2" template; the OEM tab's own fields.
TEST_F(ProtocolDocuments, OemCertificateWithoutCoilTest)
{
    ClickTab(w->PageControl1, w->Marbeck);
    ReadTestValues(w->Button2, bench::Range1File());
    ASSERT_TRUE(w->Button7->isEnabled());
    Type(w->Edit4, "Schulz");
    ChooseItem(w->ComboBox2, 4);
    // The box starts ticked, so this click must untick it. That makes the program use the
    // "2"-prefixed single-range template saved next.
    ClickAsUser(w->CheckBox4);
    ASSERT_FALSE(w->CheckBox4->isChecked());
    ASSERT_TRUE(docx::Save(dir.filePath("2Marbeck.docx"),
                           docx::TemplateFor(w->CertificateSingleRangeRequest().steps)));
    // The OEM number printed as "MarbeckNo" is taken from this edit.
    w->Edit9->setText("207394651");   // as the opener fills it
    const QString pdf = dir.filePath("oem.pdf");
    // This answer already ends in ".pdf" and is used as given.
    dialogs->fileAnswers.push_back(pdf);
    ClickAsUser(w->Button7);
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(w->ProtocolCreated, 1);
    EXPECT_EQ(Main()->UserName, "Schulz");

    const QString text = docx::PdfText(pdf);
    for (const QString &line : {QString("SerialNo: 40123"), QString("Tester: Schulz"),
                                "Kabellaenge: " + w->ComboBox2->itemText(4) + "m", QString("TR1: 100"),
                                QString("TM1: 101"), QString("MarbeckNo: 207394651"), "KestromNo: " + w->Edit8->text()})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("RM1")) << "no coil values without the coil test";
}

// Where no desktop viewer is set up the program's own viewer shows the
// certificate, captioned with its file name; a help file after it is "Hilfe" again.
TEST_F(ProtocolDocuments, WithoutADesktopViewerTheCertificateShowsUnderItsFileName)
{
    // An opener that returns false stands for a system without a desktop PDF viewer. The program
    // must then fall back to its own help window.
    PdfViewer::setDesktopOpener([](const QString &) { return false; });
    ClickTab(w->PageControl1, w->Kestrom);
    ReadTestValues(w->Button3, bench::Range1File());
    ReadTestValues(w->Button9, bench::Range2File());
    Type(w->Edit25, "Meyer");
    ChooseItem(w->ComboBox1, 2);
    const DocumentRequest request = w->CertificateBothRangesRequest();
    // The template is saved where the request itself says, rather than under a name assumed by the
    // test.
    ASSERT_TRUE(docx::Save(request.templatePath, docx::TemplateFor(request.steps)));
    const QString pdf = dir.filePath("Vellix_40123.pdf");
    dialogs->fileAnswers.push_back(dir.filePath("Vellix_40123"));
    dialogs->asked.clear();
    ClickAsUser(w->Button5);
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
    ASSERT_TRUE(Hilfe->isVisible());
    EXPECT_EQ(Hilfe->windowTitle(), "Vellix_40123.pdf");
    EXPECT_GE(Hilfe->Document->pageCount(), 1);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('\n').toStdString();

    // Showing any other file restores the plain "Hilfe" caption, so the file-name caption lasts
    // only for the certificate.
    Hilfe->ShowPdf(pdf);   // as the help buttons show their files
    EXPECT_EQ(Hilfe->windowTitle(), "Hilfe");
    Hilfe->hide();
}

TEST_F(ProtocolDocuments, TesterAndCableAreRequiredBeforeADocument)
{
    // Test values are read on both tabs, so every document button is enabled and the refusal below
    // comes only from the missing tester or cable.
    ClickTab(w->PageControl1, w->Kestrom);
    ReadTestValues(w->Button3, bench::Range1File());
    ClickTab(w->PageControl1, w->Marbeck);
    ReadTestValues(w->Button2, bench::Range1File());
    const QString refusal = QString::fromUtf8("Kabelänge und Tester-Name müssen angegeben werden !");
    const struct {
        const char *name;
        QWidget *tab;
        QPushButton *button;
        QLineEdit *tester;
        QComboBox *cable;
        QString testerText;
        // The cases share combo boxes, so each -1 case must come before the case that chooses an
        // item on the same box. ComboBox1 is left unchosen, then set to 2; ComboBox3 is left
        // unchosen, then set to 1.
        int cableIndex;   // -1: none chosen
    } cases[] = {
        {"own, no cable", w->Kestrom, w->Button5, w->Edit25, w->ComboBox1, "Meyer", -1},
        {"own, no tester", w->Kestrom, w->Button5, w->Edit25, w->ComboBox1, "", 2},
        {"OEM, typed length left empty", w->Marbeck, w->Button7, w->Edit4, w->ComboBox2, "Meyer", kCableTypedItem},
        {"data sheet, no cable", w->TabSheet1, w->Button12, w->Edit19, w->ComboBox3, "Meyer", -1},
        {"data sheet, no tester", w->TabSheet1, w->Button12, w->Edit19, w->ComboBox3, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClickTab(w->PageControl1, c.tab);
        // Type with an empty text would leave the old name selected but not removed, so the name
        // is deleted explicitly.
        if (c.testerText.isEmpty()) {
            ClickAsUser(c.tester);
            QTest::keyClick(c.tester, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c.tester, Qt::Key_Delete);
        } else {
            Type(c.tester, c.testerText);
        }
        if (c.cableIndex >= 0)
            ChooseItem(c.cable, c.cableIndex);
        // Checks that the combo is really in the state the case names before clicking.
        ASSERT_EQ(c.cable->currentIndex(), c.cableIndex);
        ASSERT_TRUE(c.button->isEnabled());
        dialogs->asked.clear();
        device->clearRequests();
        ClickAsUser(c.button);
        EXPECT_EQ(dialogs->messages(), QStringList{refusal});
        EXPECT_EQ(dialogs->count("save"), 0);
        // The refusal comes before the coil test could start, so its timer must stay off.
        EXPECT_FALSE(w->Timer1->isActive()) << "no coil test either";
        EXPECT_EQ(w->ProtocolCreated, 0);
        EXPECT_TRUE(w->isVisible());
    }
}

TEST_F(ProtocolDocuments, DataSheetRefusesWhileTheRangeChoiceIsNotInTheSensor)
{
    ClickTab(w->PageControl1, w->TabSheet1);
    // The tag stands for the range choice the sensor holds. Radio button 13 then picks a different
    // one that was not yet written.
    SetTag(w->GroupBox2, 0);   // the sensor holds 0, as the opener found it
    Type(w->Edit19, "Meyer");
    ChooseItem(w->ComboBox3, 1);
    ClickAsUser(w->RadioButton13);
    dialogs->asked.clear();
    device->clearRequests();
    ClickAsUser(w->Button12);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QString::fromUtf8("noch nicht mit \u201Eändern\u201C")))
        << dialogs->messages()[0].toStdString();
    EXPECT_EQ(dialogs->count("save"), 0);
    EXPECT_EQ(w->ProtocolCreated, 0);
    // The refusal must happen before anything is written to the sensor.
    EXPECT_TRUE(WritesOf(*device).empty());
    EXPECT_TRUE(w->isVisible());
}

} // namespace
