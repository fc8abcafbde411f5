// Making one document as a button of the test-protocol window does: the
// operator names the PDF, an existing file is asked about, the template is
// filled and converted, the PDF is saved and shown.
#pragma once

#include "protocols/core/docx_template.h"
#include "protocols/core/pdf_converter.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

enum class DocumentResult {
    Made,       // saved and handed to the viewer: the caller goes on
    Cancelled,  // no name chosen, or overwriting refused: nothing done
    Failed,     // the operator was told why; nothing saved
};

struct DocumentRequest {
    QString templatePath;
    std::vector<DocumentStep> steps;
    QString proposedName;  // without extension
};

// `savedAs` receives the PDF's name when it was made.
DocumentResult MakePdfDocument(const DocumentRequest &request, QWidget *parent = nullptr,
                               QString *savedAs = nullptr);

// The converter the documents use; tests give each run a profile of its own.
void SetPdfConverter(const PdfConverterSettings &settings);
PdfConverterSettings CurrentPdfConverter();
// Starts the converter the documents use in the background, so that the
// first document does not wait for the office to start.
void StartPdfConverter();

namespace PdfViewer {
// Shows a PDF with the desktop's viewer, or with the program's own viewer
// when the desktop has none for PDF.
void open(const QString &path, QWidget *parent = nullptr);
// The program's own viewer (the help window's).
void setProgramViewer(std::function<void(const QString &)> viewer);
// How the desktop is asked; false when it has no PDF viewer. Tests replace it.
void setDesktopOpener(std::function<bool(const QString &)> opener);  // empty: the real desktop
} // namespace PdfViewer
