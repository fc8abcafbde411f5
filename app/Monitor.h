// The three monitor chart windows: one line series over a date-time axis.
#pragma once

#include "app/core/monitortrace.h"

#include <utility>
#include <vector>

#include <QDateTime>
#include <QRectF>
#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QTabWidget;
class QValueAxis;

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    TMonitorForm(const QString &objectName, const QString &title, const QColor &colour);

    // Shows the window as window `index` (0..2) of `owner`: above it, beside or
    // below it where the screen has room, else over the free part of the page
    // `pages` shows, and never over another monitor window. Windows over the
    // owner move to the free part of each page it turns to.
    void OpenBeside(QWidget *owner, QTabWidget *pages, int index);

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

private:
    void ScheduleRedraw();
    void ShowEmptyAxes();
    void FollowPage();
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
    int m_index = 0;
};

// A free part of the screen for monitor windows, and the side its windows keep to.
struct MonitorArea {
    QRect rect;
    Qt::Alignment toward;   // right or bottom: close to the owner on that side
};

// The free parts for the monitor windows of an owner whose frame is `owner` on a
// screen whose free area is `screen`, best first: beside, below and above the
// owner, then `onPage` (parts of the owner's page that hold no control).
std::vector<MonitorArea> MonitorAreas(const QRect &owner, const QRect &screen, const std::vector<QRect> &onPage);

// Where window `index` of `size` (frame included) goes: the areas are cut into
// places for three windows, shrunk toward `minimum` where room is short; the
// first place from the index's own on that overlaps none of `taken` (the other
// monitor windows). With none left, the first spot of the screen at `minimum`
// clear of them, off the owner where possible.
QRect MonitorPlace(const std::vector<MonitorArea> &areas, const QRect &screen, const QRect &owner, QSize size,
                   QSize minimum, int index, const std::vector<QRect> &taken);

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
