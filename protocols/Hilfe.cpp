/*
 * Shows a PDF in one reusable window. The constructor puts a multi-page view, fitted to the
 * window's width, over a document object the window owns. ShowPdf reattaches the window to a given
 * window when needed, reloads the document and reports a load failure. When the window was hidden,
 * it sizes and centres it with placeOnScreen both before and after showing it. FindHelpFile looks
 * up the file to show.
 */
#include "protocols/Hilfe.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfView>
#include <QScreen>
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

bool THilfe::ShowPdf(const QString &path, QWidget *beside, const QString &title)
{
    // The window becomes a top-level window owned by beside, and the quit-on-close setting is
    // carried across setParent. Because reparenting hides the widget, the window is placed again
    // below.
    if (beside && parentWidget() != beside) {
        // A modal window blocks every window but its own.
        const bool quitOnClose = testAttribute(Qt::WA_QuitOnClose);
        setParent(beside, Qt::Window);
        setAttribute(Qt::WA_QuitOnClose, quitOnClose);
    }
    // Closing first drops the previous file, so after a failed load the view no longer shows the
    // old pages.
    Document->close();
    const QPdfDocument::Error error = Document->load(path);
    if (error != QPdfDocument::Error::None) {
        Dialogs::message(QStringLiteral("Die Datei \u201E%1\u201C l\u00E4sst sich nicht anzeigen.")
                             .arg(QDir::toNativeSeparators(path)),
                         QString(), this);
        return false;
    }
    setWindowTitle(title);
    // Only a hidden window is sized and centred; a visible one stays where the operator put it.
    const bool placed = !isVisible();
    if (placed)
        placeOnScreen(beside);
    show();
    if (placed)
        placeOnScreen(beside);   // again, now that its frame is known
    raise();
    activateWindow();
    return true;
}

void THilfe::placeOnScreen(QWidget *beside)
{
    // Uses the screen of beside first, then the window's own screen, then the primary screen; with
    // none of them, size and position stay as they are.
    QScreen *on = beside ? beside->screen() : screen();
    if (!on)
        on = QGuiApplication::primaryScreen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    // The frame is known once the window was shown; before, it counts as none.
    const QRect inner = geometry();
    const QRect framed = frameGeometry();
    const QMargins frame(inner.left() - framed.left(), inner.top() - framed.top(), framed.right() - inner.right(),
                         framed.bottom() - inner.bottom());
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    // With a 1024x600 available area, an 8 px frame at the sides and bottom and a 30 px frame at
    // the top, the bound is 1008x562, so the size becomes 773x562.
    const QSize size = QSize(773, 684).boundedTo(available.size() - frameExtra);
    resize(size);
    // The rectangle including the frame is centred, so the title bar does not end up off the
    // screen.
    QRect outer(QPoint(), size + frameExtra);
    outer.moveCenter(available.center());
    move(outer.topLeft());   // a window's position includes its frame
}

QString FindHelpFile(const QString &name)
{
    // The current folder is searched before the program's folder, and only regular files count.
    for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}
