// The help window: the short descriptions of the certificate tabs as PDF.
#pragma once

#include <QWidget>

class QPdfDocument;
class QPdfView;

class THilfe : public QWidget {
    Q_OBJECT
public:
    explicit THilfe(QWidget *parent = nullptr);

    QPdfView *WebBrowser1;
    QPdfDocument *Document;

    // Loads the PDF (again, on a second call) and shows the window without
    // waiting, centred and fitting on the screen when it was hidden. With
    // `beside`, a modal window, it becomes that window's own, so that window's
    // modality does not block it. False, with a message naming it, when it
    // cannot be shown. `title` captions the window: "Hilfe" for the help
    // files, the file name for a document the program made.
    bool ShowPdf(const QString &path, QWidget *beside = nullptr, const QString &title = QStringLiteral("Hilfe"));

private:
    void placeOnScreen(QWidget *beside);
};

// The help file of that name: in the current folder, else beside the program;
// empty when neither holds it.
QString FindHelpFile(const QString &name);
