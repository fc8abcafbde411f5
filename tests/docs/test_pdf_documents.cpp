// Documents made the way the certificate buttons make them, through a real
// LibreOffice and read back with poppler's tools. Each test has its own
// LibreOffice profile, so parallel test runs do not meet.
#include "docs/document_templates.h"
#include "platform/dialogs.h"
#include "protocols/DocumentOutput.h"
#include "protocols/core/zip_package.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_pdf_documents";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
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

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The office process (soffice.bin) that runs with the profile, 0 when none.
qint64 OfficeProcess(const QString &profile)
{
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile f("/proc/" + pid + "/cmdline");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray cmdline = f.readAll();
        if (cmdline.contains(profile.toUtf8()) && cmdline.startsWith(QByteArray("/")) && cmdline.contains("soffice.bin"))
            return pid.toLongLong();
    }
    return 0;
}

// Running, not a zombie that nobody reaped.
bool Alive(qint64 pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = f.readAll();
    const char state = line.mid(line.lastIndexOf(')') + 2, 1).at(0);
    return state != 'Z' && state != 'X';
}

// The page contents of the PDF, decompressed, in file order.
QStringList PageContents(const QString &pdf)
{
    QStringList contents;
    const QByteArray bytes = ReadAll(pdf);
    for (qsizetype at = bytes.indexOf("stream"); at >= 0; at = bytes.indexOf("stream", at + 1)) {
        qsizetype start = at + 6;
        if (bytes.mid(start, 2) == "\r\n")
            start += 2;
        else if (bytes.at(start) == '\n')
            ++start;
        const qsizetype end = bytes.indexOf("endstream", start);
        if (end < 0)
            break;
        QByteArray data = bytes.mid(start, end - start);
        QByteArray sized(4, '\0');
        sized[1] = 0x10;  // a size hint; qUncompress grows as it needs
        contents << QString::fromLatin1(qUncompress(sized + data));
        at = end;
    }
    return contents;
}

// The check boxes of the PDF in page order: the office draws each field as
// a square and a checked one with its cross inside.
std::vector<bool> CheckMarks(const QString &pdf)
{
    std::vector<bool> marks;
    static const QRegularExpression square("([\\d.]+) ([\\d.]+) re S\\n([\\d. ]+m [\\d. ]+l S\\n[\\d. ]+m [\\d. ]+l S)?");
    for (const QString &content : PageContents(pdf)) {
        for (auto m = square.globalMatch(content); m.hasNext();) {
            const auto match = m.next();
            if (std::abs(match.captured(1).toDouble() - match.captured(2).toDouble()) < 0.01 && match.captured(1).toDouble() < 20)
                marks.push_back(!match.captured(3).isEmpty());
        }
    }
    return marks;
}

// The form check boxes (controls) printed into the PDF, in drawing order: a
// filled square with a white inside, and the crossing lines of a ticked one.
std::vector<bool> ControlMarks(const QString &pdf)
{
    std::vector<bool> marks;
    static const QRegularExpression box("([\\d.]+) ([\\d.]+) re f\\*\\n1 1 1 rg\\n[\\d. ]+ re f\\*\\n"
                                        "(0 0 0 RG\\n[\\d. ]+ m [\\d. ]+ l S\\n)?");
    for (const QString &content : PageContents(pdf)) {
        for (auto m = box.globalMatch(content); m.hasNext();) {
            const auto match = m.next();
            if (std::abs(match.captured(1).toDouble() - match.captured(2).toDouble()) < 0.01 && match.captured(1).toDouble() < 20)
                marks.push_back(!match.captured(3).isEmpty());
        }
    }
    return marks;
}

// The form check boxes as the rendered page shows them (page 1 at 150 dpi):
// for each word of `labels` on the page, the square drawn right behind it,
// ticked when lines cross its inside. A label with no box behind it has none.
std::map<std::string, std::vector<bool>> RenderedBoxes(const QString &pdf, const QStringList &labels, const QString &folder)
{
    constexpr int kDpi = 150;
    const QString page = QDir(folder).filePath("rendered");
    QProcess render;
    render.start("pdftoppm", {"-r", QString::number(kDpi), "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, page});
    render.waitForFinished(120000);
    const QImage image = QImage(page + ".pgm").convertToFormat(QImage::Format_Grayscale8);
    QFile::remove(page + ".pgm");
    struct Square {
        int x, y, size;
        bool ticked;
    };
    std::vector<Square> squares;
    auto dark = [&image](int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && image.constScanLine(y)[x] < 160;
    };
    // A line of `length` dark pixels, allowing a pixel aside for smoothing.
    auto line = [&dark](int x, int y, int dx, int dy, int length) {
        for (int k = 0; k < length; ++k)
            if (!dark(x + k * dx, y + k * dy) && !dark(x + k * dx + dy, y + k * dy + dx)
                && !dark(x + k * dx - dy, y + k * dy - dx))
                return false;
        return true;
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!dark(x, y) || dark(x - 1, y) || dark(x, y - 1))
                continue;  // only a top left corner
            int width = 0, height = 0;
            while (width <= 40 && dark(x + width, y))
                ++width;
            while (height <= 40 && dark(x, y + height))
                ++height;
            if (width < 8 || width > 40 || std::abs(height - width) > 1)
                continue;
            const int n = width;
            if (!line(x + n - 1, y, 0, 1, n) || !line(x, y + n - 1, 1, 0, n))
                continue;
            int inside = 0, marked = 0;
            for (int iy = y + 2; iy < y + n - 2; ++iy)
                for (int ix = x + 2; ix < x + n - 2; ++ix, ++inside)
                    marked += dark(ix, iy);
            if (marked * 2 > inside)
                continue;  // a filled area (a picture), no box
            squares.push_back({x, y, n, marked * 10 > inside});
        }
    }
    std::map<std::string, std::vector<bool>> boxes;
    const QString words = Run("pdftotext", {"-f", "1", "-l", "1", "-bbox", pdf, "-"});
    static const QRegularExpression word("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto m = word.globalMatch(words); m.hasNext();) {
        const auto w = m.next();
        if (!labels.contains(w.captured(4)))
            continue;
        const double scale = kDpi / 72.0;
        const double top = w.captured(1).toDouble() * scale, right = w.captured(2).toDouble() * scale,
                     bottom = w.captured(3).toDouble() * scale;
        const Square *beside = nullptr;
        for (const Square &s : squares)
            if (s.x >= right - 1 && s.x <= right + 3 * s.size && s.y < bottom && s.y + s.size > top
                && (!beside || s.x < beside->x))
                beside = &s;
        if (beside)
            boxes[w.captured(4).toStdString()].push_back(beside->ticked);
    }
    return boxes;
}

