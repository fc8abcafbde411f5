#include "protocols/core/pdf_converter.h"

#include "platform/core/processes.h"
#include "platform/core/run_folder.h"

#include "platform/core/number_text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <map>
#include <optional>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr const char *kDocxFilter = "MS Word 2007 XML";
constexpr const char *kPdfFilter = "writer_pdf_Export";
constexpr qint64 kMaxTemplateBytes = 64ll << 20;

QString Quoted(const QString &text)
{
    return QStringLiteral("\u201E%1\u201C").arg(text);
}

QString FindProgram(const QString &program)
{
    if (program.contains(u'/')) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

// The office's own program where `program` is LibreOffice's launcher: the
// launcher (a script that runs oosplash) runs the office as a child of its
// own, which neither a parent-death signal nor the launcher's end reaches.
// Empty when the program is not found.
QString OfficeExecutable(const QString &program)
{
    const QString found = FindProgram(program);
    if (found.isEmpty())
        return {};
    const QFileInfo real(QFileInfo(found).canonicalFilePath());
    const QDir folder = real.absoluteDir();
    const QFileInfo binary(folder.filePath(QStringLiteral("soffice.bin")));
    if (real.fileName() == QLatin1String("soffice") && QFileInfo(folder.filePath(QStringLiteral("oosplash"))).isFile()
        && binary.isFile() && binary.isExecutable())
        return binary.absoluteFilePath();
    return found;
}

// The office's environment, for the helper's office and for one started for
// a single conversion alike: its temporary folder inside its profile, so
// that what a killed office leaves there goes with the profile; file locking
// as the launcher sets it.
QProcessEnvironment OfficeEnvironment(const QString &profileFolder)
{
    const QString officeTemp = QDir(profileFolder).filePath(QStringLiteral("tmp"));
    QDir().mkpath(officeTemp);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), officeTemp);
    environment.insert(QStringLiteral("SAL_ENABLE_FILE_LOCKING"), QStringLiteral("1"));
    return environment;
}

