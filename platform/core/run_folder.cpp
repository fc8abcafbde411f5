#include "platform/core/run_folder.h"

#include "platform/core/processes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPattern[] = "modbus-tool-XXXXXX";
// Held locked by the living program; its name appears only once it is locked.
constexpr char kAlive[] = "alive";

std::atomic<const std::string *> g_made{nullptr};

struct Folder {
    QTemporaryDir dir{QDir(QDir::tempPath()).filePath(QString::fromLatin1(kPattern))};
    int lock = -1;

    Folder()
    {
        if (!dir.isValid())
            return;
        // Locked under a name no start looks at, then given the name it does:
        // a start never sees the folder of a living program unlocked.
        const QByteArray making = QFile::encodeName(dir.filePath(QStringLiteral(".alive-making")));
        const QByteArray alive = QFile::encodeName(dir.filePath(QString::fromLatin1(kAlive)));
        // Close-on-exec: an office this program starts must not keep it locked.
        lock = ::open(making.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::rename(making.constData(), alive.constData()) != 0)
            qWarning("run folder: no lock (%s)", strerror(errno));
        g_made = new std::string(dir.path().toStdString());
    }
    ~Folder()
    {
        // Removed while still locked: a start meanwhile leaves it to us.
        dir.remove();
        if (lock >= 0)
            ::close(lock);
    }
};

// Whether `path` is the folder or lies in it.
bool Inside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Whether a process is an office whose profile lies in the folder: its
// executable is the office's own program (in `officeFolder`, a real path),
// and its command line names the folder as the installation to use, as only
// the folder's program puts it there. A script or a shell loop that carries
// the same argument is no office; an environment, or a path that merely
// contains the folder's, proves nothing.
bool OfficeOf(const QString &proc, const QString &folder, const QString &officeFolder)
{
    const QString exe = QFileInfo(proc + QStringLiteral("/exe")).canonicalFilePath();
    if (officeFolder.isEmpty() || exe.isEmpty() || QFileInfo(exe).absolutePath() != officeFolder)
        return false;
    QFile f(proc + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray key = "-env:UserInstallation=";
    for (const QByteArray &arg : f.readAll().split('\0')) {
        if (!arg.startsWith(key))
            continue;
        const QUrl url = QUrl::fromEncoded(arg.mid(key.size()), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && Inside(QDir::cleanPath(url.toLocalFile()), folder))
            return true;
    }
    return false;
}

// Ends the offices a dead program left running on its folder. Each is named
// by a pidfd and checked again through it, so a number that went to another
// process meanwhile is never signalled.
void EndOfficesOf(const QString &folder, const QString &officeFolder)
{
    for (const qint64 pid : ProcessesOfThisUser()) {
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        if (!OfficeOf(proc, folder, officeFolder))
            continue;
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (fd < 0)
            continue;
        if (OfficeOf(proc, folder, officeFolder) && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) {
            // Gone before its folder goes: it writes nothing there after.
            pollfd gone{fd, POLLIN, 0};
            ::poll(&gone, 1, 2000);
        }
        ::close(fd);
    }
}

// Whether a process of this user works in the folder or has a file in it
// open (someone looking at a chart the program left): the folder stays for
// a later start then.
bool InUse(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    for (const qint64 pid : ProcessesOfThisUser()) {
        const QString proc = QStringLiteral("/proc/%1").arg(pid);
        if (Inside(QFile::symLinkTarget(proc + QStringLiteral("/cwd")), folder))
            return true;
        const QString fds = proc + QStringLiteral("/fd");
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (Inside(QFile::symLinkTarget(fds + u'/' + fd), folder))
                return true;
    }
    return false;
}

} // namespace

QString RunFolder()
{
    // Removed with its contents when the program's statics are destroyed.
    static const Folder folder;
    return folder.dir.isValid() ? folder.dir.path() : QString();
}

std::string RunFolderMade()
{
    const std::string *made = g_made.load();
    return made ? *made : std::string();
}

int RemoveRunFoldersOfEndedPrograms(const QString &officeFolder)
{
    const QString office = officeFolder.isEmpty() ? QString() : QFileInfo(officeFolder).canonicalFilePath();
    const QDir temp(QDir::tempPath());
    const QString prefix = QString::fromLatin1(kPattern).chopped(6);
    int removed = 0;
    for (const QString &name : temp.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        if (name.size() != prefix.size() + 6)
            continue;
        const QString folder = temp.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const QByteArray alive = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kAlive)));
        const int lock = ::open(alive.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0)
            continue;  // not one of ours, or its program is just making it
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            // As the program named it to its office; /proc names it with links resolved.
            EndOfficesOf(QDir::cleanPath(QDir(folder).absolutePath()), office);
            if (!InUse(QFileInfo(folder).canonicalFilePath()) && QDir(folder).removeRecursively())
                ++removed;
        }
        ::close(lock);
    }
    return removed;
}
