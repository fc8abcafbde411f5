#include "protocols/Hilfe.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

THilfe::THilfe(QWidget *parent) : QWidget(parent)
{
    setObjectName("Hilfe");
    setWindowTitle("Hilfe");
    resize(773, 684);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Document = new QPdfDocument(this);
    Document->setObjectName("Document");
    WebBrowser1 = new QPdfView(this);
    WebBrowser1->setObjectName("WebBrowser1");
    WebBrowser1->setPageMode(QPdfView::PageMode::MultiPage);
    WebBrowser1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    WebBrowser1->setDocument(Document);
    layout->addWidget(WebBrowser1);
}

bool THilfe::ShowPdf(const QString &path)
{
    Document->close();
    const QPdfDocument::Error error = Document->load(path);
    if (error != QPdfDocument::Error::None) {
        Dialogs::message(QStringLiteral("Die Datei \u201E%1\u201C l\u00E4sst sich nicht anzeigen.")
                             .arg(QDir::toNativeSeparators(path)),
                         QString(), this);
        return false;
    }
    show();
    raise();
    activateWindow();
    return true;
}

QString FindHelpFile(const QString &name)
{
    for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}