// Run in the child of the helper's or the office's start: it leads a process
// group of its own (a time-out ends it with all it started) and is killed as
// soon as the thread that started it has ended, however the program ended.
void LeadGroupAndEndWithStarter(QProcess &proc)
{
    proc.setChildProcessModifier([parent = ::getpid()] {
        ::setsid();
        // Ended before the signal was asked for: nobody would send it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
}

// The interpreter that has LibreOffice's bridge: Debian's python3-uno is
// installed for the system's python, whatever else PATH offers first.
QString FindPython()
{
    const QFileInfo system(QStringLiteral("/usr/bin/python3"));
    if (system.isFile() && system.isExecutable())
        return system.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

// The helper is installed beside the program (share/modbus-tool next to
// bin/), or found in the build tree.
QString FindHelper()
{
    const QString name = QStringLiteral("office_converter.py");
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/modbus-tool");
#ifdef MT_OFFICE_HELPER_DIR
    folders << QStringLiteral(MT_OFFICE_HELPER_DIR);
#endif
    for (const QString &folder : folders) {
        const QFileInfo info(QDir(folder).filePath(name));
        if (info.isFile())
            return info.absoluteFilePath();
    }
    return {};
}

// What a process said last, for the operator's message.
QString LastWords(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = QString::fromLocal8Bit(it->trimmed());
        if (!line.isEmpty() && !line.contains(QLatin1String("javaldx")))
            return line.left(300);
    }
    return {};
}

// LibreOffice keeps its pipes as sockets in /tmp, whatever TMPDIR says, and
// removes them only when it ends in order: a killed office leaves them for
// good. One that no socket of the user's is bound to any more serves nobody. A socket file
// exists a moment before its socket is listed as bound: at a start, where
// another program's office may be binding, only older ones are judged.
void RemoveDeadOfficePipes(int minAgeSeconds)
{
    const QByteArray prefix = "OSL_PIPE_" + QByteArray::number(::getuid()) + '_';
    const QDir tmp(QStringLiteral("/tmp"));
    QList<QByteArray> candidates;
    for (const QString &name : tmp.entryList({QString::fromLatin1(prefix) + u'*'}, QDir::System | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(tmp.filePath(name));
        const QByteArray rest = QFile::encodeName(name).mid(prefix.size());
        if (!rest.startsWith("SingleOfficeIPC_") && !rest.startsWith("modbus-tool-"))
            continue;
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()
            && ::time(nullptr) - st.st_mtime >= minAgeSeconds)
            candidates << path;
    }
    if (candidates.isEmpty())
        return;
    // Held by a process of the user in another network namespace (same /tmp) it still serves.
    const QSet<QByteArray> bound = BoundSocketPaths();
    for (const QByteArray &path : candidates)
        if (!bound.contains(path))
            ::unlink(path.constData());
}

// Ends a process group of ours and waits (briefly: killed processes go at
// once) until it is gone, so that its profile can be used again.
void KillGroup(pid_t group, const QString &profileFolder)
{
    if (group <= 0)
        return;
    ::kill(-group, SIGKILL);
    QElapsedTimer dying;
    dying.start();
    while (ProcessGroupRunning(group) && dying.elapsed() < 5000)
        QThread::msleep(10);
    // The killed office leaves its profile locked for the next run.
    if (!profileFolder.isEmpty())
        QFile::remove(QDir(profileFolder).filePath(QStringLiteral(".lock")));
    // Its pipes are dead now that it is gone.
    RemoveDeadOfficePipes(0);
}

QString TimeoutText(int timeoutMs)
{
    return QStringLiteral("LibreOffice hat die Umwandlung nach %1 s nicht beendet")
        .arg(QString::number(timeoutMs / 1000.0, 'g', 4).replace(u'.', SystemDecimalPoint()));
}

// Waits for the process in an event loop that keeps windows painted and
// takes no user input. False on the time-out.
bool WaitForFinished(QProcess &proc, int timeoutMs)
{
    if (proc.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return proc.state() == QProcess::NotRunning;
}

OfficeConverter *g_shared = nullptr;
// The shared converter's process group, for a thread that ends the program by force.
std::atomic<qint64> g_sharedGroup{0};

void DropShared()
{
    delete g_shared;
    g_shared = nullptr;
}

// The input filter of a file, by its extension; empty when the office is not
// asked to read such a file.
QString InputFilter(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const std::pair<const char *, const char *> filters[] = {
        {"docx", "MS Word 2007 XML"}, {"dotx", "MS Word 2007 XML Template"}, {"doc", "MS Word 97"},
        {"dot", "MS Word 97 Vorlage"}, {"odt", "writer8"},                     {"ott", "writer8_template"},
    };
    for (const auto &[e, filter] : filters)
        if (ext == QLatin1String(e))
            return QString::fromLatin1(filter);
    return {};
}

// Exit codes with which the office asks to be started again, as its
// launcher would (a new profile's first start ends so).
bool AsksForRestart(const QProcess &proc)
{
    return proc.exitStatus() == QProcess::NormalExit && (proc.exitCode() == 79 || proc.exitCode() == 81);
}

// The cold way: the office started for this one conversion. The output is
// named by the office after the input, with the extension of `target`.
QString ColdConvert(const QString &input, const QString &inFilter, const QString &target, const QString &outFilter,
                    const PdfConverterSettings &settings)
{
    const QString program = OfficeExecutable(settings.program);
    if (program.isEmpty())
        return QStringLiteral("LibreOffice (%1) nicht gefunden").arg(settings.program);
    if (settings.profileFolder.isEmpty())
        return QStringLiteral("kein Profilordner f\u00FCr LibreOffice");
    const QFileInfo in(input);
    const QString ext = QFileInfo(target).suffix();
    const QString produced = in.absoluteDir().filePath(in.completeBaseName() + u'.' + ext);
    // As the warm converter: form controls printed as they stand, not left
    // as fields a reader of the PDF could change.
    const QString options = outFilter == QLatin1String(kPdfFilter)
                                ? QStringLiteral(R"(:{"ExportFormFields":{"type":"boolean","value":"false"}})")
                                : QString();
    QProcess proc;
    proc.setProgram(program);
    proc.setArguments({
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(QDir(settings.profileFolder).absolutePath()).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--infilter=") + inFilter,
        QStringLiteral("--convert-to"),
        ext + u':' + outFilter + options,
        QStringLiteral("--outdir"),
        in.absolutePath(),
        in.absoluteFilePath(),
    });
    proc.setWorkingDirectory(in.absolutePath());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.setProcessEnvironment(OfficeEnvironment(settings.profileFolder));
    LeadGroupAndEndWithStarter(proc);
    QElapsedTimer clock;
    clock.start();
    for (int restarts = 0;; ++restarts) {
        proc.start();
        if (!proc.waitForStarted(10000))
            return QStringLiteral("LibreOffice startet nicht (%1)").arg(proc.errorString());
        const pid_t group = pid_t(proc.processId());
        if (!WaitForFinished(proc, int(std::max<qint64>(0, settings.timeoutMs - clock.elapsed())))) {
            KillGroup(group, settings.profileFolder);
            proc.waitForFinished(5000);
            return TimeoutText(settings.timeoutMs);
        }
        if (restarts >= 3 || QFileInfo(produced).isFile() || !AsksForRestart(proc))
            break;
    }
    const QByteArray said = proc.readAll();
    // The exit code says nothing: a document it cannot load ends with 0 too.
    if (!QFileInfo(produced).isFile() || QFileInfo(produced).size() == 0) {
        QString why = QStringLiteral("LibreOffice hat kein %1 erzeugt").arg(ext.toUpper());
        if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
            why += QStringLiteral(" (Exit-Code %1)").arg(proc.exitCode());
        const QString last = LastWords(said);
        if (!last.isEmpty())
            why += QStringLiteral(": ") + last;
        return why;
    }
    if (produced != QFileInfo(target).absoluteFilePath()) {
        QFile::remove(target);
        if (!QFile::rename(produced, target))
            return QStringLiteral("tempor\u00E4re Datei nicht umbenennbar");
    }
    return {};
}

// One file to another through the warm converter, or the cold way where
// the bridge is missing.
QString ConvertFile(const QString &input, const QString &inFilter, const QString &target, const QString &outFilter,
                    const PdfConverterSettings &settings, const BoxStates &boxes = {})
{
    if (FindProgram(settings.program).isEmpty())
        return QStringLiteral("LibreOffice (%1) nicht gefunden").arg(settings.program);
    if (settings.warm) {
        OfficeConverter &converter = OfficeConverter::shared();
        converter.configure(settings);
        const OfficeConverter::Result result = converter.convert(input, inFilter, target, outFilter, boxes);
        if (!result.unavailable)
            return result.error;
        static bool told = false;
        if (!told)
            qWarning("office converter: no UNO bridge (python3-uno), the office is started for each document");
        told = true;
    }
    return ColdConvert(input, inFilter, target, outFilter, settings);
}

PdfConversion ConvertDocx(const QByteArray &docx, const PdfConverterSettings &settings, bool warm,
                          const BoxStates &boxes = {})
{
    PdfConversion result;
    // In the run folder when there is one: a program killed meanwhile leaves nothing for good.
    const QString run = RunFolder();
    QTemporaryDir work((run.isEmpty() ? QDir::tempPath() : run) + QStringLiteral("/modbus-tool-pdf-XXXXXX"));
    if (!work.isValid()) {
        result.error = QStringLiteral("kein tempor\u00E4rer Ordner (%1)").arg(work.errorString());
        return result;
    }
    const QString input = work.filePath(QStringLiteral("document.docx"));
    const QString output = work.filePath(QStringLiteral("document.pdf"));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(docx) != docx.size()) {
            result.error = QStringLiteral("tempor\u00E4re Datei nicht schreibbar (%1)").arg(f.errorString());
            return result;
        }
    }
    PdfConverterSettings use = settings;
    use.warm = warm;
    const QString why =
        ConvertFile(input, QString::fromLatin1(kDocxFilter), output, QString::fromLatin1(kPdfFilter), use, boxes);
    if (!why.isEmpty()) {
        result.error = why;
        return result;
    }
    // Judged by the file: a document the office could not load may still
    // end without a complaint.
    QFile pdf(output);
    QByteArray bytes;
    if (pdf.open(QIODevice::ReadOnly))
        bytes = pdf.readAll();
    if (!bytes.startsWith("%PDF-")) {
        result.error = QStringLiteral("LibreOffice hat kein PDF erzeugt");
        return result;
    }
    result.pdf = bytes;
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The warm converter

struct OfficeConverter::State {
    QPointer<QProcess> proc;
    pid_t group = 0;
    bool ready = false;        // the helper took requests
    bool everReady = false;    // this helper was ready once
    bool unavailable = false;  // no helper or no bridge here
    bool stopping = false;
    bool ended = false;        // the program ends: no helper starts again
    QByteArray buffer;         // stdout up to the next line end
    QByteArray errors;         // the end of the helper's stderr
    QString fatal;             // what the helper said before it ended

    // The conversion a convert() waits for.
    bool waiting = false;
    bool sent = false;
    bool answered = false;
    bool died = false;
    bool diedReady = false;
    bool ok = false;
    QString answer;
    QByteArray request;
    QEventLoop *loop = nullptr;
};

OfficeConverter &OfficeConverter::shared()
{
    // An application object that is never destroyed leaves the converter
    // running into the process's end: its group is killed there, before the
    // static objects made earlier (a profile folder) go. No QProcess there:
    // Qt's process handling may be gone already.
    static struct AtExit {
        ~AtExit()
        {
            // Killed, and its pipes removed once it has ended, as at the program's end.
            if (g_shared && g_shared->processGroup() > 0)
                KillGroup(pid_t(g_shared->processGroup()), g_shared->settings_.profileFolder);
        }
    } atExit;
    if (!g_shared) {
        g_shared = new OfficeConverter;
        // Ends the converter with the application, while Qt still runs.
        qAddPostRoutine(DropShared);
    }
    return *g_shared;
}

OfficeConverter::OfficeConverter() : d(std::make_unique<State>())
{
    settings_.warm = true;
}

OfficeConverter::~OfficeConverter()
{
    stop();
}

void OfficeConverter::configure(const PdfConverterSettings &settings)
{
    const bool other = settings.program != settings_.program || settings.profileFolder != settings_.profileFolder;
    if (other)
        stop();
    settings_ = settings;
}

qint64 OfficeConverter::processGroup() const
{
    return d->proc ? d->group : 0;
}

qint64 OfficeConverter::sharedGroup()
{
    return g_sharedGroup.load();
}

void OfficeConverter::setGroup(qint64 group)
{
    d->group = pid_t(group);
    if (this == g_shared)
        g_sharedGroup = group;
}

void OfficeConverter::start()
{
    if (d->proc || d->unavailable || d->ended || !settings_.warm)
        return;
    QString why;
    launch(&why);
}

bool OfficeConverter::launch(QString *why)
{
    if (d->ended) {
        *why = QStringLiteral("LibreOffice beendet: das Programm endet");
        return false;
    }
    const QString python = FindPython();
    const QString helper = FindHelper();
    if (python.isEmpty() || helper.isEmpty()) {
        d->unavailable = true;
        return false;
    }
    const QString office = OfficeExecutable(settings_.program);
    if (office.isEmpty()) {
        *why = QStringLiteral("LibreOffice (%1) nicht gefunden").arg(settings_.program);
        return false;
    }
    if (settings_.profileFolder.isEmpty()) {
        *why = QStringLiteral("kein Profilordner f\u00FCr LibreOffice");
        return false;
    }
    QDir().mkpath(settings_.profileFolder);
    // What offices of programs that were killed left behind.
    RemoveDeadOfficePipes(2);

    auto *proc = new QProcess(this);
    proc->setProgram(python);
    // The helper ends its group when this program ends, however it ends.
    proc->setArguments({helper, QStringLiteral("--office"), office, QStringLiteral("--profile"),
                        QDir(settings_.profileFolder).absolutePath(), QStringLiteral("--program"),
                        QString::number(::getpid())});
    // The helper leads a process group that its office joins: a time-out
    // ends both with one signal.
    LeadGroupAndEndWithStarter(*proc);
    proc->setProcessEnvironment(OfficeEnvironment(settings_.profileFolder));
    connect(proc, &QProcess::readyReadStandardOutput, this, &OfficeConverter::onOutput);
    connect(proc, &QProcess::readyReadStandardError, this, [this, proc] {
        d->errors = (d->errors + proc->readAllStandardError()).right(4096);
    });
    connect(proc, &QProcess::finished, this, &OfficeConverter::onFinished);
    connect(proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onFinished();
    });
    d->proc = proc;
    d->ready = false;
    d->everReady = false;
    d->buffer.clear();
    d->errors.clear();
    d->fatal.clear();
    ++starts_;
    proc->start();
    setGroup(pid_t(proc->processId()));
    return true;
}

void OfficeConverter::onOutput()
{
    if (!d->proc)
        return;
    d->buffer += d->proc->readAllStandardOutput();
    qsizetype end;
    while ((end = d->buffer.indexOf('\n')) >= 0) {
        const QByteArray line = d->buffer.left(end);
        d->buffer.remove(0, end + 1);
        handleLine(line);
    }
}

void OfficeConverter::handleLine(const QByteArray &line)
{
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    if (o.value(QLatin1String("ready")).toBool()) {
        d->ready = true;
        d->everReady = true;
        if (d->waiting && !d->sent) {
            d->proc->write(d->request);
            d->sent = true;
        }
    } else if (o.contains(QLatin1String("ok"))) {
        if (d->waiting && d->sent && !d->answered) {
            d->answered = true;
            d->ok = o.value(QLatin1String("ok")).toBool();
            d->answer = o.value(QLatin1String("error")).toString();
            if (d->loop)
                d->loop->quit();
        }
    } else if (o.contains(QLatin1String("unavailable"))) {
        d->unavailable = true;
        d->fatal = o.value(QLatin1String("unavailable")).toString();
    } else if (o.contains(QLatin1String("fatal"))) {
        d->fatal = o.value(QLatin1String("fatal")).toString();
    }
}

void OfficeConverter::onFinished()
{
    QProcess *proc = d->proc;
    if (!proc || d->stopping)
        return;
    onOutput();
    const bool wasReady = d->everReady;
    // Whatever is left of its group (an office that outlived it) goes too.
    KillGroup(d->group, settings_.profileFolder);
    d->proc = nullptr;
    setGroup(0);
    d->ready = false;
    proc->disconnect(this);
    proc->deleteLater();
    if (d->waiting) {
        d->died = true;
        d->diedReady = wasReady;
        if (d->loop)
            d->loop->quit();
    } else if (wasReady) {
        start();  // it died while idle: ready again for the next document
    }
}

void OfficeConverter::killGroup()
{
    QProcess *proc = d->proc;
    if (!proc)
        return;
    proc->disconnect(this);
    KillGroup(d->group, settings_.profileFolder);
    proc->waitForFinished(5000);  // reaped; it is gone already
    d->proc = nullptr;
    setGroup(0);
    d->ready = false;
    proc->deleteLater();
}

void OfficeConverter::stop()
{
    QProcess *proc = d->proc;
    if (!proc)
        return;
    d->stopping = true;
    // Its input closed, the helper ends the office in order.
    proc->closeWriteChannel();
    proc->waitForFinished(3000);
    d->stopping = false;
    killGroup();
}

void OfficeConverter::shutDown()
{
    d->ended = true;
    if (d->proc) {
        // Just forked, the helper may not lead its group yet: it has no child then.
        if (d->group > 0)
            ::kill(d->group, SIGKILL);
        killGroup();
    }
    if (!settings_.profileFolder.isEmpty())
        QDir(settings_.profileFolder).removeRecursively();
    if (d->waiting) {
        d->died = true;
        d->diedReady = false;
        d->fatal = QStringLiteral("das Programm endet");
        if (d->loop)
            d->loop->quit();
    }
}

OfficeConverter::Result OfficeConverter::convert(const QString &in, const QString &inFilter, const QString &out,
                                                 const QString &outFilter, const BoxStates &boxes)
{
    Result result;
    if (!settings_.warm || d->unavailable) {
        result.unavailable = true;
        return result;
    }
    if (busy_) {
        result.error = QStringLiteral("eine andere Umwandlung l\u00E4uft noch");
        return result;
    }
    busy_ = true;
    emit busyChanged(true);
    struct Idle {
        OfficeConverter *c;
        ~Idle()
        {
            c->busy_ = false;
            emit c->busyChanged(false);
        }
    } idle{this};

    QJsonObject request{{QStringLiteral("in"), QFileInfo(in).absoluteFilePath()},
                        {QStringLiteral("out"), QFileInfo(out).absoluteFilePath()},
                        {QStringLiteral("in_filter"), inFilter},
                        {QStringLiteral("out_filter"), outFilter}};
    if (!boxes.empty()) {
        QJsonArray list;
        for (const BoxState &box : boxes)
            list.append(QJsonObject{{QStringLiteral("name"), box.name}, {QStringLiteral("checked"), box.checked}});
        request.insert(QStringLiteral("boxes"), list);
    }
    d->request = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!d->proc) {
            QString why;
            if (!launch(&why) || !d->proc) {
                result.unavailable = d->unavailable;
                result.error = why.isEmpty() ? QStringLiteral("LibreOffice startet nicht") : why;
                return result;
            }
        }
        d->waiting = true;
        d->sent = false;
        d->answered = false;
        d->died = false;
        if (d->ready) {
            d->proc->write(d->request);
            d->sent = true;
        }
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(int(std::max<qint64>(0, settings_.timeoutMs - clock.elapsed())));
        d->loop = &loop;
        if (!d->answered && !d->died)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        d->loop = nullptr;
        d->waiting = false;

        if (d->answered) {
            if (!d->ok)
                result.error = d->answer.startsWith(QLatin1String("LibreOffice")) ? d->answer
                                                                                 : QStringLiteral("LibreOffice: ") + d->answer;
            return result;
        }
        if (d->died) {
            if (d->unavailable) {
                result.unavailable = true;
                return result;
            }
            if (d->diedReady)
                continue;  // it was working: once more with a new one
            QString why = d->fatal.isEmpty() ? LastWords(d->errors) : d->fatal;
            result.error = QStringLiteral("LibreOffice startet nicht") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
            return result;
        }
        // No answer in time: helper and office go, a new one starts for the
        // next document.
        killGroup();
        QFile::remove(out);
        result.error = TimeoutText(settings_.timeoutMs);
        start();
        return result;
    }
    result.error = QStringLiteral("LibreOffice wurde w\u00E4hrend der Umwandlung beendet");
    return result;
}

