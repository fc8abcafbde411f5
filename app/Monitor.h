// The three monitor chart windows: one line series over a date-time axis.
#pragma once

#include "app/core/monitortrace.h"

#include <utility>

#include <QDateTime>
#include <QRectF>
#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    TMonitorForm(const QString &objectName, const QString &title, const QColor &colour);

    // Shows the window as window `index` (0..2) of `owner`: above it, and where
    // it covers none of the owner's controls, beside or below the owner when the
    // screen has room, else over the free part of the owner's page `page`.
    void OpenBeside(QWidget *owner, QWidget *page, int index);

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
    void Redraw();

    QDateTimeAxis *m_time;
    QValueAxis *m_left;
    MonitorTrace m_trace;
    std::pair<QDateTime, QDateTime> m_emptyTime;   // the axes of a window without points
    std::pair<double, double> m_emptyValue;
    QRectF m_drawnArea;   // the plot area the drawn points were chosen for
    bool m_redrawPending = false;
};

// Where a window of `size` (frame included) goes as window `index` of an owner
// whose frame is `owner` on a screen whose free area is `screen`; `free` is the
// part of the owner it may cover (empty: none). Cascaded once the places run out.
QRect MonitorPlace(const QRect &owner, const QRect &screen, QSize size, QSize minimum, int index, const QRect &free);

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
