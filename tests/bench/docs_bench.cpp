// Time to make a certificate-sized PDF: filling the template, the converter,
// and the whole way from template to saved PDF, with the office started for
// each document (cold) and with the program's warm office process. Then the
// protocol window's own way: its document button pressed on the shown window
// to the saved PDF, with the office running (warm) and not yet started
// (cold), beside the bare converter on the same filled document. Where the
// desktop has a PDF viewer, every PDF of the window's runs opens in it.
// Usage: docs_bench [runs]   (default 20)

#include "docs/document_templates.h"
#include "docs/docx_builder.h"
#include "support/bench_files.h"
#include "support/user_input.h"

#include "app/Application.h"
#include "app/Forms.h"
#include "platform/dialogs.h"
#include "protocols/DocumentOutput.h"
#include "protocols/SettingsValues.h"
#include "protocols/TestProtokoll.h"
#include "protocols/core/docx_template.h"
#include "protocols/core/pdf_converter.h"
#include "protocols/core/test_values.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

// Head fields, a table of eleven test points with three columns in each
// range, check boxes for the variants, and two chart pictures.
QByteArray CertificateTemplate(std::vector<DocumentStep> &steps, const QString &chart)
{
    using namespace docx;
    QString body;
    const char *head[] = {"Seriennummer", "Artikel", "Kabel", "Firmware", "Datum", "Pruefer", "Kunde", "Auftrag"};
    for (const char *name : head) {
        body += Para(Text(QString(name) + ": ") + TextField(name));
        steps.push_back(DocumentStep::Text(name, QString("%1 Wert").arg(name)));
    }
    for (const char *name : {"Tauch", "Rohr", "Modbus", "Analog", "Spule", "Oem"}) {
        body += Para(CheckBox(name, false) + Text(QString(" ") + name));
        steps.push_back(DocumentStep::CheckBox(name, true));
    }
    for (int range = 1; range <= 2; ++range) {
        for (int point = 0; point < 11; ++point) {
            QStringList cells;
            for (const char *column : {"Ref", "Mess", "Abw"}) {
                const QString name = QString("%1%2_%3").arg(column).arg(range).arg(point);
                cells << TextField(name);
                steps.push_back(DocumentStep::Text(name, QString::number(1000.5 + point, 'f', 2)));
            }
            body += Table(cells);
        }
    }
    body += Para(Picture(1, "rId10", 2743200, 1828800)) + Para(Picture(2, "rId11", 2743200, 1828800));
    steps.push_back(DocumentStep::Picture(1, chart, 40));
    steps.push_back(DocumentStep::Picture(2, chart, 40));
    return Package(body, {{"rId10", "media/image1.png", Image(300, 200, "PNG", Qt::blue)},
                          {"rId11", "media/image2.png", Image(300, 200, "PNG", Qt::green)}});
}

struct Stats {
    double mean, median, min, max;
};

Stats Summary(std::vector<double> ms)
{
    const double sum = std::accumulate(ms.begin(), ms.end(), 0.0);
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    return {sum / n, median, ms.front(), ms.back()};
}

void Print(const char *what, const std::vector<double> &ms)
{
    const Stats s = Summary(ms);
    std::printf("%-40s median %7.1f ms   mean %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", what, s.median,
                s.mean, s.min, s.max, ms.size());
}

// The converter's fixed cost: start, load and export of an empty document.
double EmptyConversion(const PdfConverterSettings &converter)
{
    static const QByteArray nothing = docx::Package(docx::Para({}));
    QElapsedTimer t;
    t.start();
    if (ConvertToPdfCold(nothing, converter).pdf.isEmpty())
        return -1;
    return t.nsecsElapsed() / 1e6;
}

struct Times {
    std::vector<double> fill, convert, save, total;
};

// Template to saved PDF, `runs` times; false on a failure (told on stderr).
bool Documents(const QString &templatePath, const std::vector<DocumentStep> &steps, const QString &folder,
               const PdfConverterSettings &converter, int runs, Times &times)
{
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QString error;
        const QByteArray docx = FilledDocument(templatePath, steps, converter, &error);  // as the program fills
        const double filled = t.nsecsElapsed() / 1e6;
        if (docx.isEmpty()) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(error));
            return false;
        }
        const PdfConversion pdf = converter.warm ? ConvertToPdf(docx, converter) : ConvertToPdfCold(docx, converter);
        const double converted = t.nsecsElapsed() / 1e6;
        if (pdf.pdf.isEmpty()) {
            std::fprintf(stderr, "convert: %s\n", qPrintable(pdf.error));
            return false;
        }
        QSaveFile out(QDir(folder).filePath(QString("Zertifikat %1 %2.pdf").arg(converter.warm).arg(i)));
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf.pdf) != pdf.pdf.size() || !out.commit()) {
            std::fprintf(stderr, "save failed\n");
            return false;
        }
        const double done = t.nsecsElapsed() / 1e6;
        times.fill.push_back(filled);
        times.convert.push_back(converted - filled);
        times.save.push_back(done - converted);
        times.total.push_back(done);
    }
    return true;
}

