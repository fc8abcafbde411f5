// Documents whose making writes the production record: the conductivity data
// sheet from "--> Create Test Protocol" and the sensors' test protocols that
// the record writer asks for, with a real LibreOffice and the scratch server.
#include "db/db_pages.h"
#include "docs/document_templates.h"
#include "e2e/test_lf_production_fixture.h"
#include "gui/protocol_window_fixture.h"
#include "support/bench_files.h"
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

// The number a document or the review page shows, whatever the decimal separator.
float Number(const QString &text)
{
    bool ok = false;
    const float v = QString(text).replace(',', '.').toFloat(&ok);
    return ok ? v : std::numeric_limits<float>::quiet_NaN();
}

// The value behind "name: " on a line of its own in the PDF text.
QString PdfField(const QString &text, const QString &name)
{
    const QRegularExpression line("^\\s*" + QRegularExpression::escape(name) + ": (\\S*)\\s*$",
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

bool Near(float a, float b, float relative)
{
    return std::abs(a - b) <= relative * std::max(std::abs(a), std::abs(b)) + 1e-30f;
}

// The own certificate through "--> Create Test Protocol" prints the
// coefficients the sensor holds, in the fields of their range; the review
// page's active set is one of them. Below firmware 300 the configuration read
// fills the range-1 group (range code 0) or set 0 (any other); from 300 on
// the calibration writes every set into the sensor, and the certificate
// shows the two of the sensor's mounting.
TEST_F(DbDataSheet, OwnCertificatePrintsTheSensorsCoefficients)
{
    std::map<int, uint16_t> holding;
    const float active[4] = {1.25f, 0.0652f, 1.8e-07f, -2.4e-12f};   // registers 20..27
    for (int i = 0; i < 4; ++i)
        PutFloat(holding, 20 + 2 * i, active[i]);
    PutFloat(holding, 16, 0.5f);
    PutFloat(holding, 18, 0.75f);
    PutFloat(holding, 28, 25.5f);
    PutFloat(holding, 30, 0.021f);
    // Every set distinct, so a set from the wrong place shows.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            PutFloat(holding, 36 + 16 * k + 2 * i, float(k + 1) * 100.0f + float(i + 1) * 0.125f);

    const struct {
        const char *name;
        int firmware, rangeMounting;
    } cases[] = {{"2.21, range 1", 221, 0},
                 {"2.21, range 2", 221, 2},
                 {"3.10, immersion 0-120 mS", 310, 1},
                 {"3.10, flow-through 40-3000 uS", 310, 2}};
    const QString table = TableOfDevice(101)->name;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        holding[208] = uint16_t(c.rangeMounting);
        const bool newer = c.firmware >= 300;
        Start(c.firmware, holding, newer ? "TabSheet46" : "TabSheet29");
        ASSERT_EQ(LfRecord.RangeMountingType, c.rangeMounting);
        if (newer) {
            // As the production calibrates it: all four sets go into the sensor.
            LfResistorNames = kNames;
            LfCalibrationPoints = {500, 1000, 2000, 5, 10, 20, 1000, 2000, 4000, 10, 20, 40};
            LfSetpoints = {651.52f, 9.258f, 1300.0f, 18.0f};
            MaxToleranz = 3.0f;
            SetCounts(Counts({5000, 10000, 20000, 6500, 5000, 10000, 20000, 9000}));
            Wizard()->Button262->show();
            Wizard()->Button262->setEnabled(true);
            ClickAsUser(Wizard()->Button262);
            ASSERT_FLOAT_EQ(device->holdingFloat(38 + 16 * 3), 0.002f) << dialogs->messages().join('|').toStdString();
            Main()->ShowPage(Main()->Page("TabSheet29"));
        }
        // The sensor's two groups as the certificate should print them: A0..A3, TC, TF.
        std::array<std::array<float, 6>, 2> expected{};
        const float tc = device->holdingFloat(28), tf = device->holdingFloat(30);
        if (newer) {
            const int first = c.rangeMounting < 2 ? 0 : 2;
            for (int g = 0; g < 2; ++g) {
                for (int i = 0; i < 4; ++i)
                    expected[g][i] = device->holdingFloat(36 + 16 * (first + g) + 2 * i);
                expected[g][4] = tc;
                expected[g][5] = tf;
            }
            ASSERT_NE(expected[0][1], expected[1][1]);
        } else {
            const int g = c.rangeMounting == 0 ? 0 : 1;
            for (int i = 0; i < 4; ++i)
                expected[g][i] = device->holdingFloat(20 + 2 * i);
            expected[g][4] = tc;
            expected[g][5] = tf;
        }

        auto *serial = Main()->findChild<TDatenbank *>()->SerialField(101);
        ASSERT_NE(serial, nullptr);
        serial->setText("40123");
        ClearTables();
        ClearTestValues();
        dialogs->asked.clear();
        TTestProtokoll *w = TestProtokoll;
        const QString pdf = dir.filePath(QString("Vellix %1 %2.pdf").arg(c.firmware).arg(c.rangeMounting));
        bool shown = false;
        WhenModal(
            w,
            [&] {
                shown = true;
                ClickTab(w->PageControl1, w->Kestrom);
                // The bench files carry the sensor's serial number.
                const QByteArray sensor = w->Edit22->text().toLatin1();
                const std::pair<QPushButton *, QList<QByteArray>> files[] = {
                    {w->Button3, bench::Range1File(sensor.constData())},
                    {w->Button9, bench::Range2File(sensor.constData())}};
                for (const auto &[button, lines] : files) {
                    const QString path = dir.filePath(button->objectName() + ".txt");
                    ASSERT_TRUE(docx::Save(path, bench::Crlf(lines)));
                    dialogs->fileAnswers.push_back(path);
                    ClickAsUser(button);
                }
                TypeAsUser(w->Edit25, "Meyer");
                ChooseItem(w->ComboBox1, 2);
                const DocumentRequest request = w->CertificateBothRangesRequest();
                ASSERT_TRUE(docx::Save(request.templatePath, docx::TemplateFor(request.steps)));
                dialogs->fileAnswers.push_back(pdf);
                ClickAsUser(w->Button5);
            },
            [&] { ClickAsUser(w->Button1); });
        ClickAsUser(Lf()->Button248);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(RowCount(table), 1);

        const QString text = docx::PdfText(pdf);
        const char *const names[6] = {"A0", "A1", "A2", "A3", "A4", "A5"};
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 6; ++i) {
                const QString field = QString(names[i]) + (g ? "_2" : "");
                const QString printed = PdfField(text, field);
                EXPECT_TRUE(Near(Number(printed), expected[g][i], 1e-6f))
                    << field.toStdString() << ": " << printed.toStdString() << " for " << expected[g][i];
            }

        // The review page shows the record the certificate printed from.
        const TDatenbank *db = Main()->findChild<TDatenbank *>();
        auto review = [&](int row) { return db->StringGrid3->item(row, 1)->text(); };
        if (newer) {
            const int g = c.rangeMounting < 2 ? c.rangeMounting : c.rangeMounting - 2;
            for (int i = 0; i < 6; ++i) {
                EXPECT_TRUE(Near(LfActiveSet[i], expected[g][i], 1e-7f)) << i;
                EXPECT_TRUE(Near(Number(review(5 + i)), expected[g][i], 1e-5f))
                    << i << ": " << review(5 + i).toStdString();
            }
        } else {
            for (int i = 0; i < 6; ++i) {
                EXPECT_TRUE(Near(Number(review(5 + i)), expected[0][i], 1e-5f)) << review(5 + i).toStdString();
                const QString second = i < 5 ? review(11 + i) : db->StringGrid4->item(0, 1)->text();
                EXPECT_TRUE(Near(Number(second), expected[1][i], 1e-5f)) << second.toStdString();
            }
        }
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
    Main()->CCalendar1()->setSelectedDate(QDate(2024, 3, 5));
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
