// Documents made the way the certificate buttons make them, through a real
// LibreOffice and read back with poppler's tools. Each test has its own
// LibreOffice profile, so parallel test runs do not meet.
#include "docs/document_templates.h"
#include "platform/dialogs.h"
#include "protocols/DocumentOutput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_pdf_documents";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QCoreApplication> app_;
};
[[maybe_unused]] auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString &pdf)
{
    return Run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
}

struct PdfImage {
    int width, height, ppi;
};

// Pixel size and placed resolution of each picture in the PDF.
std::vector<PdfImage> PdfImages(const QString &pdf)
{
    std::vector<PdfImage> out;
    const QStringList lines = Run("pdfimages", {"-list", pdf}).split('\n');
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() >= 13)
            out.push_back({f[3].toInt(), f[4].toInt(), f[12].toInt()});
    }
    return out;
}

bool HasImage(const std::vector<PdfImage> &images, int width, int height, int ppi)
{
    for (const PdfImage &i : images)
        if (i.width == width && i.height == height && std::abs(i.ppi - ppi) <= 1)
            return true;
    return false;
}

// Processes whose command line names the folder: the converter runs of a
// test are found by its private profile.
int ProcessesUsing(const QString &folder)
{
    int n = 0;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile f("/proc/" + pid + "/cmdline");
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(folder.toUtf8()))
            ++n;
    }
    return n;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PdfDocuments : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    QStringList viewed;
    QString templatePath;
    QString picturePath;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Dialogs::setProvider(dialogs);
        docx::UseTestConverter(dir, &viewed);
        templatePath = dir.filePath("Vorlage Zertifikat.docx");
        picturePath = dir.filePath("lf_0.bmp");
        ASSERT_TRUE(docx::Save(templatePath, docx::SampleTemplate()));
        ASSERT_TRUE(docx::Save(picturePath, docx::Image(64, 32, "BMP", Qt::red, 254)));
    }
    void TearDown() override
    {
        Dialogs::setProvider(nullptr);
        PdfViewer::setDesktopOpener({});
    }

    DocumentRequest Request() const
    {
        return {templatePath,
                {DocumentStep::Text("SerienNr", "40123"),
                 DocumentStep::Text("Kunde", QString::fromUtf8("\"Müller & Söhne\" <GmbH> 12,50 €")),
                 DocumentStep::Text("Notiz", QString::fromUtf8("links\trechts A\x01" "B")),
                 DocumentStep::Text("Ref1", "1413,0"), DocumentStep::CheckBox("Tauch", true),
                 DocumentStep::CheckBox("Rohr", false), DocumentStep::Picture(2, picturePath, 50)},
                "Zertifikat"};
    }

    QStringList FilesIn(const QString &folder) const
    {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        return files;
    }
};

}  // namespace

TEST_F(PdfDocuments, FilledTemplateComesOutInThePdf)
{
    dialogs->fileAnswers.push_back(dir.filePath("Zertifikat"));
    QString saved;
    ASSERT_EQ(MakePdfDocument(Request(), nullptr, &saved), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();

    const QString pdf = dir.filePath("Zertifikat.pdf");
    EXPECT_EQ(saved, pdf) << "\"x\" is saved as \"x.pdf\"";
    EXPECT_EQ(viewed, QStringList{pdf}) << "the viewer opens the saved name";
    EXPECT_EQ(dialogs->count("question"), 0) << "a new file is not asked about";
    EXPECT_TRUE(dialogs->messages().isEmpty());

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Seriennummer: 40123")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Kunde: \"Müller & Söhne\" <GmbH> 12,50 €"))) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("links\\s+rechts AB\\n").match(text).hasMatch())
        << "tab kept, control character dropped: " << text.toStdString();
    EXPECT_TRUE(QRegularExpression("Referenz\\s+1413,0").match(text).hasMatch()) << "field in a table cell";

    // Picture 1 as it was (10 px on one inch); picture 2 is the 64 x 32 chart
    // at 50 % of its 254 dpi, and its placeholder is gone.
    const std::vector<PdfImage> images = PdfImages(pdf);
    EXPECT_EQ(images.size(), 2u);
    EXPECT_TRUE(HasImage(images, 10, 10, 10));
    EXPECT_TRUE(HasImage(images, 64, 32, 508));

    // The check states, from the package that was converted.
    DocxTemplate doc(templatePath);
    for (const DocumentStep &s : Request().steps)
        doc.apply(s);
    const QString xml = QString::fromUtf8(docx::Part(doc.package(), "word/document.xml"));
    EXPECT_TRUE(QRegularExpression("w:val=\"Tauch\"/>.*?<w:checked w:val=\"1\"/>").match(xml).hasMatch());
    EXPECT_TRUE(QRegularExpression("w:val=\"Rohr\"/>.*?<w:checked w:val=\"0\"/>").match(xml).hasMatch());

    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"Vorlage Zertifikat.docx", "Zertifikat.pdf", "lf_0.bmp"}))
        << "no leftovers beside the PDF";
}