// ---------------------------------------------------------------------------

PdfConverterSettings DefaultPdfConverter()
{
    // In the run folder: it goes with the program however it ends.
    const QString run = RunFolder();
    PdfConverterSettings settings;
    if (!run.isEmpty())
        settings.profileFolder = QDir(run).filePath(QStringLiteral("office"));
    return settings;
}

QString OfficeProgramFolder()
{
    const QString office = OfficeExecutable(PdfConverterSettings().program);
    return office.isEmpty() ? QString() : QFileInfo(QFileInfo(office).canonicalFilePath()).absolutePath();
}

BoxStates BoxStatesOf(const std::vector<DocumentStep> &steps)
{
    BoxStates boxes;
    for (const DocumentStep &step : steps) {
        if (step.kind != DocumentStep::Kind::CheckBox)
            continue;
        const auto same = std::find_if(boxes.begin(), boxes.end(), [&step](const BoxState &b) {
            return b.name.compare(step.field, Qt::CaseInsensitive) == 0;
        });
        if (same != boxes.end())
            same->checked = step.checked;
        else
            boxes.push_back({step.field, step.checked});
    }
    return boxes;
}

PdfConversion ConvertToPdf(const QByteArray &docx, const PdfConverterSettings &settings, const BoxStates &boxes)
{
    return ConvertDocx(docx, settings, settings.warm, boxes);
}

