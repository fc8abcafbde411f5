// Documents whose making writes the production record: the conductivity data
// sheet from "--> Create Test Protocol" and the sensors' test protocols that
// the record writer asks for, with a real LibreOffice and the scratch server.
#include "db/db_pages.h"
#include "docs/document_templates.h"
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"
#include "support/sensor_protocol_fixture.h"

#include "database/core/tables.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"
#include "devices/conductivity/Nasstest.h"
#include "app/Tags.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QPointer>

namespace {

// Settings files naming the test's templates; the window reads them as it is made.
void WriteSettings(const QTemporaryDir &dir)
{
    const QByteArray folder = dir.path().toUtf8() + "/";
    ASSERT_TRUE(docx::Save(dir.filePath("vellix.ini"),
                           "[VAR]\r\nVorlage Pfad=" + folder + "\r\nVorlage Kestrom=Kestrom.docx\r\nFirmware=3.10\r\n"));
    ASSERT_TRUE(docx::Save(dir.filePath("quenor.ini"),
                           "[VAR]\r\nVorlage Pfad=" + folder + "\r\nVorlage Quenor=Quenor.docx\r\n"
                           "Vorlage QuenorPlus_O=PlusO.docx\r\nVorlage QuenorPlus_T=PlusT.docx\r\n"
                           "Vorlage Quenor20T=20T.docx\r\n"));
    SettingsFilesFolder = dir.path();
}

// A chart as the fitting page leaves it in the temporary folder.
void SaveChart(const QString &tempPath, const QString &name)
{
    ASSERT_TRUE(docx::Save(QDir(tempPath).filePath(name), docx::Image(64, 32, "BMP", Qt::red, 254)));
}


class DbDataSheet : public LfProductionFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteSettings(dir);
        LfProductionFixture::SetUp();
        ClearTestValues();
        env = TestDb();
        ASSERT_FALSE(env.host.isEmpty());
        UseTestDbSettings(env);
        StartAfresh();
        docx::UseTestConverter(dir, &viewed);
    }
    void TearDown() override
    {
        PdfViewer::setDesktopOpener({});
        SettingsFilesFolder.clear();
        LfProductionFixture::TearDown();
    }
    DbEnv env;
    QStringList viewed;
};

