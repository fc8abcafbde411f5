#include "protocols/core/pdf_converter.h"

#include "platform/core/number_text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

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

// What the converter said last, for the operator's message.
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

// Whether a process of the group is still running (the dead but not yet
// reaped do not count).
bool GroupRunning(pid_t group)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

}  // namespace

PdfConverterSettings DefaultPdfConverter()
{
    static QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/modbus-tool-office-XXXXXX"));
    PdfConverterSettings settings;
    settings.profileFolder = profile.path();
    return settings;
}

PdfConversion ConvertToPdf(const QByteArray &docx, const PdfConverterSettings &settings)
{
    PdfConversion result;
    const QString program = FindProgram(settings.program);
    if (program.isEmpty()) {
        result.error = QStringLiteral("LibreOffice (%1) nicht gefunden").arg(settings.program);
        return result;
    }
    if (settings.profileFolder.isEmpty()) {
        result.error = QStringLiteral("kein Profilordner f\u00FCr LibreOffice");
        return result;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/modbus-tool-pdf-XXXXXX"));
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

    QProcess proc;
    proc.setProgram(program);
    proc.setArguments({
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(QDir(settings.profileFolder).absolutePath()).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--infilter=MS Word 2007 XML"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf:writer_pdf_Export"),
        QStringLiteral("--outdir"),
        work.path(),
        input,
    });
    proc.setWorkingDirectory(work.path());
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    // A group of its own, so a time-out ends the launcher and the office
    // process it starts together.
    proc.setChildProcessModifier([] { ::setsid(); });
    proc.start();
    if (!proc.waitForStarted(10000)) {
        result.error = QStringLiteral("LibreOffice startet nicht (%1)").arg(proc.errorString());
        return result;
    }
    if (!proc.waitForFinished(settings.timeoutMs)) {
        const pid_t group = pid_t(proc.processId());
        if (group > 0)
            ::kill(-group, SIGKILL);
        proc.waitForFinished(5000);
        QElapsedTimer dying;
        dying.start();
        while (group > 0 && GroupRunning(group) && dying.elapsed() < 5000)
            QThread::msleep(20);
        // The killed office leaves its profile locked for the next run.
        QFile::remove(QDir(settings.profileFolder).filePath(QStringLiteral(".lock")));
        result.error = QStringLiteral("LibreOffice hat die Umwandlung nach %1 s nicht beendet")
                           .arg(QString::number(settings.timeoutMs / 1000.0, 'g', 4).replace(u'.', SystemDecimalPoint()));
        return result;
    }
    const QByteArray said = proc.readAll();

    // The exit code says nothing: a document it cannot load ends with 0 too.
    QFile pdf(output);
    QByteArray bytes;
    if (pdf.open(QIODevice::ReadOnly))
        bytes = pdf.readAll();
    if (bytes.isEmpty() || !bytes.startsWith("%PDF-")) {
        QString why = QStringLiteral("LibreOffice hat kein PDF erzeugt");
        if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
            why += QStringLiteral(" (Exit-Code %1)").arg(proc.exitCode());
        const QString last = LastWords(said);
        if (!last.isEmpty())
            why += QStringLiteral(": ") + last;
        result.error = why;
        return result;
    }
    result.pdf = bytes;
    return result;
}

QString PdfTargetName(const QString &chosen)
{
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
}

QString MakePdf(const QString &templatePath, const std::vector<DocumentStep> &steps, const QString &target,
                const PdfConverterSettings &settings)
{
    DocxTemplate doc(templatePath);
    for (const DocumentStep &step : steps)
        doc.apply(step);
    const QByteArray docx = doc.package();
    if (!doc.ok())
        return doc.error();

    // Opened before the slow part, so an unwritable target is told at once;
    // nothing reaches the target name before commit().
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("PDF %1 nicht schreibbar (%2)").arg(Quoted(target), out.errorString());
    const PdfConversion pdf = ConvertToPdf(docx, settings);
    if (pdf.pdf.isEmpty()) {
        out.cancelWriting();
        return pdf.error;
    }
    if (out.write(pdf.pdf) != pdf.pdf.size() || !out.commit())
        return QStringLiteral("PDF %1 nicht schreibbar (%2)").arg(Quoted(target), out.errorString());
    return {};
}
