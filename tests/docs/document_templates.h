// Templates for the window's documents, made from the fields a document
// writes: each text field on a line of its own behind its name ("SerialNo: "),
// so that pdftotext shows name and value together; check boxes and the
// pictures in their order.
#pragma once

#include "docs/docx_builder.h"
#include "protocols/DocumentOutput.h"
#include "protocols/core/docx_template.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace docx {

// `leaveOut` names a field the template lacks.
inline QByteArray TemplateFor(const std::vector<DocumentStep> &steps, const QString &leaveOut = {})
{
    QString body;
    std::vector<Media> media;
    for (const DocumentStep &s : steps) {
        if (s.kind != DocumentStep::Kind::Picture && s.field == leaveOut)
            continue;
        switch (s.kind) {
        case DocumentStep::Kind::Text: body += Para(Text(s.field + ": ") + TextField(s.field)); break;
        case DocumentStep::Kind::CheckBox: body += Para(CheckBox(s.field, false) + Text(" " + s.field)); break;
        case DocumentStep::Kind::Picture: {
            const QString rid = QStringLiteral("rId%1").arg(100 + s.picture);
            body += Para(Picture(s.picture, rid, 914400, 914400));
            media.push_back({rid, QStringLiteral("media/image%1.png").arg(s.picture),
                             Image(10, 10, "PNG", Qt::blue)});
            break;
        }
        }
    }
    return Package(body, media);
}

inline QString PdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A LibreOffice profile of the test program's own, and the viewer replaced
// by a list of what it was asked to show. The profile outlives each test's
// folder: the warm office keeps running from one test to the next and ends
// with the application, before the profile goes.
inline void UseTestConverter(const QTemporaryDir &, QStringList *viewed)
{
    static QTemporaryDir profiles(QDir::tempPath() + "/modbus-tool-test-office-XXXXXX");
    PdfConverterSettings converter;
    converter.profileFolder = profiles.filePath("office-profile");
    SetPdfConverter(converter);
    PdfViewer::setDesktopOpener([viewed](const QString &path) {
        *viewed << path;
        return true;
    });
}

}  // namespace docx