// The office started for each document while it lives, the warm converter
// again after.
struct ColdConverter {
    const PdfConverterSettings warm = CurrentPdfConverter();
    explicit ColdConverter(const QString &profile)
    {
        PdfConverterSettings cold = warm;
        cold.warm = false;
        cold.profileFolder = profile;
        SetPdfConverter(cold);
    }
    ~ColdConverter() { SetPdfConverter(warm); }
    ColdConverter(const ColdConverter &) = delete;
    ColdConverter &operator=(const ColdConverter &) = delete;
};

// The serial number, then "Kontrollkästchen1" onwards in the states given.
std::vector<DocumentStep> SerialAndBoxes(int serial, const std::vector<bool> &states)
{
    std::vector<DocumentStep> steps = {DocumentStep::Text("SerienNr", QString::number(serial))};
    for (size_t box = 0; box < states.size(); ++box)
        steps.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen%1").arg(box + 1), states[box]));
    return steps;
}

// The error of ticking a check box of the template, found in a child process
// that may take 64 MB more than the test process has: a reader that believes
// a damaged file's counts ends there, not in the machine's memory. The text
// starts with "died" when the child did not finish.
QString CheckBoxErrorInLittleMemory(const QString &templatePath, const QString &box)
{
    int out[2];
    if (::pipe(out) != 0)
        return "died: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
        const rlimit little{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &little) != 0)
            ::_exit(2);
        // Nothing of the child may return into the test, an exception neither.
        try {
            DocxTemplate doc(templatePath);
            doc.setCheckBox(box, true);
            const QByteArray error = (doc.package().isEmpty() ? doc.error() : QString()).toUtf8();
            const bool written = ::write(out[1], error.constData(), size_t(error.size())) == error.size();
            ::_exit(written ? 0 : 3);
        } catch (...) {
            ::_exit(4);
        }
    }
    ::close(out[1]);
    QByteArray error;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            error.append(buffer, n);
        else if (errno != EINTR)
            break;
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QString("died (status %1)").arg(status);
    return QString::fromUtf8(error);
}

// Templates as LibreOffice makes them through its own API (see
// office_template.py), one per file name's extension; empty when made. An
// option among the files starts another template for the files behind it.
QString MakeOfficeTemplates(const QString &folder, const QStringList &files, const QStringList &options = {})
{
    const QString maker = qEnvironmentVariable("MT_SOURCE_DIR") + "/tests/docs/office_template.py";
    const QString helper = qEnvironmentVariable("MT_BINARY_DIR") + "/share/modbus-tool/office_converter.py";
    const QString placeholder = QDir(folder).filePath("platzhalter.png");
    if (!docx::Save(placeholder, docx::Image(10, 10, "PNG", Qt::blue)))
        return "placeholder not written";
    QStringList args = {maker, helper, "soffice", QDir(folder).filePath("maker-profile"), placeholder};
    args << options;
    for (const QString &file : files)
        args << (file.startsWith("--") ? file : QDir(folder).filePath(file));
    QProcess make;
    make.setChildProcessModifier([] { ::setsid(); });
    make.start("/usr/bin/python3", args);
    if (!make.waitForStarted())
        return "maker not started";
    const pid_t group = pid_t(make.processId());
    const bool made = make.waitForFinished(300000);
    if (group > 1)
        ::kill(-group, SIGKILL);  // its office, should it outlive it
    if (!made)
        return "maker did not finish";
    return make.exitCode() == 0 ? QString() : QString::fromUtf8(make.readAllStandardError());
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
    EXPECT_EQ(dialogs->asked.back().buttons, "Yes No");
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
    const QString deep = dir.filePath("Vorlage tief.docx");
    ASSERT_TRUE(docx::Save(deep, docx::DeepTemplate(120000)));
    const QString textTemplate = dir.filePath("Vorlage.txt");
    ASSERT_TRUE(docx::Save(textTemplate, "Seriennummer\r\n"));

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
        {"nested 120000 deep", deep, {}, dir.filePath("e"), "soffice", "tief verschachtelt"},
        {"no office format", textTemplate, {}, dir.filePath("f"), "soffice", "Vorlagenformat \u201E.txt\u201C"},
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

TEST_F(PdfDocuments, HungConversionTimesOutWithItsOfficeAndTheNextOneWorks)
{
    const QString target = dir.filePath("alt.pdf");
    dialogs->fileAnswers.push_back(target);
    ASSERT_EQ(MakePdfDocument(Request()), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
    ASSERT_TRUE(docx::Save(target, "old PDF"));

    // The warm office stops answering.
    PdfConverterSettings converter = CurrentPdfConverter();
    const qint64 helper = OfficeConverter::shared().processGroup();
    const qint64 office = OfficeProcess(converter.profileFolder);
    ASSERT_TRUE(Alive(helper));
    ASSERT_TRUE(Alive(office));
    ::kill(pid_t(office), SIGSTOP);
    converter.timeoutMs = 1500;
    SetPdfConverter(converter);
    dialogs->asked.clear();
    dialogs->fileAnswers.push_back(target);
    dialogs->questionAnswers.push_back(true);

    EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Failed);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains("nach 1,5 s nicht beendet") || dialogs->messages()[0].contains("nach 1.5 s nicht beendet"))
        << dialogs->messages()[0].toStdString();
    EXPECT_EQ(ReadAll(target), "old PDF");
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"Vorlage Zertifikat.docx", "alt.pdf", "lf_0.bmp"}));
    EXPECT_TRUE(viewed.size() == 1) << "only the first document was shown";
    EXPECT_FALSE(Alive(helper)) << "the helper went";
    EXPECT_FALSE(Alive(office)) << "the office went with it";

    // A new converter with the same profile makes the next document.
    converter.timeoutMs = 120000;
    SetPdfConverter(converter);
    dialogs->asked.clear();
    dialogs->fileAnswers.push_back(target);
    dialogs->questionAnswers.push_back(true);
    EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
    EXPECT_TRUE(ReadAll(target).startsWith("%PDF-"));
    EXPECT_TRUE(PdfText(target).contains("Seriennummer: 40123"));
}

