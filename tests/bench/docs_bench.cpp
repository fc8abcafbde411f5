// Time to make a certificate-sized PDF: filling the template, the converter,
// and the whole way from template to saved PDF, with the office started for
// each document (cold) and with the program's warm office process.
// Usage: docs_bench [runs]   (default 20)

#include "docs/docx_builder.h"
#include "protocols/core/docx_template.h"
#include "protocols/core/pdf_converter.h"

#include <QCoreApplication>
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

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    OfficeConverter::shared().stop();  // before its profile folder goes
    return 0;
}