// The window writes the record when the sheet is made; the page's button
// then leaves it alone. A template that lacks a field makes nothing at all.
TEST_F(DbDataSheet, CreateTestProtocolWritesOneRowPerDataSheetAndNoneWithoutIt)
{
    Start(310, {{208, 0}}, "TabSheet29");
    ASSERT_EQ(LfRecord.RangeMountingType, 0);
    SaveChart(Main()->TempPath, "lf_0.bmp");
    SaveChart(Main()->TempPath, "lf_1.bmp");
    // As the serial-number step of the production leaves it.
    auto *serial = Main()->findChild<TDatenbank *>()->SerialField(101);
    ASSERT_NE(serial, nullptr);
    serial->setText("40123");
    TTestProtokoll *w = TestProtokoll;
    const QString table = TableOfDevice(101)->name;
    const struct {
        const char *name;
        QString leaveOut;
    } cases[] = {{"complete template", ""}, {"template without the range line", "Preset"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const bool complete = c.leaveOut.isEmpty();
        ClearTables();
        dialogs->asked.clear();
        viewed.clear();
        const QString pdf = dir.filePath(complete ? "sheet.pdf" : "sheet2.pdf");
        bool shown = false;
        WhenModal(
            w,
            [&] {
                shown = true;
                ClickTab(w->PageControl1, w->TabSheet1);
                TypeAsUser(w->Edit19, "Meyer");
                ChooseItem(w->ComboBox3, 2);
                ASSERT_TRUE(docx::Save(dir.filePath("Kestrom.docx"),
                                       docx::TemplateFor(w->ConductivityDataSheetRequest().steps, c.leaveOut)));
                dialogs->fileAnswers.push_back(pdf);
                ClickAsUser(w->Button12);
            },
            [&] { ClickAsUser(w->Button1); });
        ClickAsUser(Lf()->Button248);
        ASSERT_TRUE(shown);
        EXPECT_FALSE(w->isVisible());
        if (!complete) {
            EXPECT_FALSE(QFile::exists(pdf));
            EXPECT_EQ(w->ProtocolCreated, 0);
            EXPECT_EQ(RowCount(table), 0);
            EXPECT_TRUE(viewed.isEmpty());
            ASSERT_FALSE(dialogs->messages().isEmpty());
            EXPECT_TRUE(dialogs->messages()[0].contains("Preset")) << dialogs->messages()[0].toStdString();
            continue;
        }
        ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(viewed, QStringList{pdf});
        EXPECT_EQ(w->ProtocolCreated, 1);
        EXPECT_EQ(RowCount(table), 1);
        EXPECT_EQ(w->StatusBar1->currentMessage(), "Datenbankeintrag erzeugt");
        ASSERT_FALSE(dialogs->messages().isEmpty());
        EXPECT_TRUE(dialogs->messages().last().startsWith("Kontrolle: \r\nEingestellter Messbereich : 40-3000"))
            << dialogs->messages().last().toStdString();
        const QString text = docx::PdfText(pdf);
        ExpectLines(text, {"Tester: Meyer", "Kabellaenge: " + w->ComboBox3->itemText(2) + "m",
                           "KestromNo: " + w->Edit44->text(),
                           QString::fromUtf8("Preset: Set measuring range: 40-3000µS")});
    }
}

// A wet-test row as the operator fills it (see the wizard's tests): reference
// typed, measured field armed and frozen by clicks, the measured value typed.
void FillWetTestRow(QLineEdit *reference, QLineEdit *measured, const QString &ref, const QString &meas)
{
    ClickAsUser(reference);
    TypeAsUser(reference, ref);
    ClickAsUser(measured);
    ClickAsUser(reference);
    TypeAsUser(measured, meas);
}

QString Decimal(const char *text)
{
    return QString(text).replace('.', QLocale().decimalPoint());
}

// The wet test's four pairs in columns 47 to 54 of a newer conductivity row.
TEST_F(DbDataSheet, ANewerRowCarriesTheWetTest)
{
    Start(310, {{208, 0}}, "TabSheet46");
    ClearTestValues();
    MaxToleranz = 3.0f;
    Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
    bool ran = false;
    const QPointer<QTimer> poll = WhenModal(
        Nasstest,
        [&] {
            ran = true;
            TNasstest *f = Nasstest;
            FillWetTestRow(f->Edit1, f->Edit2, "1413", Decimal("1419.549"));
            FillWetTestRow(f->Edit4, f->Edit5, "1420", Decimal("1412.412"));
            FillWetTestRow(f->Edit7, f->Edit8, Decimal("12.88"), Decimal("12.779"));
            FillWetTestRow(f->Edit10, f->Edit11, Decimal("12.5"), Decimal("12.755"));
            ClickAsUser(f->Button8);
        },
        [&] { QTest::keyClick(Nasstest, Qt::Key_Escape); });
    ClickAsUser(Wizard()->Button264);
    delete poll.data();
    ASSERT_TRUE(ran);
    ASSERT_EQ(Tag(Nasstest), 1) << dialogs->messages().join('|').toStdString();

    Main()->findChild<QLineEdit *>("Edit102")->setText("4712");
    auto *toDatabase = Main()->findChild<QPushButton *>("Button155");
    Main()->ShowPage(Lf()->TabSheet29);
    ClickAsUser(toDatabase);
    ASSERT_EQ(Main()->PageControl1->currentWidget()->objectName(), "TabSheet32");
    ClickAsUser(Main()->findChild<QPushButton *>("Button150"));
    const auto rows = Rows("vellix");
    ASSERT_EQ(rows.size(), 1u) << dialogs->messages().join('|').toStdString();
    const std::vector<double> expected = {1413, 1419.55, 1420, 1412.41, 12.88, 12.779, 12.5, 12.755};
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_DOUBLE_EQ(rows[0][46 + k].toDouble(), expected[k]) << "column " << 47 + k;
}

// The data sheet's row follows the document: without a serial number the sheet
// is refused before it is made. The wizard's "Next free No" gives the number.
TEST_F(DbDataSheet, TheWizardsDataSheetWaitsForASerialNumber)
{
    Start(310, {{208, 0}}, "TabSheet46");
    SaveChart(Main()->TempPath, "lf_0.bmp");
    SaveChart(Main()->TempPath, "lf_1.bmp");
    TTestProtokoll *w = TestProtokoll;
    auto *serial = Main()->findChild<QLineEdit *>("Edit102");
    ASSERT_EQ(serial->text(), "");
    Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet49);
    Wizard()->Button265->setEnabled(true);   // as a passed wet test leaves it
    ASSERT_TRUE(docx::Save(dir.filePath("Kestrom.docx"), docx::TemplateFor(w->ConductivityDataSheetRequest().steps)));
    const QString pdf = dir.filePath("sheet.pdf");
    bool shown = false;
    WhenModal(
        w,
        [&] {
            shown = true;
            TypeAsUser(w->Edit19, "Meyer");
            ChooseItem(w->ComboBox3, 2);
            dialogs->asked.clear();
            dialogs->fileAnswers.push_back(pdf);
            ClickAsUser(w->Button12);
        },
        [&] { ClickAsUser(w->Button1); });
    ClickAsUser(Wizard()->Button265);
    ASSERT_TRUE(shown);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("\"Next free No\"")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(dialogs->count("save"), 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(w->ProtocolCreated, 0);
    EXPECT_EQ(RowCount("vellix"), 0);

    StoreSerials("vellix", {40122});
    Main()->ShowPage(Main()->Page("TabSheet46"));
    Wizard()->PageControl2->setCurrentWidget(Wizard()->TabSheet47);
    ClickAsUser(Wizard()->Button260);   // "End-Test": the serial step
    auto *nextFree = Main()->findChild<QPushButton *>("Button258");
    ASSERT_NE(nextFree, nullptr);
    ClickAsUser(nextFree);
    EXPECT_EQ(serial->text(), "40123");
    EXPECT_EQ(Main()->PageControl1->currentWidget()->objectName(), "TabSheet32");
}

class DbSensorProtocols : public SensorProtocolPages {
protected:
    void WriteSettings(const QTemporaryDir &dir) override { ::WriteSettings(dir); }
};

// The writer shows the window before its insert; the protocol made there
// comes out as a PDF and the row goes in once.
TEST_F(DbSensorProtocols, OilAndPlusProtocolsComeOutAsPdfAndTheRowGoesInOnce)
{
    Main()->CCalendar1->setSelectedDate(QDate(2024, 3, 5));
    Main()->Edit4->setText("15");
    TTestProtokoll *w = TestProtokoll;
    const struct {
        int type;
        const char *templateName;
        QStringList lines;
    } cases[] = {
        {102, "Quenor.docx", {"Gain: 1"}},
        // The validation rows as typed; values no read fills stay empty.
        {115, "PlusO.docx", {"R1: 100", "M1: 101"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        ClearTables();
        dialogs->asked.clear();
        viewed.clear();
        const QString table = TableOfDevice(c.type)->name;
        const QString pdf = files.filePath(QString("protocol_%1.pdf").arg(c.type));
        long long rowsWhileShown = -1;
        WhenModal(
            w,
            [&] {
                rowsWhileShown = RowCount(table);
                ChooseItem(w->ComboBox3, 1);
                if (c.type == 115) {
                    TypeAsUser(w->Edit16, "100");
                    TypeAsUser(w->Edit17, "101");
                }
                const DocumentRequest request = c.type == 102 ? w->QjOilProtocolRequest() : w->PlusProtocolRequest();
                ASSERT_TRUE(docx::Save(files.filePath(c.templateName), docx::TemplateFor(request.steps)));
                dialogs->fileAnswers.push_back(pdf);
                ClickAsUser(w->Button12);
            },
            [&] { ClickAsUser(w->Button1); });
        Review(c.type, 300, "1234", "Tester");
        dialogs->questionAnswers.push_back(true);
        Click(db->Button150);

        EXPECT_EQ(rowsWhileShown, 0);
        ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(viewed, QStringList{pdf});
        EXPECT_EQ(w->ProtocolCreated, 1);
        EXPECT_EQ(RowCount(table), 1);
        EXPECT_EQ(w->StatusBar1->currentMessage(), "Datenbankeintrag erzeugt");
        const QString text = docx::PdfText(pdf);
        ExpectLines(text, QStringList{"SerialNo: 1234", "Tester: Tester", "TestDatum: 5.3.2024",
                                      "Kabellaenge: " + w->ComboBox3->itemText(1) + "m"}
                              + c.lines);
        if (c.type == 115) {
            for (const char *unread : {"Offset", "Average", "LEDCurrent", "Algo", "TempFaktor", "Gain"})
                EXPECT_TRUE(QRegularExpression(QString("\\b%1: *\\n").arg(unread)).match(text).hasMatch())
                    << unread << " is printed empty, not as a measured 0";
        }
    }
}

} // namespace
