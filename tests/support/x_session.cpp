#include "support/x_session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Bound of the waits for the server and the window manager to come up; they
// end as soon as each says it is ready.
constexpr int kStartMs = 60000;

// Reads from `fd` until a line ends or the time is up.
std::string ReadLine(int fd, int timeoutMs)
{
    std::string line;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return line;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

void End(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

bool Run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

} // namespace

pid_t Spawn(const std::vector<std::string> &argv, int out)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(out >= 0 ? out : null, 3);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    dup2(null, 0);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

XSession::XSession(QSize screen, const QString &manager)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        m_error = "no pipe";
        return;
    }
    // The server writes the display number it took to descriptor 3 once it takes
    // clients; its standard output must not go to the pipe, which closes.
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "x24";
    m_server = Spawn({"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + size + " -nolisten tcp >/dev/null"}, pipeFd[1]);
    close(pipeFd[1]);
    const std::string number = ReadLine(pipeFd[0], kStartMs);
    close(pipeFd[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start";
        End(m_server);
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    if (manager == "metacity") {
        StartMetacity();
        return;
    }
    if (manager != "openbox") {
        m_error = "no window manager " + manager;
        End(m_server);
        return;
    }

    // openbox runs its start-up command once it manages the screen.
    if (pipe(pipeFd) != 0) {
        m_error = "no pipe";
        End(m_server);
        return;
    }
    // Its output stays open to the end, so that a later message does not end it.
    m_manager = Spawn({"openbox", "--sm-disable", "--startup", "echo managing"}, pipeFd[1]);
    close(pipeFd[1]);
    m_managerOut = pipeFd[0];
    // Its messages come first.
    std::string line;
    do
        line = ReadLine(m_managerOut, kStartMs);
    while (!line.empty() && line != "managing");
    if (line != "managing") {
        m_error = "openbox did not start";
        End(m_manager);
        End(m_server);
    }
}

void XSession::StartMetacity()
{
    // Seen here: metacity now and then crashes while it takes the screen on a
    // loaded machine; a manager that died at start gets another start.
    QString why;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Without a session bus or a settings store: it joins no desktop session
        // of the user's, writes no settings and keeps its defaults.
        m_manager = Spawn({"env", "DBUS_SESSION_BUS_ADDRESS=disabled:", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
                           "metacity", "--sm-disable", "--no-composite"});
        // It says nothing when it is ready, but names its window on the root window.
        QElapsedTimer waited;
        waited.start();
        QString check;
        while (!Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}, &check) || !check.contains("window id")) {
            int status = 0;
            const pid_t ended = waitpid(m_manager, &status, WNOHANG);
            if (ended == m_manager) {
                m_manager = -1;   // reaped: its number may be another's now
                why = WIFSIGNALED(status) ? QString("metacity ended by signal %1").arg(WTERMSIG(status))
                                          : QString("metacity exited with %1").arg(WEXITSTATUS(status));
                break;
            }
            if (ended != 0 || waited.elapsed() > kStartMs) {
                m_error = "metacity did not start";
                End(m_manager);
                End(m_server);
                return;
            }
            QThread::msleep(20);
        }
        if (m_manager > 0)
            return;
    }
    m_error = why;
    End(m_server);
}

XSession::~XSession()
{
    End(m_manager);
    End(m_server);
    if (m_managerOut >= 0)
        close(m_managerOut);
}

bool XClickAt(QPoint at)
{
    return Run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool XDoubleClickAt(QPoint at)
{
    return Run("xdotool",
               {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "1"});
}

bool XPress(QPoint at)
{
    return Run("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "mousedown", "1"});
}

bool XMoveTo(QPoint to)
{
    return Run("xdotool", {"mousemove", "--sync", QString::number(to.x()), QString::number(to.y())});
}

bool XRelease() { return Run("xdotool", {"mouseup", "1"}); }

std::optional<QPoint> XWindowAt(unsigned long window)
{
    QString out;
    if (!Run("xwininfo", {"-id", QString::number(window)}, &out))
        return std::nullopt;
    std::optional<int> x, y;
    for (const QString &line : out.split('\n')) {
        const QString value = line.section(':', 1).trimmed();
        if (line.contains("Absolute upper-left X"))
            x = value.toInt();
        if (line.contains("Absolute upper-left Y"))
            y = value.toInt();
    }
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

QString XProperty(unsigned long window, const QString &name)
{
    QString out;
    if (!Run("xprop", {"-id", QString::number(window), name}, &out))
        return {};
    return out.trimmed();
}

std::vector<unsigned long> XStackingOrder()
{
    QString out;
    if (!Run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}, &out))
        return {};
    std::vector<unsigned long> windows;
    for (const QString &id : out.section('#', 1).split(',', Qt::SkipEmptyParts))
        windows.push_back(id.trimmed().toULong(nullptr, 16));
    return windows;
}
