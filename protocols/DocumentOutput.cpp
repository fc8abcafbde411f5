/*
 * Turns a document request into a saved PDF and shows it. MakePdfDocument asks for a target name,
 * confirms overwriting, runs MakePdf under a wait cursor with the settings from
 * CurrentPdfConverter, reports a failure and hands the file to PdfViewer::open. The viewer tries
 * the replaceable desktop opener first, then the program's own viewer, and otherwise tells the
 * operator where the file was saved. The converter settings, both viewers and the cached answer
 * about a desktop PDF viewer live in function-local statics that all calls share.
 * StartPdfConverter, run at start-up, begins the viewer query in the background and configures the
 * shared office converter, starting it at once only when the settings ask for a warm start.
 */
#include "protocols/DocumentOutput.h"

#include "platform/dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <optional>

namespace {

// Empty until SetPdfConverter or the first CurrentPdfConverter fills it.
std::optional<PdfConverterSettings> &Converter()
{
    static std::optional<PdfConverterSettings> settings;
    return settings;
}

// Empty by default; open then goes on to the message.
std::function<void(const QString &)> &ProgramViewer()
{
    static std::function<void(const QString &)> viewer;
    return viewer;
}

// Empty means open uses OpenWithDesktop.
std::function<bool(const QString &)> &DesktopOpener()
{
    static std::function<bool(const QString &)> opener;
    return opener;
}

// The desktop opens a PDF only when a viewer is registered for it;
// xdg-open would otherwise start and fail where nobody sees it. The answer
// holds for the program's run: asking costs a shell script's run, which a
// document should not wait for. It is asked in the background at the start.
std::optional<bool> &KnownPdfViewer()
{
    static std::optional<bool> known;
    return known;
}

// A viewer counts as present only when xdg-mime ended normally with exit code 0 and printed
// something other than whitespace.
bool ViewerAnswer(QProcess &query)
{
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
           && !query.readAllStandardOutput().trimmed().isEmpty();
}

const QStringList &ViewerQuery()
{
    static const QStringList arguments = {QStringLiteral("query"), QStringLiteral("default"),
                                          QStringLiteral("application/pdf")};
    return arguments;
}

// Asks without waiting. Nothing happens when the answer is already known or no application object
// exists to own the process.
void AskForPdfViewerInBackground()
{
    if (KnownPdfViewer() || !QCoreApplication::instance())
        return;
    auto *query = new QProcess(QCoreApplication::instance());
    QObject::connect(query, &QProcess::finished, query, [query] {
        // An answer from DesktopHasPdfViewer may have arrived first; it is kept.
        if (!KnownPdfViewer())
            KnownPdfViewer() = ViewerAnswer(*query);
        query->deleteLater();
    });
    QObject::connect(query, &QProcess::errorOccurred, query, [query](QProcess::ProcessError error) {
        // Only a failed start is followed by no finished signal; after other errors, such as a
        // crash, the finished handler sets the answer and deletes the process.
        if (error == QProcess::FailedToStart) {
            if (!KnownPdfViewer())
                KnownPdfViewer() = false;
            query->deleteLater();
        }
    });
    query->start(QStringLiteral("xdg-mime"), ViewerQuery());
}

// Uses the cached answer when there is one; otherwise asks synchronously and waits at most five
// seconds.
bool DesktopHasPdfViewer()
{
    if (KnownPdfViewer())
        return *KnownPdfViewer();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), ViewerQuery());
    const bool answered = query.waitForFinished(5000);
    const bool has = answered && ViewerAnswer(query);
    // A timeout is not cached, so a later call asks again; a missing xdg-mime is cached as having
    // no viewer.
    if (answered || query.error() == QProcess::FailedToStart)
        KnownPdfViewer() = has;
    return has;
}

bool OpenWithDesktop(const QString &path)
{
    // Without a registered viewer the desktop is never asked, and open falls back.
    return DesktopHasPdfViewer() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Shows the wait cursor for as long as the object lives, and only under a GUI application; a plain
// core application has no cursor.
struct BusyCursor {
    const bool shown = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    BusyCursor()
    {
        if (shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

void StartPdfConverter()
{
    AskForPdfViewerInBackground();
    // Stores the default settings now unless SetPdfConverter was called first.
    const PdfConverterSettings settings = CurrentPdfConverter();
    OfficeConverter::shared().configure(settings);
    if (settings.warm)
        OfficeConverter::shared().start();
}

void SetPdfConverter(const PdfConverterSettings &settings)
{
    Converter() = settings;
}

// The defaults are stored on first use, so every later call returns the same settings until
// SetPdfConverter replaces them.
PdfConverterSettings CurrentPdfConverter()
{
    if (!Converter())
        Converter() = DefaultPdfConverter();
    return *Converter();
}

void PdfViewer::setProgramViewer(std::function<void(const QString &)> viewer)
{
    ProgramViewer() = std::move(viewer);
}

void PdfViewer::setDesktopOpener(std::function<bool(const QString &)> opener)
{
    DesktopOpener() = std::move(opener);
}

void PdfViewer::open(const QString &path, QWidget *parent)
{
    // A set opener replaces the desktop query entirely, including the viewer check.
    const bool shown = DesktopOpener() ? DesktopOpener()(path) : OpenWithDesktop(path);
    if (shown)
        return;
    if (ProgramViewer()) {
        ProgramViewer()(path);
        return;
    }
    // Neither viewer showed the file, so the message names the saved file in the platform's
    // separators.
    Dialogs::message(QStringLiteral("Kein PDF-Betrachter eingerichtet. Das PDF ist gespeichert:\n%1")
                         .arg(QDir::toNativeSeparators(path)),
                     QString(), parent);
}

DocumentResult MakePdfDocument(const DocumentRequest &request, QWidget *parent, QString *savedAs)
{
    // The dialog starts in the current folder with the proposed name; an empty answer means the
    // operator cancelled.
    const QString chosen = Dialogs::saveFile(QStringLiteral("PDF speichern"), QDir::currentPath(),
                                             QStringLiteral("PDF (*.pdf)"), request.proposedName, parent);
    if (chosen.isEmpty())
        return DocumentResult::Cancelled;
    // The existence check, the conversion and savedAs all use the name PdfTargetName derives, not
    // the chosen text itself.
    const QString target = PdfTargetName(chosen);
    if (QFileInfo::exists(target)
        && !Dialogs::questionYesNo(QStringLiteral("File vorhanden, \u00FCberschreiben?"), QString(), parent))
        return DocumentResult::Cancelled;

    QString failure;
    {
        // The window stays painted meanwhile (the converter waits in an event
        // loop without user input) and shows that it works.
        BusyCursor busy;
        failure = MakePdf(request.templatePath, request.steps, target, CurrentPdfConverter());
    }
    // An empty failure text means success; otherwise the reason is shown together with the
    // template, and savedAs stays untouched.
    if (!failure.isEmpty()) {
        Dialogs::error(QStringLiteral("Das PDF wurde nicht erstellt.\nVorlage: %1\nGrund: %2")
                           .arg(QDir::toNativeSeparators(request.templatePath), failure),
                       QString(), parent);
        return DocumentResult::Failed;
    }
    // savedAs is optional and is set only once the PDF exists, before it is shown.
    if (savedAs)
        *savedAs = target;
    PdfViewer::open(target, parent);
    return DocumentResult::Made;
}