PdfConversion ConvertToPdfCold(const QByteArray &docx, const PdfConverterSettings &settings)
{
    return ConvertDocx(docx, settings, false);
}

bool TemplateNeedsConversion(const QString &templatePath)
{
    return QFileInfo(templatePath).suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) != 0;
}

namespace {

// The template's bytes as read once: what is converted is what was keyed.
struct TemplateFile {
    QByteArray bytes;
    QString suffix;  // lower case
    QString error;
};

TemplateFile ReadTemplate(const QString &templatePath)
{
    TemplateFile t;
    const QFileInfo info(templatePath);
    if (!info.exists()) {
        t.error = QStringLiteral("Vorlage nicht gefunden");
        return t;
    }
    t.suffix = info.suffix().toLower();
    if (InputFilter(templatePath).isEmpty()) {
        t.error = QStringLiteral("Vorlagenformat %1 wird nicht unterst\u00FCtzt (.docx, .dotx, .doc, .dot, .odt, .ott)")
                      .arg(Quoted(info.suffix().isEmpty() ? info.fileName() : u'.' + info.suffix()));
        return t;
    }
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        t.error = QStringLiteral("Vorlage nicht lesbar (%1)").arg(file.errorString());
        return t;
    }
    if (file.size() > kMaxTemplateBytes) {
        t.error = QStringLiteral("Vorlage ist zu gro\u00DF");
        return t;
    }
    t.bytes = file.readAll();
    return t;
}

