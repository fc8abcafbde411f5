// Start-up time of the program against a bare Qt Widgets window, started
// alternately on a private Xvfb under openbox. Measured from just before exec
// until the process's main window is mapped: the moment the window manager
// maps the frame it put the window in (without a window manager, the window
// itself), as the X server reports it on the root window. The window is told
// by its _NET_WM_PID and its title; other top-level windows the process maps
// before it are counted. Each process is ended with SIGTERM and waited for
// before the next starts.
// Usage: startup_bench [rounds [program]]   (default 8 rounds of the program
// built beside it; prints each start, the medians and their ratio)
// startup_bench --bare-window is the bare window itself.

#include "support/x_session.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Bound of one start; a program that shows nothing by then counts as failed.
constexpr int kStartBoundMs = 60000;

int BareWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    return app.exec();
}

class MapWatch {
public:
    bool open()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        xcb_flush(m_conn);
        return true;
    }
    ~MapWatch()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    struct Mapped {
        Clock::time_point at;
        int before = 0;   // other top-level windows of the process mapped first
    };
    // Waits until the top-level window of `pid` whose title starts with `title`
    // is mapped, or none within the bound.
    std::optional<Mapped> waitForMap(pid_t pid, const std::string &title)
    {
        int others = 0;
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStartBoundMs);
        const int fd = xcb_get_file_descriptor(m_conn);
        for (;;) {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(m_conn)) {
                const Clock::time_point seen = Clock::now();
                const uint8_t type = ev->response_type & 0x7f;
                bool found = false;
                if (type == XCB_REPARENT_NOTIFY) {
                    const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(ev);
                    m_clientOf[r->parent] = r->window;
                } else if (type == XCB_MAP_NOTIFY) {
                    const auto *m = reinterpret_cast<xcb_map_notify_event_t *>(ev);
                    const auto client = m_clientOf.find(m->window);
                    const xcb_window_t w = client != m_clientOf.end() ? client->second : m->window;
                    if (!m->override_redirect && windowPid(w) == pid) {
                        found = windowTitle(w).starts_with(title);
                        others += !found;
                    }
                }
                std::free(ev);
                if (found)
                    return Mapped{seen, others};
            }
            if (xcb_connection_has_error(m_conn))
                return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, int(left));
        }
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    std::string property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
    {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_conn, xcb_get_property(m_conn, 0, w, name, type, 0, 256), nullptr);
        std::string value;
        if (r)
            value.assign(static_cast<const char *>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        std::free(r);
        return value;
    }

    pid_t windowPid(xcb_window_t w)
    {
        const std::string v = property(w, m_pidAtom, XCB_ATOM_CARDINAL);
        uint32_t pid = 0;
        if (v.size() >= sizeof pid)
            std::memcpy(&pid, v.data(), sizeof pid);
        return pid_t(pid);
    }

    // Empty for a window without a title of its own (Qt gives it the
    // application's name in _NET_WM_NAME only).
    std::string windowTitle(xcb_window_t w) { return property(w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY); }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    std::map<xcb_window_t, xcb_window_t> m_clientOf;   // window manager frame -> the window in it
};

// Ends a process this bench started: SIGTERM, the way a desktop ends it; SIGKILL
// when it has not ended within the bound.
void End(pid_t pid)
{
    kill(pid, SIGTERM);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kStartBoundMs);
    for (;;) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return;
        if (Clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        usleep(5000);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0)
        return BareWindow(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    // A fresh home: every start finds what a first start finds, and the
    // operator's settings stay as they are.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/.config"), 1);
    setenv("XDG_CACHE_HOME", qPrintable(home.path() + "/.cache"), 1);
    const QString runtime = home.path() + "/runtime";
    if (mkdir(qPrintable(runtime), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);

    XSession session(QSize(1600, 1000));
    if (!session.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 2;
    }
    MapWatch watch;
    if (!watch.open()) {
        std::fprintf(stderr, "no connection to the X server\n");
        return 2;
    }

    struct Subject {
        const char *name;
        std::vector<std::string> argv;
        std::vector<double> ms;
        std::string title;   // how its main window's title starts
    };
    // The bare window is this bench again, by its own path.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        std::fprintf(stderr, "cannot find the bench itself\n");
        return 2;
    }
    const std::string program = argc > 2 ? argv[2] : MT_PROGRAM;
    Subject subjects[] = {{"program", {program}, {}, "Modbus Tool V"},
                          {"bare window", {self, "--bare-window"}, {}, "bare"}};

    std::printf("exec to main window mapped, Xvfb + openbox, %d rounds, order swapped each round\n", rounds);
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            Subject &s = subjects[(round + k) % 2];
            const Clock::time_point start = Clock::now();
            const pid_t pid = Spawn(s.argv);
            if (pid < 0) {
                std::fprintf(stderr, "cannot start %s\n", s.argv[0].c_str());
                return 2;
            }
            const auto mapped = watch.waitForMap(pid, s.title);
            End(pid);
            if (!mapped) {
                std::fprintf(stderr, "%s showed no window\n", s.name);
                return 1;
            }
            const double ms = std::chrono::duration<double, std::milli>(mapped->at - start).count();
            s.ms.push_back(ms);
            std::printf("round %d  %-12s %8.1f ms", round + 1, s.name, ms);
            if (mapped->before)
                std::printf("  (%d other windows mapped before it)", mapped->before);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    for (const Subject &s : subjects)
        std::printf("%-12s median %8.1f ms\n", s.name, Median(s.ms));
    std::printf("ratio program / bare window: %.2f\n", Median(subjects[0].ms) / Median(subjects[1].ms));
    return 0;
}
