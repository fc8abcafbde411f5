// The three monitor chart windows: one line series over a date-time axis.
#pragma once

#include "app/core/monitortrace.h"

#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QTabWidget;
class QValueAxis;

// What a monitor window should keep clear of, all in screen coordinates.
struct MonitorScene {
    QRect screen;                  // the screen's available area
    QRect owner;                   // the main window's frame
    QRect page;                    // the part of it that shows the current page
    std::vector<QRect> controls;   // the controls of that page
    std::vector<QRect> displays;   // its charts
    std::vector<QRect> monitors;   // the frames of the other monitor windows on show
    QMargins frame;                // what the window manager's frame adds around a monitor, its title bar on top
};

// The part of a monitor's chart that stays in view when others lie over it.
constexpr double kMonitorShownPart = 0.4;

// How much a window covers of what matters, the worst first: of the owner
// above, left of and below its page (title bar, menu bar, tree, status bar), of the page's
// controls, of the other monitors' title bars and the part of their charts
// that stays in view, of the page's charts (a chart half hidden still shows
// the rest, a button under a window cannot be pressed), of the other monitors
// (they can be moved aside, the page cannot); then whether it lies on the
// owner at all.
struct MonitorCover {
    qint64 window = 0, controls = 0, titles = 0, displays = 0, monitors = 0;
    bool owner = false;
    auto operator<=>(const MonitorCover &) const = default;
    // Nothing the user works with lies under it.
    bool HidesNothing() const { return window == 0 && controls == 0 && titles == 0 && displays == 0 && monitors == 0; }
    // It hides only charts, and of the other monitors no more than they can spare.
    bool HidesOnlyCharts() const { return window == 0 && controls == 0 && titles == 0; }
};
MonitorCover CoverOf(const MonitorScene &scene, const QRect &frame);

// The place (frame included) for a monitor window of at most `size` and at least
// `readable` (where its axes still read): on the screen, covering the least by
// MonitorCover; then the largest; then the nearest to the owner, highest, leftmost.
QRect MonitorPlace(const MonitorScene &scene, QSize size, QSize readable);

// Places for `count` windows, one after the other, none hiding anything, each as
// large as all of them can be; none when they do not fit so.
std::optional<std::vector<QRect>> MonitorPlacesHidingNothing(const MonitorScene &scene, size_t count, QSize size,
                                                             QSize readable);

// Places for `count` windows over each other, the lowest first, each the same
// step lower and further right than the one before: each keeps its title bar
// and kMonitorShownPart of its chart in view under those above it, or where no
// such cascade fits, its title bar and as much of its chart as fits. The cascade
// covers as little as it can by MonitorCover; none when it hides more than charts.
std::optional<std::vector<QRect>> MonitorCascade(const MonitorScene &scene, size_t count, QSize size, QSize readable);

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    TMonitorForm(const QString &objectName, const QString &title, const QColor &colour);

    // Shows the window as a window of `owner`, where it covers as little of the
    // owner as it can (see MonitorPlace); where the windows the program placed
    // cannot all lie apart, in a cascade with them (see MonitorCascade), the
    // lowest first. A window the user has moved or resized
    // stays where they put it, also when opened again; the others move off the
    // owner's controls when it turns to another page, moves or changes its size,
    // or a control of the page moves, grows or appears (values that arrive
    // later), and only to a better place.
    void OpenBeside(QWidget *owner, QTabWidget *pages);
    // True once the user has moved or resized the window.
    bool PlacedByUser() const { return m_placedByUser; }
    // True while a move of its own waits to run.
    bool Settling() const { return m_reconsiderPending; }

    void SetTitle(const QString &title);
    QString Title() const;
    // Adds a point at the current time while the window is showing; the window
    // keeps every point until it is closed.
    void AddPoint(double y);
    // The same at a given time, milliseconds since the epoch.
    void AddPointAt(qint64 msecs, double y);
    int PointCount() const;
    void FormClose();

    QChartView *ChartView;
    QChart *Chart;
    QLineSeries *Series1;   // what is drawn of the points, rebuilt from all of them
    QLineSeries *Series2;   // on the right axis, inactive

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ScheduleRedraw();
    void ShowEmptyAxes();
    MonitorScene Scene(const std::vector<TMonitorForm *> &without) const;
    std::vector<TMonitorForm *> Movable() const;
    bool Arrange(const std::vector<TMonitorForm *> &forms) const;
    bool Cascade(const std::vector<TMonitorForm *> &forms) const;
    static bool ByName(const TMonitorForm *a, const TMonitorForm *b);
    QSize FrameExtra() const;
    QMargins FrameMargins() const;
    void ScheduleReconsider();
    void Reconsider();
    void WatchPage();
    void PlaceAt(const QRect &frame);
    void NoteGeometry();
    void Redraw();

    QDateTimeAxis *m_time;
    QValueAxis *m_left;
    MonitorTrace m_trace;
    std::pair<QDateTime, QDateTime> m_emptyTime;   // the axes of a window without points
    std::pair<double, double> m_emptyValue;
    QColor m_labelColour;   // the time labels' colour while there are points
    QRectF m_drawnArea;   // the plot area the drawn points were chosen for
    bool m_redrawPending = false;
    QWidget *m_owner = nullptr;
    QTabWidget *m_pages = nullptr;
    QPointer<QWidget> m_watchedPage;   // whose controls' moves and sizes are followed
    std::vector<QRect> m_requested;   // the last places and sizes asked of the window manager
    QRect m_known;                    // the last of them
    bool m_placedByUser = false;
    bool m_reconsiderPending = false;
};

class TForm1 : public TMonitorForm {
    Q_OBJECT
public:
    TForm1() : TMonitorForm("Form1", "Turbidity [FNU]", Qt::red) {}
};
class TForm2 : public TMonitorForm {
    Q_OBJECT
public:
    TForm2() : TMonitorForm("Form2", "Temperature [°C]", Qt::blue) {}
};
class TForm3 : public TMonitorForm {
    Q_OBJECT
public:
    TForm3() : TMonitorForm("Form3", "Turbidity RAW [mV]", Qt::black) {}
};
