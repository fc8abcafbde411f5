// Time to make a certificate-sized PDF: filling the template, starting the
// converter, and the whole way from template to saved PDF.
// Usage: docs_bench [runs]   (default 20)

#include "docs/docx_builder.h"
#include "protocols/core/docx_template.h"
#include "protocols/core/pdf_converter.h"

#include <QCoreApplication>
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
    double mean, min, max;
};

Stats Summary(const std::vector<double> &ms)
{
    const double sum = std::accumulate(ms.begin(), ms.end(), 0.0);
    return {sum / ms.size(), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end())};
}

void Print(const char *what, const std::vector<double> &ms)
{
    const Stats s = Summary(ms);
    std::printf("%-34s mean %7.1f ms   min %7.1f ms   max %7.1f ms   (%zu runs)\n", what, s.mean, s.min, s.max, ms.size());
}

// The converter's fixed cost: start, load and export of an empty document.
double EmptyConversion(const PdfConverterSettings &converter)
{
    static const QByteArray nothing = docx::Package(docx::Para({}));
    QElapsedTimer t;
    t.start();
    if (ConvertToPdf(nothing, converter).pdf.isEmpty())
        return -1;
    return t.nsecsElapsed() / 1e6;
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

    std::vector<double> fill, convert, save, total;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        DocxTemplate doc(templatePath);
        for (const DocumentStep &s : steps)
            doc.apply(s);
        const QByteArray docx = doc.package();
        const double filled = t.nsecsElapsed() / 1e6;
        if (!doc.ok()) {
            std::fprintf(stderr, "fill: %s\n", qPrintable(doc.error()));
            return 1;
        }
        const PdfConversion pdf = ConvertToPdf(docx, converter);
        const double converted = t.nsecsElapsed() / 1e6;
        if (pdf.pdf.isEmpty()) {
            std::fprintf(stderr, "convert: %s\n", qPrintable(pdf.error));
            return 1;
        }
        QSaveFile out(dir.filePath(QString("Zertifikat %1.pdf").arg(i)));
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf.pdf) != pdf.pdf.size() || !out.commit()) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        const double done = t.nsecsElapsed() / 1e6;
        fill.push_back(filled);
        convert.push_back(converted - filled);
        save.push_back(done - converted);
        total.push_back(done);
    }

    std::printf("%-34s      %7.1f ms\n", "converter start, new profile", firstStart);
    Print("converter start (empty document)", starts);
    Print("filling (open, fill, package)", fill);
    Print("conversion (start + convert)", convert);
    Print("saving the PDF", save);
    Print("per PDF, template to saved file", total);
    return 0;
}