TEST_F(PdfDocuments, ExistingPdfInOtherCaseIsAskedAbout)
{
    const QString existing = dir.filePath("x.PDF");
    ASSERT_TRUE(docx::Save(existing, "old"));
    dialogs->fileAnswers.push_back(existing);
    dialogs->questionAnswers.push_back(false);

    EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Cancelled);
    ASSERT_EQ(dialogs->count("question"), 1);
    EXPECT_EQ(dialogs->asked.back().text, QString::fromUtf8("File vorhanden, überschreiben?"));
    EXPECT_EQ(ReadAll(existing), "old");
    EXPECT_FALSE(QFile::exists(existing + ".pdf"));
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(PdfDocuments, FailuresNameTemplateAndReasonAndLeaveNoPdf)
{
    const QString textFile = dir.filePath("Vorlage alt.docx");
    ASSERT_TRUE(docx::Save(textFile, "Seriennummer\r\n"));
    const QString aFile = dir.filePath("ordner");
    ASSERT_TRUE(docx::Save(aFile, "x"));

    struct Case {
        const char *name;
        QString templatePath;
        std::vector<DocumentStep> extraSteps;
        QString chosen;
        QString program;
        const char *reason;
    };
    const Case cases[] = {
        {"field missing", templatePath, {DocumentStep::Text("Kabel", "5 m")}, dir.filePath("a"), "soffice",
         "Feld \u201EKabel\u201C fehlt in der Vorlage"},
        {"no .docx", textFile, {}, dir.filePath("b"), "soffice", "keine Word-Vorlage (.docx)"},
        {"target not writable", templatePath, {}, aFile + "/c", "soffice", "nicht schreibbar"},
        {"converter missing", templatePath, {}, dir.filePath("d"), dir.filePath("bin/soffice"),
         "LibreOffice (" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->asked.clear();
        viewed.clear();
        PdfConverterSettings converter = CurrentPdfConverter();
        converter.program = c.program;
        SetPdfConverter(converter);
        DocumentRequest request = Request();
        request.templatePath = c.templatePath;
        request.steps.insert(request.steps.end(), c.extraSteps.begin(), c.extraSteps.end());
        dialogs->fileAnswers.push_back(c.chosen);
        const QStringList before = FilesIn(dir.path());

        QString saved;
        EXPECT_EQ(MakePdfDocument(request, nullptr, &saved), DocumentResult::Failed);
        const QStringList messages = dialogs->messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.templatePath)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << messages[0].toStdString();
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_TRUE(viewed.isEmpty()) << "nothing follows a failure";
        EXPECT_FALSE(QFile::exists(c.chosen + ".pdf"));
        EXPECT_EQ(FilesIn(dir.path()), before);
    }
}

TEST_F(PdfDocuments, TimedOutConversionLeavesTheOldPdfAndTheNextOneWorks)
{
    const QString target = dir.filePath("alt.pdf");
    ASSERT_TRUE(docx::Save(target, "old PDF"));
    PdfConverterSettings converter = CurrentPdfConverter();
    converter.timeoutMs = 400;  // well before a first conversion ends
    SetPdfConverter(converter);
    dialogs->fileAnswers.push_back(target);
    dialogs->questionAnswers.push_back(true);

    EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Failed);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("nicht beendet")) << dialogs->messages()[0].toStdString();
    EXPECT_EQ(ReadAll(target), "old PDF");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"Vorlage Zertifikat.docx", "alt.pdf", "lf_0.bmp"}));
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_EQ(ProcessesUsing(converter.profileFolder), 0) << "the office process went with its launcher";

    // The profile stays usable: the same profile converts the next document.
    converter.timeoutMs = 120000;
    SetPdfConverter(converter);
    dialogs->asked.clear();
    dialogs->fileAnswers.push_back(target);
    dialogs->questionAnswers.push_back(true);
    EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
    EXPECT_EQ(dialogs->count("question"), 1);
    EXPECT_TRUE(ReadAll(target).startsWith("%PDF-"));
    EXPECT_TRUE(PdfText(target).contains("Seriennummer: 40123"));
}

TEST_F(PdfDocuments, WithoutADesktopViewerTheProgramsViewerShowsThePdf)
{
    PdfViewer::setDesktopOpener([](const QString &) { return false; });
    PdfViewer::open("/tmp/a.pdf");
    ASSERT_EQ(dialogs->messages().size(), 1) << "no viewer at all: the operator learns where the PDF is";
    EXPECT_TRUE(dialogs->messages()[0].contains("/tmp/a.pdf"));

    QStringList shown;
    PdfViewer::setProgramViewer([&shown](const QString &path) { shown << path; });
    PdfViewer::open("/tmp/b.pdf");
    PdfViewer::setProgramViewer({});
    EXPECT_EQ(shown, QStringList{"/tmp/b.pdf"});
    EXPECT_EQ(dialogs->messages().size(), 1);
}