QString ConvertTemplateBytes(const TemplateFile &t, const QString &docxPath, const PdfConverterSettings &settings)
{
    // A copy under a fixed name is converted: the office never opens (or
    // locks) the template, and its name reaches no command line.
    const QString copy = QFileInfo(docxPath).absoluteDir().filePath(QStringLiteral("template.") + t.suffix);
    QFile::remove(copy);
    QFile out(copy);
    if (!out.open(QIODevice::WriteOnly) || out.write(t.bytes) != t.bytes.size() || !out.flush()) {
        out.remove();
        return QStringLiteral("tempor\u00E4re Datei nicht schreibbar (%1)").arg(out.errorString());
    }
    out.close();
    const QString why =
        ConvertFile(copy, InputFilter(copy), docxPath, QString::fromLatin1(kDocxFilter), settings);
    QFile::remove(copy);
    if (!why.isEmpty())
        return why;
    if (!QFileInfo(docxPath).isFile() || QFileInfo(docxPath).size() == 0)
        return QStringLiteral("LibreOffice hat die Vorlage nicht umgewandelt");
    return {};
}

}  // namespace

QString ConvertTemplateToDocx(const QString &templatePath, const QString &docxPath,
                              const PdfConverterSettings &settings)
{
    const TemplateFile t = ReadTemplate(templatePath);
    return t.error.isEmpty() ? ConvertTemplateBytes(t, docxPath, settings) : t.error;
}

