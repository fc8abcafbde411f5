// The record writer's hand-over of the oil and plus sensors: each opening of
// the test-protocol window shows this sensor's data only, its protocol prints
// the record, and a chart of a device before the last search is not printed.
// Real LibreOffice and the scratch server.
#include "support/sensor_protocol_fixture.h"

#include "database/core/tables.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/documents.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>

namespace {

void WriteSettings(const QTemporaryDir &dir)
{
    const QByteArray folder = dir.path().toUtf8() + "/";
    ASSERT_TRUE(docx::Save(dir.filePath("quenor.ini"),
                           "[VAR]\r\nVorlage Pfad=" + folder + "\r\nVorlage Quenor=Quenor.docx\r\n"
                           "Vorlage QuenorPlus_O=PlusO.docx\r\nVorlage QuenorPlus_T=PlusT.docx\r\n"
                           "Vorlage Quenor20T=20T.docx\r\n"));
    SettingsFilesFolder = dir.path();
}


class ProtocolHandOver : public SensorProtocolPages {
protected:
    void SetUp() override
    {
        SensorProtocolPages::SetUp();
        if (HasFatalFailure())
            return;
        Main()->CCalendar1()->setSelectedDate(QDate(2024, 3, 5));
        w = TestProtokoll;
    }
    void WriteSettings(const QTemporaryDir &dir) override { ::WriteSettings(dir); }

    // "write data with Serial No" for a device of `type` at `address`; `inside`
    // runs while the window is shown, "Close" ends it unless a document did.
    bool HandOver(int type, const QString &address, const std::function<void()> &inside,
                  const std::function<void()> &record = {})
    {
        ClearTables();
        Main()->Edit4->setText(address);
        bool shown = false;
        WhenModal(
            w,
            [&] {
                shown = true;
                inside();
            },
            [&] { ClickAsUser(w->Button1); });
        if (record)
            record();
        Review(type, 300, "1234", "Tester");
        Click(db->Button150);
        return shown;
    }

    // The protocol as the window makes it now, from a template holding its fields.
    QString MakeProtocol(const QString &templateName, const DocumentRequest &request, const QString &pdf)
    {
        EXPECT_TRUE(docx::Save(files.filePath(templateName), docx::TemplateFor(request.steps)));
        ChooseItem(w->ComboBox3, 1);
        dialogs->fileAnswers.push_back(pdf);
        ClickAsUser(w->Button12);
        return pdf;
    }

    TTestProtokoll *w = nullptr;
};

TEST_F(ProtocolHandOver, PlusProtocolsPrintTheRecordsProductionValues)
{
    struct Case {
        int type;
        const char *templateName;
        int ledSelection, algorithm;
        float temperatureCorrection;
        QStringList lines;
    };
    const Case cases[] = {
        {115, "PlusO.docx", 1, 3, 1.25f,
         {"Offset: 321", "Average: 8", "LEDCurrent: 20", "Algo: Enhanced", "TempFaktor: " + TwoDecimals(1.25f)}},
        {116, "PlusT.docx", 2, 0, 0.0f,
         {"Offset: 0", "Average: 8", "LEDCurrent: 30", "Algo: Standard", "TempFaktor: " + TwoDecimals(0.0f)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        viewed.clear();
        const QString pdf = files.filePath(QString("plus_%1.pdf").arg(c.type));
        EXPECT_TRUE(HandOver(
            c.type, "15",
            [&] { MakeProtocol(c.templateName, w->PlusProtocolRequest(), pdf); },
            [&] {
                // As the sensor's configuration read and the record hold them.
                quenor_oil2 &r = c.type == 115 ? QjOil2Record : Turbidity2Record;
                r.ConfigurationRead = true;
                r.ConfigurationType = 1;
                r.Offset = c.type == 115 ? 321 : 0;
                r.Average = 8;
                r.LedCurrents[0] = 10;
                r.LedCurrents[1] = 20;
                r.LedCurrents[2] = 30;
                r.LedSelection = uint16_t(c.ledSelection);
                r.Algorithm = uint16_t(c.algorithm);
                r.TemperatureCorrection = c.temperatureCorrection;
            }));
        ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(viewed, QStringList{pdf});
        ExpectLines(docx::PdfText(pdf), c.lines);
    }
}

// After a plus sensor's hand-over the window keeps nothing of it for the
// oil-in-water sensor at address 2: no validation rows, no status text of the
// earlier row, and address 2 in its protocol.
TEST_F(ProtocolHandOver, AnOilSensorAfterAPlusSensorGetsACleanWindow)
{
    EXPECT_TRUE(HandOver(116, "4", [&] {
        EXPECT_TRUE(w->GroupBox6->isVisible());
        EXPECT_EQ(w->Edit20->text(), "4");
    }));
    ASSERT_EQ(w->StatusBar1->currentMessage(), "Datenbankeintrag erzeugt");

    const QString pdf = files.filePath("oil.pdf");
    EXPECT_TRUE(HandOver(102, "2", [&] {
        EXPECT_FALSE(w->GroupBox6->isVisible());
        EXPECT_TRUE(w->StatusBar1->currentMessage().isEmpty()) << w->StatusBar1->currentMessage().toStdString();
        EXPECT_EQ(w->Edit20->text(), "2");
        MakeProtocol("Quenor.docx", w->QjOilProtocolRequest(), pdf);
    }));
    ASSERT_TRUE(QFile::exists(pdf)) << dialogs->messages().join('\n').toStdString();
    const QString text = docx::PdfText(pdf);
    ExpectLines(text, {"Adresse: 2"});
    EXPECT_FALSE(text.contains("Adresse: 4"));
}

// A chart made before a new search is not the current device's: the protocol
// names it as missing and nothing is saved.
TEST_F(ProtocolHandOver, AfterANewSearchTheProtocolNamesTheMissingChart)
{
    Main()->ShowPage(Main()->TabSheet1);
    ClickAsUser(Main()->Button5);   // "Start": a new search (its port chooser is cancelled here)
    EXPECT_FALSE(QFile::exists(chart()));
    dialogs->asked.clear();
    EXPECT_TRUE(HandOver(115, "15", [&] {
        ChooseItem(w->ComboBox3, 1);
        ClickAsUser(w->Button12);
        EXPECT_TRUE(w->isVisible());
    }));
    ASSERT_FALSE(dialogs->messages().isEmpty());
    EXPECT_EQ(dialogs->messages().last(),
              QStringLiteral("Das Bild \u201E%1\u201C fehlt; das PDF wurde nicht erstellt.")
                  .arg(QDir::toNativeSeparators(chart())));
    EXPECT_EQ(dialogs->count("save"), 0);
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_EQ(w->ProtocolCreated, 0);
}

} // namespace