struct WindowTimes {
    std::vector<double> toFile, click;
};

// The own certificate's button on the shown protocol window, `runs` times;
// `cold` stops the office before each press, so the press starts it.
bool WindowDocuments(TTestProtokoll *w, ScriptedDialogs &dialogs, const QString &folder, bool cold, int runs,
                     WindowTimes &times)
{
    static int made = 0;
    for (int i = 0; i < runs; ++i) {
        if (cold)
            OfficeConverter::shared().stop();
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return false;
        const QString pdf = QDir(folder).filePath(QString("Fenster %1.pdf").arg(++made));
        dialogs.fileAnswers.push_back(pdf);
        dialogs.asked.clear();
        const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer t;
        t.start();
        ClickAsUser(w->Button5);
        const double click = t.nsecsElapsed() / 1e6;
        if (!QFileInfo::exists(pdf)) {
            std::fprintf(stderr, "window: no PDF (%s)\n", qPrintable(dialogs.messages().join(' ')));
            return false;
        }
        // The file's time is when it was written under its name.
        times.toFile.push_back(double(QFileInfo(pdf).lastModified().toMSecsSinceEpoch() - pressed));
        times.click.push_back(click);
    }
    return true;
}

// The protocol window as the conductivity production opens it, with both
// test-value files read; the certificate's template made from its fields.
TTestProtokoll *ShownWindow(ScriptedDialogs &dialogs, const QString &folder)
{
    TTestProtokoll *w = TestProtokoll;
    w->ShowTabs(true, true, true, true);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    w->PageControl1->setCurrentWidget(w->Kestrom);
    w->Edit22->setText("40123");
    w->Edit1->setText("40123");
    w->Edit23->setText("3.10");
    w->Edit25->setText("Meyer");
    w->ComboBox1->setCurrentIndex(2);
    const std::pair<QPushButton *, QList<QByteArray>> files[] = {{w->Button3, bench::Range1File()},
                                                                {w->Button9, bench::Range2File()}};
    for (const auto &[button, lines] : files) {
        const QString path = QDir(folder).filePath(button->objectName() + ".txt");
        docx::Save(path, bench::Crlf(lines));
        dialogs.fileAnswers.push_back(path);
        ClickAsUser(button);
    }
    if (!w->Button5->isEnabled())
        return nullptr;
    const DocumentRequest request = w->CertificateBothRangesRequest();
    docx::Save(request.templatePath, docx::TemplateFor(request.steps));
    return w;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ModbusToolApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    const QString chart = dir.filePath("lf_0.bmp");
    docx::Save(chart, docx::Image(640, 480, "BMP", Qt::red));
    std::vector<DocumentStep> steps;
    const QString templatePath = dir.filePath("Zertifikat.docx");
    docx::Save(templatePath, CertificateTemplate(steps, chart));

    PdfConverterSettings converter;
    converter.profileFolder = dir.filePath("profile");
    std::printf("template: %d fields and pictures, %lld bytes\n", int(steps.size()),
                static_cast<long long>(QFileInfo(templatePath).size()));

    const double firstStart = EmptyConversion(converter);
    std::vector<double> starts;
    for (int i = 0; i < 5; ++i)
        starts.push_back(EmptyConversion(converter));
    if (firstStart < 0 || *std::min_element(starts.begin(), starts.end()) < 0) {
        std::fprintf(stderr, "empty document not converted\n");
        return 1;
    }

    const int coldRuns = std::max(3, runs / 4);
    Times cold;
    converter.warm = false;
    if (!Documents(templatePath, steps, dir.path(), converter, coldRuns, cold))
        return 1;

    // The program's converter: started once (in the program at its start),
    // then every document goes to the running office.
    converter.warm = true;
    converter.profileFolder = dir.filePath("warm-profile");
    QElapsedTimer warmStart;
    warmStart.start();
    Times first;
    if (!Documents(templatePath, steps, dir.path(), converter, 1, first))
        return 1;
    const double firstWarm = warmStart.nsecsElapsed() / 1e6;
    Times warm;
    if (!Documents(templatePath, steps, dir.path(), converter, runs, warm))
        return 1;

    std::printf("%-40s        %7.1f ms\n", "converter start, new profile", firstStart);
    Print("converter start (empty document)", starts);
    std::printf("-- cold: the office started for each document\n");
    Print("filling (open, fill, package)", cold.fill);
    Print("conversion (start + convert)", cold.convert);
    Print("saving the PDF", cold.save);
    Print("per PDF, template to saved file", cold.total);
    std::printf("-- warm: one office process kept running\n");
    std::printf("%-40s        %7.1f ms\n", "first document (office start included)", firstWarm);
    Print("filling (open, fill, package)", warm.fill);
    Print("conversion", warm.convert);
    Print("saving the PDF", warm.save);
    Print("per PDF, template to saved file", warm.total);
    std::printf("per PDF, template to saved file: cold median %.1f ms, warm median %.1f ms\n",
                Summary(cold.total).median, Summary(warm.total).median);

    // The window's way, with the program's settings file, viewer and converter.
    QTemporaryDir windowDir;
    docx::Save(windowDir.filePath("vellix.ini"), "[VAR]\r\nVorlage Pfad=" + windowDir.path().toUtf8()
                                                     + "/\r\nVorlage Kestrom=Kestrom.docx\r\nFirmware=3.10\r\n");
    SettingsFilesFolder = windowDir.path();
    auto dialogs = std::make_shared<ScriptedDialogs>();
    Dialogs::setProvider(dialogs);
    PdfConverterSettings windowConverter;
    windowConverter.profileFolder = dir.filePath("window-profile");
    SetPdfConverter(windowConverter);
    // The program's own viewer choice: where no desktop viewer is set up (as
    // on a bench machine) the help window shows each PDF; with one, each opens.
    ClearTestValues();
    CreateApplicationForms();
    TTestProtokoll *w = ShownWindow(*dialogs, windowDir.path());
    if (!w) {
        std::fprintf(stderr, "protocol window not ready: %s\n", qPrintable(dialogs->messages().join(' ')));
        return 1;
    }
    StartPdfConverter();
    WindowTimes windowCold, windowWarm;
    if (!WindowDocuments(w, *dialogs, windowDir.path(), true, coldRuns, windowCold)
        || !WindowDocuments(w, *dialogs, windowDir.path(), false, 1, windowWarm))  // warms up
        return 1;
    windowWarm = {};
    if (!WindowDocuments(w, *dialogs, windowDir.path(), false, runs, windowWarm))
        return 1;
    // The bare converter on the document the window fills.
    w->show();
    const DocumentRequest request = w->CertificateBothRangesRequest();
    QString error;
    const QByteArray filled = FilledDocument(request.templatePath, request.steps, CurrentPdfConverter(), &error);
    std::vector<double> bare, fill;
    for (int i = 0; i < runs && !filled.isEmpty(); ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray again = FilledDocument(request.templatePath, request.steps, CurrentPdfConverter(), &error);
        fill.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        if (ConvertToPdf(filled, CurrentPdfConverter()).pdf.isEmpty() || again.isEmpty()) {
            std::fprintf(stderr, "bare converter failed\n");
            return 1;
        }
        bare.push_back(t.nsecsElapsed() / 1e6);
    }
    // What the viewer question cost each document before its answer was kept.
    std::vector<double> viewerQuery;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess query;
        query.start("xdg-mime", {"query", "default", "application/pdf"});
        query.waitForFinished(5000);
        viewerQuery.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("-- the protocol window: document button to saved PDF (help window shows it)\n");
    Print("window cold, press to file", windowCold.toFile);
    Print("window cold, press to handler's end", windowCold.click);
    Print("window warm, press to file", windowWarm.toFile);
    Print("window warm, press to handler's end", windowWarm.click);
    Print("filling the window's document", fill);
    Print("bare converter, same filled document", bare);
    Print("viewer question (xdg-mime), now asked once", viewerQuery);
    std::printf("window warm median %.1f ms (to file) / %.1f ms (handler), window cold median %.1f ms, "
                "bare converter median %.1f ms\n",
                Summary(windowWarm.toFile).median, Summary(windowWarm.click).median,
                Summary(windowCold.toFile).median, Summary(bare).median);
    DestroyApplicationForms();
    Dialogs::setProvider(nullptr);
    OfficeConverter::shared().stop();  // before its profile folder goes
    return 0;
}
