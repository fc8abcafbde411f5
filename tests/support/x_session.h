// A private X server with a light window manager, for what exists only with
// real frames and the window manager's own placement: Xvfb on a free display
// at a given size, openbox (or metacity, whose title bars are higher) on it.
// Input goes through the X server, so it lands on whichever window is on top
// there, as a person's mouse does.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class XSession {
public:
    // Starts both and points DISPLAY and QT_QPA_PLATFORM at them; call before
    // the application object exists. Both end with the session, or with the
    // test process however it ends.
    // `manager` is "openbox" or "metacity".
    explicit XSession(QSize screen, const QString &manager = "openbox");
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    void StartMetacity();

    pid_t m_server = -1;
    pid_t m_manager = -1;
    int m_managerOut = -1;
    QString m_error;
};

// Starts `argv` (searched in PATH) with `out` (or /dev/null) as its standard
// output and as its descriptor 3, standard input and error on /dev/null; it is
// killed when this process ends.
pid_t Spawn(const std::vector<std::string> &argv, int out = -1);

// A left click at `at` on the screen.
bool XClickAt(QPoint at);
// A double click at `at` on the screen.
bool XDoubleClickAt(QPoint at);
// The left button pressed at `at`, the mouse moved with it held, the button released.
bool XPress(QPoint at);
bool XMoveTo(QPoint to);
bool XRelease();
// Where the X server has the window `window` now (its upper left corner on the
// screen), or none.
std::optional<QPoint> XWindowAt(unsigned long window);
// The value of property `name` of the X window `window` as xprop prints it.
QString XProperty(unsigned long window, const QString &name);
// The windows the window manager manages, bottom first (_NET_CLIENT_LIST_STACKING).
std::vector<unsigned long> XStackingOrder();
