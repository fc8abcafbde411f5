// Filled templates to PDF through LibreOffice headless, and the PDF's way to
// the name the operator chose.
#pragma once

#include "protocols/core/docx_template.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct PdfConverterSettings {
    QString program = QStringLiteral("soffice");
    // LibreOffice's user profile for our runs only; made on first use. Two
    // runs at the same time must not share one.
    QString profileFolder;
    int timeoutMs = 120000;
};

// The program's settings: soffice from PATH, a profile folder of this
// process that is removed when the program ends.
PdfConverterSettings DefaultPdfConverter();

struct PdfConversion {
    QByteArray pdf;  // empty on failure
    QString error;
};

// Converts a .docx package in a temporary folder of its own. The converter
// gets fixed file names and its arguments as a list, so nothing of the
// document's content or its template's name reaches its command line.
PdfConversion ConvertToPdf(const QByteArray &docx, const PdfConverterSettings &settings);

// The name the overwrite question, the saving and the opening all use:
// ".pdf" appended unless the chosen name ends so already, in any case.
QString PdfTargetName(const QString &chosen);

// Fills the template with the steps in order, converts it and puts the PDF
// at `target` (already normalised) only when complete: on any failure the
// target, and a PDF that was there before, stay untouched. Returns the
// reason of a failure, empty when the PDF was saved.
QString MakePdf(const QString &templatePath, const std::vector<DocumentStep> &steps, const QString &target,
                const PdfConverterSettings &settings);