TEST_F(PdfDocuments, KilledConverterIsStartedAgainForTheNextDocument)
{
    const char *victims[] = {"office", "helper"};
    for (const char *victim : victims) {
        SCOPED_TRACE(victim);
        const QString first = dir.filePath(QString("erstes %1").arg(victim));
        const QString second = dir.filePath(QString("zweites %1").arg(victim));
        dialogs->fileAnswers.push_back(first);
        ASSERT_EQ(MakePdfDocument(Request()), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        const int starts = OfficeConverter::shared().starts();
        const qint64 helper = OfficeConverter::shared().processGroup();
        const qint64 office = OfficeProcess(CurrentPdfConverter().profileFolder);
        ASSERT_TRUE(Alive(helper));
        ASSERT_TRUE(Alive(office));

        ::kill(pid_t(std::string(victim) == "office" ? office : helper), SIGKILL);
        dialogs->fileAnswers.push_back(second);
        EXPECT_EQ(MakePdfDocument(Request()), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        EXPECT_TRUE(PdfText(second + ".pdf").contains("Seriennummer: 40123"));
        EXPECT_EQ(OfficeConverter::shared().starts(), starts + 1);
        EXPECT_FALSE(Alive(helper));
        EXPECT_FALSE(Alive(office)) << "nothing of the old converter is left";
        EXPECT_TRUE(Alive(OfficeProcess(CurrentPdfConverter().profileFolder)));
        EXPECT_TRUE(dialogs->messages().isEmpty());
    }
}

TEST_F(PdfDocuments, WindowStaysPaintedAndShowsItIsBusy)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    int ticks = 0, busyTicks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++busyTicks;
    });
    clock.start(5);
    dialogs->fileAnswers.push_back(dir.filePath("Zertifikat"));
    // A conversion takes tens of milliseconds at the least: time for ticks.
    EXPECT_EQ(MakePdfDocument(Request(), &window), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
    clock.stop();
    EXPECT_GT(busyTicks, 0) << "timers run during the conversion, with the busy cursor up";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is back";
}

