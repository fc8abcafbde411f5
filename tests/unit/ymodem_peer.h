#pragma once

// lrzsz behind a pseudo-terminal, for the YMODEM sender's tests and benchmark.
//
// Our side opens the pty's slave path with QSerialPort. lrzsz does not sit on
// the pty itself: on exit it flushes its tty (tcflush TCIOFLUSH), and on a pty
// that throws away its own last ACK before the other side has read it. So
// lrzsz talks over a socket, and a relay thread copies bytes between that
// socket and the pty master.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

struct PtyPair
{
    int master = -1;
    int slave = -1;
    QString slavePath;

    bool open()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        slavePath = QString::fromLocal8Bit(name);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        return true;
    }

    // Bytes that reached the master side so far (what our side wrote).
    QByteArray drainMaster() const
    {
        QByteArray all;
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            all.append(buf, n);
        }
        fcntl(master, F_SETFL, flags);
        return all;
    }

    void writeMaster(const QByteArray &bytes) const
    {
        [[maybe_unused]] ssize_t n = ::write(master, bytes.constData(), bytes.size());
    }

    ~PtyPair()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

// Starts an lrzsz program (rb, sb) with stdin and stdout on `fd`, in `workDir`,
// its chatter going to `logFile`. Every other descriptor of ours is close-on-exec.
inline void startLrzsz(QProcess &process, const QString &program, const QStringList &args,
                       int fd, const QString &workDir, const QString &logFile)
{
    process.setProgram(program);
    process.setArguments(args);
    process.setWorkingDirectory(workDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(logFile);
    process.setChildProcessModifier([fd] {
        ::dup2(fd, STDIN_FILENO);
        ::dup2(fd, STDOUT_FILENO);
    });
    process.start();
}

// An lrzsz program on a socket, relayed to a pty master.
class LrzszPeer
{
public:
    LrzszPeer() = default;
    LrzszPeer(const LrzszPeer &) = delete;
    LrzszPeer &operator=(const LrzszPeer &) = delete;

    bool start(const QString &program, const QStringList &args, int ptyMaster,
               const QString &workDir, const QString &logFile)
    {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0)
            return false;
        m_sock = sv[0];
        startLrzsz(m_process, program, args, sv[1], workDir, logFile);
        const bool started = m_process.waitForStarted(5000);
        ::close(sv[1]);  // rb's end: its exit then shows as end of stream
        if (!started)
            return false;
        m_master = ptyMaster;
        m_thread = std::thread([this] { relay(); });
        return true;
    }

    QProcess &process() { return m_process; }

    ~LrzszPeer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (m_thread.joinable()) {
            [[maybe_unused]] ssize_t n = ::write(m_stop[1], "x", 1);
            m_thread.join();
        }
        for (int fd : {m_sock, m_stop[0], m_stop[1]})
            if (fd >= 0)
                ::close(fd);
    }

private:
    static bool writeAll(int fd, const char *data, ssize_t size, bool socket)
    {
        while (size > 0) {
            // No SIGPIPE when the program has already gone.
            const ssize_t n = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    void relay()
    {
        pollfd fds[3] = {{m_master, POLLIN, 0}, {m_sock, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        char buf[8192];
        for (;;) {
            if (::poll(fds, 3, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[2].revents)
                return;
            if (fds[1].revents) {
                const ssize_t n = ::read(m_sock, buf, sizeof buf);
                if (n <= 0)
                    return;  // the program has ended and all it wrote is passed on
                if (!writeAll(m_master, buf, n, false))
                    return;
            }
            if (fds[0].revents) {
                const ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    writeAll(m_sock, buf, n, true);
                else
                    fds[0].fd = -1;  // our side closed the port
            }
        }
    }

    QProcess m_process;
    std::thread m_thread;
    int m_master = -1;
    int m_sock = -1;
    int m_stop[2] = {-1, -1};
};
