#include "app/Monitor.h"

#include "platform/localisation.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

TMonitorForm::TMonitorForm(const QString &objectName, const QString &title, const QColor &colour)
    : QWidget(nullptr, Qt::Tool)
{
    setObjectName(objectName);
    Localisation::instance().addCaption(this, objectName + ".Caption", "windowTitle", "Real time chart",
                                        "Messdaten Chart");
    resize(589, 222);
    setMinimumSize(400, 140);

    Chart = new QChart;
    Chart->setTitle(title);
    Chart->legend()->hide();
    Series1 = new QLineSeries;
    Series1->setObjectName("Series1");
    Series2 = new QLineSeries;
    Series2->setObjectName("Series2");
    Chart->addSeries(Series1);
    // After adding: the chart's theme recolours a series whose pen still looks like
    // the default one, which a black pen of width 1 does.
    Series1->setPen(QPen(colour, 1));

    m_time = new QDateTimeAxis;
    m_time->setFormat("hh:mm:ss");
    m_time->setGridLineVisible(false);
    m_left = new QValueAxis;
    m_left->setTitleVisible(false);
    Chart->addAxis(m_time, Qt::AlignBottom);
    Chart->addAxis(m_left, Qt::AlignLeft);
    Series1->attachAxis(m_time);
    Series1->attachAxis(m_left);

    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(objectName == "Form1" ? "Chart1" : objectName == "Form2" ? "Chart2" : "Chart3");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ChartView);

    // The drawn points depend on where the plot's pixel columns lie.
    connect(Chart, &QChart::plotAreaChanged, this, [this](const QRectF &area) {
        if (!m_trace.empty() && area != m_drawnArea)
            ScheduleRedraw();
    });
}

void TMonitorForm::SetTitle(const QString &title) { Chart->setTitle(title); }

QString TMonitorForm::Title() const { return Chart->title(); }

void TMonitorForm::AddPoint(double y) { AddPointAt(QDateTime::currentMSecsSinceEpoch(), y); }

void TMonitorForm::AddPointAt(qint64 msecs, double y)
{
    if (!isVisible())
        return;
    // A clock set back must not fold the line over itself.
    const double x = m_trace.empty() ? double(msecs) : std::max(double(msecs), m_trace.last().x());
    m_trace.append(x, y);
    ScheduleRedraw();
}

// Points that come together (three windows per answer, a burst) cost one redraw.
void TMonitorForm::ScheduleRedraw()
{
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    QMetaObject::invokeMethod(this, &TMonitorForm::Redraw, Qt::QueuedConnection);
}

void TMonitorForm::Redraw()
{
    m_redrawPending = false;
    if (m_trace.empty()) {
        Series1->clear();
        return;
    }
    // Automatic axes: follow all the data.
    const double first = m_trace.first().x();
    const double last = std::max(m_trace.last().x(), first + 1000.0);
    const double minY = m_trace.minY(), maxY = m_trace.maxY();
    const double pad = (maxY - minY) * 0.05 + (maxY == minY ? 1.0 : 0.0);
    // Emptied first, so that the new ranges do not lay out the old line once more.
    Series1->clear();
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(first)), QDateTime::fromMSecsSinceEpoch(qint64(last)));
    m_left->setRange(minY - pad, maxY + pad);

    // One column per device pixel the plot covers, aligned to those pixels.
    m_drawnArea = Chart->plotArea();
    const double ratio = ChartView->devicePixelRatioF();
    const double left = m_drawnArea.left() * ratio;
    const double width = std::max(m_drawnArea.width() * ratio, 1.0);
    const double perPixel = (last - first) / width;
    const double firstPixel = std::floor(left);
    const int columns = int(std::floor(left + width) - firstPixel) + 1;
    Series1->replace(m_trace.drawn(first + (firstPixel - left) * perPixel, perPixel, columns));
}

int TMonitorForm::PointCount() const { return int(m_trace.size()); }

void TMonitorForm::FormClose()
{
    m_trace.clear();
    Series1->clear();
}

void TMonitorForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