// Templates as LibreOffice itself makes them, through its own API: text
// form fields, check boxes named by the bookmark around them, an inline
// picture; saved as Word 97 template and document, ODF text and template,
// and Word template.
TEST_F(PdfDocuments, TemplatesMadeByLibreOfficeInEveryFormat)
{
    const QString maker = qEnvironmentVariable("MT_SOURCE_DIR") + "/tests/docs/office_template.py";
    const QString helper = qEnvironmentVariable("MT_BINARY_DIR") + "/share/modbus-tool/office_converter.py";
    const QString placeholder = dir.filePath("platzhalter.png");
    ASSERT_TRUE(docx::Save(placeholder, docx::Image(10, 10, "PNG", Qt::blue)));
    const QStringList formats = {"dot", "doc", "odt", "ott", "dotx"};
    QStringList args = {maker, helper, "soffice", dir.filePath("maker-profile"), placeholder};
    for (const QString &ext : formats)
        args << dir.filePath("protocol." + ext);
    QProcess make;
    make.setChildProcessModifier([] { ::setsid(); });
    make.start("/usr/bin/python3", args);
    ASSERT_TRUE(make.waitForStarted());
    const pid_t group = pid_t(make.processId());
    const bool made = make.waitForFinished(300000);
    if (group > 1)
        ::kill(-group, SIGKILL);  // its office, should it outlive it
    ASSERT_TRUE(made);
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    const QString box = QString::fromUtf8("Kontrollkästchen3");
    for (const QString &ext : formats) {
        SCOPED_TRACE(ext.toStdString());
        const QString path = dir.filePath("protocol." + ext);
        const QByteArray before = ReadAll(path);
        ASSERT_FALSE(before.isEmpty());

        // The ODF and Word 2007 formats carry the box's name only in its bookmark.
        if (ext == "odt" || ext == "ott" || ext == "dotx") {
            QTemporaryDir work;
            ASSERT_EQ(ConvertTemplateToDocx(path, work.filePath("t.docx"), CurrentPdfConverter()), QString());
            const QString xml = QString::fromUtf8(docx::Part(ReadAll(work.filePath("t.docx")), "word/document.xml"));
            EXPECT_FALSE(xml.contains("w:val=\"" + box + "\"")) << "no field data names the box";
            EXPECT_TRUE(xml.contains("w:name=\"" + box + "\"")) << xml.toStdString();
        }

        DocumentRequest request{path,
                                {DocumentStep::Text("SerienNr", "40123"),
                                 DocumentStep::Text("Kunde", QString::fromUtf8("Müller & Söhne")),
                                 DocumentStep::CheckBox(box, true), DocumentStep::CheckBox("Rohr", false),
                                 DocumentStep::Picture(1, picturePath, 50)},
                                "Protokoll"};
        const QString pdf = dir.filePath("Protokoll " + ext);
        dialogs->fileAnswers.push_back(pdf);
        ASSERT_EQ(MakePdfDocument(request), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        const QString text = PdfText(pdf + ".pdf");
        EXPECT_TRUE(text.contains("Seriennummer: 40123")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("Kunde: Müller & Söhne"))) << text.toStdString();
        EXPECT_EQ(CheckMarks(pdf + ".pdf"), (std::vector<bool>{true, false}));
        EXPECT_TRUE(HasImage(PdfImages(pdf + ".pdf"), 64, 32, 508)) << "the chart replaced the placeholder";
        EXPECT_EQ(ReadAll(path), before) << "the template is only read";
    }
    EXPECT_TRUE(FilesIn(dir.path()).filter(".~lock").isEmpty()) << FilesIn(dir.path()).join(' ').toStdString();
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

// A Word 97 template that LibreOffice saved with a check box named only by
// its bookmark: the office loses the name when it reads the file, also in
// the .odt a user saves from it, so the operator learns which field and
// what to do in LibreOffice, and no PDF is made. Done so, the box is ticked.
TEST_F(PdfDocuments, LibreOfficeWord97TemplateWithABookmarkNamedCheckBoxNamesTheRemedy)
{
    const QString made = MakeOfficeTemplates(dir.path(), {"bookmark.dot", "bookmark.doc"}, {"--bookmark-only"});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const QString box = QString::fromUtf8("Kontrollkästchen3");
    const QString remedy = CheckBoxRemedy(box);
    auto refusal = [&](const QString &path) {
        dialogs->asked.clear();
        const QString pdf = dir.filePath("Protokoll " + QFileInfo(path).fileName());
        dialogs->fileAnswers.push_back(pdf);
        DocumentRequest request{path, {DocumentStep::Text("SerienNr", "40123"), DocumentStep::CheckBox(box, true)},
                                "Protokoll"};
        EXPECT_EQ(MakePdfDocument(request), DocumentResult::Failed);
        EXPECT_FALSE(QFile::exists(pdf + ".pdf"));
        EXPECT_EQ(dialogs->count("error"), 1) << "a refused PDF is an error";
        return dialogs->messages().value(0);
    };
    for (const QString ext : {"dot", "doc"}) {
        SCOPED_TRACE(ext.toStdString());
        const QString message = refusal(dir.filePath("bookmark." + ext));
        EXPECT_TRUE(message.contains(QString::fromUtf8("Feld „Kontrollkästchen3“ fehlt in der Vorlage. Ist das "
                                                       "Kontrollkästchen in der .%1-Vorlage nur über seine "
                                                       "Textmarke (Lesezeichen) benannt, geht der Name beim Einlesen verloren")
                                         .arg(ext)))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(remedy)) << message.toStdString();
    }
    // The user saves it as .odt in LibreOffice: its box is LibreOffice's
    // field-type check box now, with no name, and is refused the same way.
    ASSERT_EQ(MakeOfficeTemplates(dir.path(), {"bookmark.odt"}, {"--resave=" + dir.filePath("bookmark.dot")}), QString());
    const QString message = refusal(dir.filePath("bookmark.odt"));
    EXPECT_TRUE(message.contains(QString::fromUtf8("Feld „Kontrollkästchen3“ fehlt in der Vorlage. ") + remedy))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("„Formular“ > „Markierfeld“")) && message.contains(".odt"));

    // As the message says: the box replaced by a form check box of that
    // name, saved as .odt and .ott.
    ASSERT_EQ(MakeOfficeTemplates(dir.path(), {"ersetzt.odt", "ersetzt.ott"},
                                  {"--resave=" + dir.filePath("bookmark.odt"), "--replace-box=" + box}),
              QString());
    for (const QString ext : {"odt", "ott"}) {
        SCOPED_TRACE(ext.toStdString());
        for (const bool ticked : {true, false}) {
            dialogs->asked.clear();
            const QString pdf = dir.filePath(QString("Ersetzt %1 %2").arg(ext).arg(ticked));
            dialogs->fileAnswers.push_back(pdf);
            const DocumentRequest request{dir.filePath("ersetzt." + ext),
                                          {DocumentStep::Text("SerienNr", "40123"), DocumentStep::CheckBox(box, ticked)},
                                          "Protokoll"};
            ASSERT_EQ(MakePdfDocument(request), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
            EXPECT_TRUE(PdfText(pdf + ".pdf").contains("Seriennummer: 40123"));
            EXPECT_EQ(ControlMarks(pdf + ".pdf"), std::vector<bool>{ticked});
        }
    }

    // A text field missing from such a template is told as ever, without the remedy.
    dialogs->asked.clear();
    dialogs->fileAnswers.push_back(dir.filePath("ohne"));
    EXPECT_EQ(MakePdfDocument({dir.filePath("bookmark.dot"), {DocumentStep::Text("Fehlt", "x")}, "ohne"}),
              DocumentResult::Failed);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].endsWith(QString::fromUtf8("Feld „Fehlt“ fehlt in der Vorlage")))
        << dialogs->messages()[0].toStdString();
}

