#include "platform/core/run_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

// Whether a process's command line or environment names the folder.
bool Uses(const QString &proc, const QByteArray &folder)
{
    for (const char *file : {"cmdline", "environ"}) {
        QFile f(proc + u'/' + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = f.readAll();
        for (qsizetype at = text.indexOf(folder); at >= 0; at = text.indexOf(folder, at + 1)) {
            const qsizetype end = at + folder.size();
            if (end == text.size() || text[end] == '/' || text[end] == '\0')
                return true;
        }
    }
    return false;
}

// Ends this user's processes that still use a dead program's folder. Each is
// named by a pidfd and checked again through it, so a number that went to
// another process meanwhile is never signalled.
void EndProcessesUsing(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const uid_t me = ::getuid();
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        const QString proc = QStringLiteral("/proc/") + entry;
        struct stat st {};
        if (::stat(QFile::encodeName(proc).constData(), &st) != 0 || st.st_uid != me || !Uses(proc, path))
            continue;
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd < 0)
            continue;
        if (Uses(proc, path) && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0) {
            // Gone before its folder goes: it writes nothing there after.
            pollfd gone{fd, POLLIN, 0};
            ::poll(&gone, 1, 2000);
        }
        ::close(fd);
    }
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

int RemoveRunFoldersOfEndedPrograms()
{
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
            EndProcessesUsing(folder);
            if (QDir(folder).removeRecursively())
                ++removed;
        }
        ::close(lock);
    }
    return removed;
}