QString PdfTargetName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
}

namespace {

// The templates converted in this run, each once: keyed by what the file
// holds and its format, so a template replaced by another is converted again
// even when size and modification time stayed (a copy with its time kept).
struct ConvertedTemplates {
    std::map<QByteArray, QString> byKey;  // key -> its .docx in the run folder
    int conversions = 0;
};

ConvertedTemplates &Converted()
{
    static ConvertedTemplates converted;
    return converted;
}

QString ConvertedTemplate(const QString &templatePath, const PdfConverterSettings &settings, QString *error)
{
    const TemplateFile t = ReadTemplate(templatePath);
    if (!t.error.isEmpty()) {
        *error = t.error;
        return {};
    }
    const QByteArray key = t.suffix.toUtf8() + '\n' + QCryptographicHash::hash(t.bytes, QCryptographicHash::Sha256);
    ConvertedTemplates &c = Converted();
    const auto known = c.byKey.find(key);
    if (known != c.byKey.end() && QFileInfo(known->second).isFile())
        return known->second;
    // In the run folder, which goes with the program however it ends. Each
    // conversion gets a folder of its own: the office's copy of the template
    // and its output never meet another template's.
    const QString run = RunFolder();
    const QString own = QDir(run).filePath(QStringLiteral("templates/%1").arg(++c.conversions));
    if (run.isEmpty() || !QDir().mkpath(own)) {
        *error = QStringLiteral("kein tempor\u00E4rer Ordner");
        return {};
    }
    const QString docx = QDir(own).filePath(QStringLiteral("template.docx"));
    *error = ConvertTemplateBytes(t, docx, settings);
    if (!error->isEmpty()) {
        QDir(own).removeRecursively();
        return {};
    }
    c.byKey[key] = docx;
    return docx;
}

}  // namespace