// The operator learns of a refused PDF in a box of the error kind.
TEST_F(PdfDocuments, ARefusedPdfIsShownAsAnError)
{
    dialogs->fileAnswers.push_back(dir.filePath("ohne"));
    EXPECT_EQ(MakePdfDocument({templatePath, {DocumentStep::Text("Fehlt", "x")}, "ohne"}), DocumentResult::Failed);
    EXPECT_EQ(dialogs->count("error"), 1);
    EXPECT_EQ(dialogs->count("message"), 0);

    // The program's own boxes: the error one shows the critical icon.
    Dialogs::setProvider(nullptr);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QTimer operatorAtTheBox;
    QObject::connect(&operatorAtTheBox, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        icon = box->icon();
        text = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    operatorAtTheBox.start(20);
    Dialogs::error("Das PDF wurde nicht erstellt.");
    operatorAtTheBox.stop();
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, "Das PDF wurde nicht erstellt.");
}

// A template in another format is converted once for the run for what it
// holds: touched or copied it is not converted again.
TEST_F(PdfDocuments, ConvertedTemplateIsKeptWhileItStaysTheSame)
{
    const QString made = MakeOfficeTemplates(dir.path(), {"kept.odt"});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const QString odt = dir.filePath("kept.odt");
    auto make = [&](const QString &path, const QString &serial) {
        const QString pdf = dir.filePath("Kept " + serial);
        dialogs->fileAnswers.push_back(pdf);
        const DocumentRequest request{path,
                                      {DocumentStep::Text("SerienNr", serial),
                                       DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen3"), true)},
                                      "Kept"};
        EXPECT_EQ(MakePdfDocument(request), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        return PdfText(pdf + ".pdf");
    };
    const int before = TemplateConversions();
    EXPECT_TRUE(make(odt, "40001").contains("Seriennummer: 40001"));
    EXPECT_EQ(TemplateConversions(), before + 1);
    EXPECT_TRUE(make(odt, "40002").contains("Seriennummer: 40002")) << "the kept conversion fills again";
    EXPECT_EQ(TemplateConversions(), before + 1);

    QFile file(odt);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(60),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(make(odt, "40003").contains("Seriennummer: 40003"));
    EXPECT_EQ(TemplateConversions(), before + 1) << "a changed time alone is the same template";

    const QString copy = dir.filePath("kopie.odt");
    ASSERT_TRUE(QFile::copy(odt, copy));
    EXPECT_TRUE(make(copy, "40004").contains("Seriennummer: 40004"));
    EXPECT_EQ(TemplateConversions(), before + 1) << "a copy holds the same";
    const QString ott = dir.filePath("kopie.ott");
    ASSERT_TRUE(QFile::copy(odt, ott));
    EXPECT_TRUE(make(ott, "40005").contains("Seriennummer: 40005"));
    EXPECT_EQ(TemplateConversions(), before + 2) << "the same bytes read as another format convert again";
}

// A template replaced by another of the same size with its modification
// time kept (cp -p, rsync -t, a restore): the new one is converted and its
// text reaches the PDF.
TEST_F(PdfDocuments, TemplateReplacedWithSameSizeAndTimeIsConvertedAgain)
{
    const QString made = MakeOfficeTemplates(dir.path(), {"ersetzt.dot"});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const QString path = dir.filePath("ersetzt.dot");
    const QByteArray old = ReadAll(path);
    // The other template: one label changed, letter for letter.
    QByteArray replaced = old;
    replaced.replace("Seriennummer", "Geraetnummer");
    replaced.replace(QByteArray::fromRawData(reinterpret_cast<const char *>(u"Seriennummer"), 24),
                     QByteArray::fromRawData(reinterpret_cast<const char *>(u"Geraetnummer"), 24));
    ASSERT_NE(replaced, old);
    ASSERT_EQ(replaced.size(), old.size());

    auto make = [&](const QString &serial) {
        const QString pdf = dir.filePath("Ersetzt " + serial);
        dialogs->fileAnswers.push_back(pdf);
        const DocumentRequest request{path, {DocumentStep::Text("SerienNr", serial)}, "Ersetzt"};
        EXPECT_EQ(MakePdfDocument(request), DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        return PdfText(pdf + ".pdf");
    };
    EXPECT_TRUE(make("40001").contains("Seriennummer: 40001"));

    QFile file(path);
    const QDateTime time = QFileInfo(path).lastModified();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(replaced), replaced.size());
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    file.close();
    ASSERT_EQ(QFileInfo(path).lastModified(), time);
    ASSERT_EQ(QFileInfo(path).size(), old.size());

    const QString text = make("40002");
    EXPECT_TRUE(text.contains("Geraetnummer: 40002")) << text.toStdString();
    EXPECT_FALSE(text.contains("Seriennummer")) << "nothing of the old template";
}

// Templates whose check boxes are LibreOffice's own form check boxes (form
// controls, one kept in the text and two anchored beside it), saved as ODF
// text and template: the boxes are ticked as the steps say, printed into
// the page rather than left as fields a reader could change.
TEST_F(PdfDocuments, LibreOfficeFormCheckBoxesInOdfTemplatesAreTicked)
{
    const QString made = MakeOfficeTemplates(dir.path(), {"formular.odt", "formular.ott"}, {"--form-controls"});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const std::vector<std::vector<bool>> cases = {{true, false, true}, {false, true, false}, {false, false, false}};
    int n = 0;
    for (const QString ext : {"odt", "ott"}) {
        const QString path = dir.filePath("formular." + ext);
        const QByteArray before = ReadAll(path);
        for (const std::vector<bool> &states : cases) {
            SCOPED_TRACE(ext.toStdString() + " case " + std::to_string(n));
            const QString pdf = dir.filePath(QString("Formular %1").arg(n + 1));
            dialogs->fileAnswers.push_back(pdf);
            ASSERT_EQ(MakePdfDocument({path, SerialAndBoxes(40100 + n++, states), "Formular"}), DocumentResult::Made)
                << dialogs->messages().join('\n').toStdString();
            EXPECT_TRUE(PdfText(pdf + ".pdf").contains(QString("Seriennummer: %1").arg(40100 + n - 1)));
            EXPECT_EQ(ControlMarks(pdf + ".pdf"), states);
            EXPECT_FALSE(ReadAll(pdf + ".pdf").contains("/Widget")) << "no box a reader of the PDF could change";
        }
        EXPECT_EQ(ReadAll(path), before) << "the template is only read";
    }

    // The same where the office is started for each document.
    {
        std::optional<ColdConverter> cold(std::in_place, dir.filePath("cold-profile"));
        std::vector<DocumentStep> steps;
        for (int box = 0; box < 3; ++box)
            steps.push_back(DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen%1").arg(box + 1), box == 1));
        const QString pdf = dir.filePath("Formular kalt");
        dialogs->fileAnswers.push_back(pdf);
        const DocumentResult result = MakePdfDocument({dir.filePath("formular.ott"), steps, "Formular"});
        cold.reset();
        ASSERT_EQ(result, DocumentResult::Made) << dialogs->messages().join('\n').toStdString();
        EXPECT_EQ(ControlMarks(pdf + ".pdf"), (std::vector<bool>{false, true, false}));
        EXPECT_FALSE(ReadAll(pdf + ".pdf").contains("/Widget"));
    }

    // A box the template lacks is named, and no PDF is made.
    dialogs->asked.clear();
    const QString pdf = dir.filePath("Formular ohne");
    dialogs->fileAnswers.push_back(pdf);
    EXPECT_EQ(MakePdfDocument({dir.filePath("formular.odt"),
                               {DocumentStep::CheckBox(QString::fromUtf8("Kontrollkästchen4"), true)},
                               "Formular"}),
              DocumentResult::Failed);
    EXPECT_FALSE(QFile::exists(pdf + ".pdf"));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages()[0].contains(QString::fromUtf8("Feld „Kontrollkästchen4“ fehlt in der Vorlage")))
        << dialogs->messages()[0].toStdString();

    // The converted template with its first box's control damaged: the box is
    // named with the reason and nothing is filled, never a box in a wrong state.
    const QString converted = dir.filePath("formular.docx");
    ASSERT_EQ(ConvertTemplateToDocx(dir.filePath("formular.odt"), converted, CurrentPdfConverter()), QString());
    QString why;
    const auto entries = ReadZip(ReadAll(converted), &why);
    ASSERT_TRUE(entries) << why.toStdString();
    const QString rels = QString::fromUtf8(docx::Part(ReadAll(converted), "word/_rels/document.xml.rels"));
    const QString xml = QString::fromUtf8(docx::Part(ReadAll(converted), "word/document.xml"));
    static const QRegularExpression control(QString::fromUtf8("<w:control r:id=\"(\\w+)\" w:name=\"Kontrollkästchen1\""));
    const QString rid = control.match(xml).captured(1);
    ASSERT_FALSE(rid.isEmpty()) << xml.toStdString();
    const QString ocx = "word/" + QRegularExpression("Id=\"" + rid + "\"[^>]*Target=\"([^\"]+)\"").match(rels).captured(1);
    const QString bin = ocx.left(ocx.size() - 4) + ".bin";
    // Ticking changes one byte of the control's data, its value.
    const QByteArray plainBin = docx::Part(ReadAll(converted), bin);
    qsizetype valueAt = -1;
    {
        DocxTemplate doc(converted);
        doc.setCheckBox(QString::fromUtf8("Kontrollkästchen1"), true);
        const QByteArray ticked = docx::Part(doc.package(), bin);
        ASSERT_EQ(ticked.size(), plainBin.size());
        for (qsizetype i = 0; i < ticked.size(); ++i)
            if (ticked[i] != plainBin[i]) {
                EXPECT_EQ(valueAt, -1) << "a second byte changed at " << i;
                valueAt = i;
            }
        ASSERT_GE(valueAt, 0);
        EXPECT_EQ(plainBin[valueAt], '0');
        EXPECT_EQ(ticked[valueAt], '1');
    }
    struct Damage {
        const char *name;
        std::function<void(QByteArray &ocx, QByteArray &bin)> apply;
        const char *says;
    };
    auto put32 = [](QByteArray &b, qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(value >> (8 * i));
    };
    // The header claims `fat` FAT sectors, all of them the file's one, and
    // `difat` DIFAT sectors, the first of them sector `first` (zeros, so it
    // lists the FAT sector too), which names itself as the next one.
    auto selfNamingDifat = [put32](quint32 fat, quint32 difat, quint32 first) {
        return [=](QByteArray &, QByteArray &b) {
            const qsizetype sectorAt = (qsizetype(first) + 1) * 512;
            if (b.size() < sectorAt + 512)
                b.resize(sectorAt + 512, '\0');
            b.replace(sectorAt, 512, QByteArray(512, '\0'));
            for (int i = 1; i < 109; ++i)
                b.replace(0x4C + 4 * i, 4, b.mid(0x4C, 4));
            put32(b, 0x2C, fat);
            put32(b, 0x44, first);
            put32(b, 0x48, difat);
            put32(b, sectorAt + 508, first);
        };
    };
    const std::vector<Damage> damages = {
        {"value neither 0 nor 1", [valueAt](QByteArray &, QByteArray &b) { b[valueAt] = 'x'; },
         "Wert au\u00DFer 0 und 1"},
        {"storage cut short", [](QByteArray &, QByteArray &b) { b.truncate(1100); }, "nicht lesbar"},
        {"another control",
         [](QByteArray &o, QByteArray &) { o.replace("8BD21D40", "8BD21D50"); },
         "ist kein Kontrollk\u00E4stchen"},
        // Counts beyond the file's sectors, which a reader that believes them
        // follows around the looping DIFAT sector for gigabytes.
        {"200000 FAT sectors claimed", selfNamingDifat(200000, 200000, 1), "Steuerelement-Daten nicht lesbar"},
        {"0xFFFFFFFF FAT sectors claimed", selfNamingDifat(0xFFFFFFFFu, 0xFFFFFFFFu, 1),
         "Steuerelement-Daten nicht lesbar"},
        // Counts the file (150 KB) has sectors for: only the loop tells.
        {"DIFAT sector names itself", selfNamingDifat(300, 5, 299), "Steuerelement-Daten nicht lesbar"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<ZipEntry> changed = *entries;
        auto entry = [&changed](const QString &name) {
            return std::find_if(changed.begin(), changed.end(), [&name](const ZipEntry &e) { return e.name == name; });
        };
        ASSERT_NE(entry(ocx), changed.end());
        ASSERT_NE(entry(bin), changed.end());
        damage.apply(entry(ocx)->data, entry(bin)->data);
        const QString file = dir.filePath(QString("damaged %1.docx").arg(damage.name));
        ASSERT_TRUE(docx::Save(file, WriteZip(changed, &why)));
        const QString error = CheckBoxErrorInLittleMemory(file, QString::fromUtf8("Kontrollkästchen1"));
        EXPECT_TRUE(error.contains(QString::fromUtf8("„Kontrollkästchen1“")) && error.contains(damage.says))
            << error.toStdString();
    }
}

// A form check box copied in the template keeps its name, and both are set;
// three-state boxes left at "don't know" (one whose control data has the
// room for a value, one that needs more) are ticked or cleared as asked.
TEST_F(PdfDocuments, EveryFormCheckBoxOfANameAndThreeStateBoxesGetTheState)
{
    const QString made = MakeOfficeTemplates(dir.path(), {"kopie.odt", "kopie.ott"},
                                             {"--form-controls", "--copied-box", "--unknown-box"});
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const std::vector<std::vector<bool>> cases = {{true, false, true}, {false, true, false}};
    int n = 0;
    for (const QString ext : {"odt", "ott"}) {
        for (const std::vector<bool> &states : cases) {
            SCOPED_TRACE(ext.toStdString() + " case " + std::to_string(n));
            const QString pdf = dir.filePath(QString("Kopie %1").arg(n + 1));
            dialogs->fileAnswers.push_back(pdf);
            ASSERT_EQ(MakePdfDocument({dir.filePath("kopie." + ext), SerialAndBoxes(40200 + n++, states), "Kopie"}),
                      DocumentResult::Made)
                << dialogs->messages().join('\n').toStdString();
            EXPECT_TRUE(PdfText(pdf + ".pdf").contains(QString("Seriennummer: %1").arg(40200 + n - 1)));
            // The three boxes, then the copy of the first.
            EXPECT_EQ(ControlMarks(pdf + ".pdf"), (std::vector<bool>{states[0], states[1], states[2], states[0]}));
        }
    }

    // The second box's control data with no spare room: refused, naming
    // what to change in LibreOffice, never a box in the wrong state.
    const QString converted = dir.filePath("kopie.docx");
    ASSERT_EQ(ConvertTemplateToDocx(dir.filePath("kopie.odt"), converted, CurrentPdfConverter()), QString());
    QString why;
    std::vector<ZipEntry> entries = *ReadZip(ReadAll(converted), &why);
    const QString xml = QString::fromUtf8(docx::Part(ReadAll(converted), "word/document.xml"));
    const QString rels = QString::fromUtf8(docx::Part(ReadAll(converted), "word/_rels/document.xml.rels"));
    const QString rid = QRegularExpression(QString::fromUtf8("<w:control r:id=\"(\\w+)\" w:name=\"Kontrollkästchen2\""))
                            .match(xml).captured(1);
    const QString ocx = "word/" + QRegularExpression("Id=\"" + rid + "\"[^>]*Target=\"([^\"]+)\"").match(rels).captured(1);
    const auto bin = std::find_if(entries.begin(), entries.end(),
                                  [&](const ZipEntry &e) { return e.name == ocx.left(ocx.size() - 4) + ".bin"; });
    ASSERT_NE(bin, entries.end()) << ocx.toStdString();
    QByteArray &storage = bin->data;
    const qsizetype miniFat = (qsizetype(quint8(storage[0x3C])) + 1) * 512;
    ASSERT_LE(miniFat + 512, storage.size());
    for (qsizetype at = miniFat; at < miniFat + 512; at += 4)
        if (storage.mid(at, 4) == QByteArray(4, '\xFF'))
            storage[at] = '\xFE';  // free becomes the end of a chain
    const QString full = dir.filePath("kopie voll.docx");
    ASSERT_TRUE(docx::Save(full, WriteZip(entries, &why)));
    const QString error = CheckBoxErrorInLittleMemory(full, QString::fromUtf8("Kontrollkästchen2"));
    EXPECT_TRUE(error.contains(QString::fromUtf8("Kontrollkästchen „Kontrollkästchen2“: Kontrollkästchen ohne Wert")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8("„Dreifacher Status“ auf „Nein“"))) << error.toStdString();
    EXPECT_TRUE(CheckBoxErrorInLittleMemory(full, QString::fromUtf8("Kontrollkästchen3")).isEmpty())
        << "the third box's value fits where it stands";
}

// Form check boxes where a user may put them in LibreOffice: each in a text
// frame of its own, one in a table cell and the other in a frame (either
// way round), one in a frame beside one in the text, frames and boxes
// anchored otherwise; as .odt, .ott and .docx. The rendered page shows
// every box as asked, for either mounting; also where the second frame's
// box comes with the control data of the first, as the office may read a
// box in a text frame.
TEST_F(PdfDocuments, FormCheckBoxesInFramesAndCellsPrintTheStateAsked)
{
    const QStringList layouts = {"frame,frame", "cell,frame", "frame,cell", "frame,text"};
    const QStringList formats = {"odt", "ott", "docx"};
    QStringList files;
    for (int l = 0; l < layouts.size(); ++l) {
        files << "--places=" + layouts[l];
        for (const QString &ext : formats)
            files << QString("lage%1.%2").arg(l).arg(ext);
    }
    const QString made = MakeOfficeTemplates(dir.path(), files);
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    {
        QString why;
        const QByteArray docx = ReadAll(dir.filePath("lage0.docx"));
        std::vector<ZipEntry> entries = *ReadZip(docx, &why);
        QString xml = QString::fromUtf8(docx::Part(docx, "word/document.xml"));
        const QString first = QRegularExpression(QString::fromUtf8("<w:control r:id=\"(\\w+)\" w:name=\"Kontrollkästchen1\""))
                                  .match(xml).captured(1);
        const QRegularExpression second(QString::fromUtf8("<w:control r:id=\"\\w+\" w:name=\"Kontrollkästchen2\""));
        const auto found = second.match(xml);
        ASSERT_TRUE(!first.isEmpty() && found.hasMatch()) << xml.toStdString();
        xml.replace(found.capturedStart(), found.capturedLength(),
                    QString::fromUtf8("<w:control r:id=\"%1\" w:name=\"Kontrollkästchen2\"").arg(first));
        for (ZipEntry &e : entries)
            if (e.name == "word/document.xml")
                e.data = xml.toUtf8();
        ASSERT_TRUE(docx::Save(dir.filePath("geteilt.docx"), WriteZip(entries, &why))) << why.toStdString();
    }
    struct Mounting {
        const char *name;
        bool immersion, flowThrough;
    };
    const Mounting mountings[] = {{"Tauch", true, false}, {"Rohr", false, true}};
    int n = 0;
    auto printed = [&](const QString &path, const Mounting &m) {
        SCOPED_TRACE((QFileInfo(path).fileName() + " " + m.name).toStdString());
        const QString pdf = dir.filePath(QString("Lage %1").arg(++n));
        dialogs->asked.clear();
        dialogs->fileAnswers.push_back(pdf);
        ASSERT_EQ(MakePdfDocument({path, SerialAndBoxes(40300 + n, {m.immersion, m.flowThrough}), "Lage"}),
                  DocumentResult::Made)
            << dialogs->messages().join('\n').toStdString();
        EXPECT_TRUE(PdfText(pdf + ".pdf").contains(QString("Seriennummer: %1").arg(40300 + n)));
        const std::map<std::string, std::vector<bool>> expected = {{"Tauch:", {m.immersion}}, {"Rohr:", {m.flowThrough}}};
        EXPECT_EQ(RenderedBoxes(pdf + ".pdf", {"Tauch:", "Rohr:"}, dir.path()), expected);
        EXPECT_FALSE(ReadAll(pdf + ".pdf").contains("/Widget")) << "no box a reader of the PDF could change";
    };
    QStringList templates;
    for (int l = 0; l < layouts.size(); ++l)
        for (const QString &ext : formats)
            templates << QString("lage%1.%2").arg(l).arg(ext);
    templates << "geteilt.docx";
    for (const QString &name : templates) {
        const QString path = dir.filePath(name);
        const QByteArray before = ReadAll(path);
        for (const Mounting &m : mountings)
            printed(path, m);
        EXPECT_EQ(ReadAll(path), before) << "the template is only read";
    }

    // The office started for each document sets no box itself: the filled
    // document gives each box control data of its own.
    const ColdConverter cold(dir.filePath("cold-profile"));
    for (const Mounting &m : mountings)
        printed(dir.filePath("geteilt.docx"), m);
}