int TemplateConversions()
{
    return Converted().conversions;
}

QByteArray FilledDocument(const QString &templatePath, const std::vector<DocumentStep> &steps,
                          const PdfConverterSettings &settings, QString *error)
{
    QString source = templatePath;
    if (TemplateNeedsConversion(templatePath)) {
        source = ConvertedTemplate(templatePath, settings, error);
        if (source.isEmpty())
            return {};
    }
    DocxTemplate doc(source);
    const DocumentStep *failed = nullptr;
    for (const DocumentStep &step : steps) {
        doc.apply(step);
        if (!doc.ok() && !failed)
            failed = &step;
    }
    doc.flattenTextFields();
    const QByteArray docx = doc.package();
    if (!doc.ok()) {
        *error = doc.error();
        if (failed && failed->kind == DocumentStep::Kind::CheckBox
            && error->endsWith(QLatin1String("fehlt in der Vorlage"))) {
            // The office keeps a check box's name from a Word 97 file only when
            // the field data holds it; a name in the bookmark alone is lost,
            // and a copy the office saves has none either.
            const QString suffix = QFileInfo(templatePath).suffix().toLower();
            *error += QStringLiteral(". ");
            if (suffix == u"dot" || suffix == u"doc")
                *error += QStringLiteral("Ist das Kontrollk\u00E4stchen in der .%1-Vorlage nur \u00FCber seine "
                                         "Textmarke (Lesezeichen) benannt, geht der Name beim Einlesen verloren, auch in einer "
                                         "Kopie, die LibreOffice als .docx oder .odt speichert. ")
                              .arg(suffix);
            *error += CheckBoxRemedy(failed->field);
        }
    }
    return docx;
}

QString MakePdf(const QString &templatePath, const std::vector<DocumentStep> &steps, const QString &target,
                const PdfConverterSettings &settings)
{
    QString failure;
    const QByteArray docx = FilledDocument(templatePath, steps, settings, &failure);
    if (docx.isEmpty())
        return failure.isEmpty() ? QStringLiteral("Vorlage nicht f\u00FCllbar") : failure;

    // Opened before the slow part, so an unwritable target is told at once;
    // nothing reaches the target name before commit().
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("PDF %1 nicht schreibbar (%2)").arg(Quoted(target), out.errorString());
    const PdfConversion pdf = ConvertToPdf(docx, settings, BoxStatesOf(steps));
    if (pdf.pdf.isEmpty()) {
        out.cancelWriting();
        return pdf.error;
    }
    if (out.write(pdf.pdf) != pdf.pdf.size() || !out.commit())
        return QStringLiteral("PDF %1 nicht schreibbar (%2)").arg(Quoted(target), out.errorString());
    return {};
}
