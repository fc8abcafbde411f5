#include "app/Monitor.h"

#include "platform/localisation.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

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
    m_emptyTime = {m_time->min(), m_time->max()};
    m_emptyValue = {m_left->min(), m_left->max()};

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
    // Labels in whole seconds: never closer than a second, or they repeat.
    m_time->setTickCount(std::clamp(int((last - first) / 1000.0) + 1, 2, 5));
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
    // Opened again it starts empty, its axes too.
    m_time->setRange(m_emptyTime.first, m_emptyTime.second);
    m_time->setTickCount(5);
    m_left->setRange(m_emptyValue.first, m_emptyValue.second);
}

void TMonitorForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

QRect MonitorPlace(const QRect &owner, const QRect &screen, QSize size, QSize minimum, int index, const QRect &free)
{
    std::vector<QRect> places;
    // Columns beside the owner, rows below and above it, as the screen has room;
    // a window is narrowed or lowered to its minimum to fit.
    auto column = [&](int left, int width) {
        if (width < minimum.width())
            return;
        const int w = std::min(width, size.width());
        const int x = left < owner.left() ? left + width - w : left;
        for (int y = std::max(owner.top(), screen.top()); y + size.height() - 1 <= screen.bottom(); y += size.height())
            places.emplace_back(x, y, w, size.height());
    };
    auto row = [&](int top, int height) {
        if (height < minimum.height())
            return;
        const int h = std::min(height, size.height());
        const int y = top < owner.top() ? top + height - h : top;
        for (int x = std::max(owner.left(), screen.left()); x + minimum.width() - 1 <= screen.right(); x += size.width())
            places.emplace_back(x, y, std::min(size.width(), screen.right() - x + 1), h);
    };
    column(owner.right() + 1, screen.right() - owner.right());
    column(screen.left(), owner.left() - screen.left());
    row(owner.bottom() + 1, screen.bottom() - owner.bottom());
    row(screen.top(), owner.top() - screen.top());
    if (free.width() >= minimum.width() && free.height() >= minimum.height()) {
        const int w = std::min(size.width(), free.width());
        const int h = std::min(size.height(), free.height());
        for (int y = free.top(); y + h - 1 <= free.bottom(); y += h)
            places.emplace_back(free.left(), y, w, h);
    }
    if (index < int(places.size()))
        return places[size_t(index)];
    // No room left: cascaded from the first place, or from the owner's corner.
    const QRect first = places.empty() ? QRect(owner.topLeft(), size) : places.front();
    const int step = 30 * (index - int(places.size()) + 1);
    return first.translated(step, step);
}

void TMonitorForm::OpenBeside(QWidget *owner, QWidget *page, int index)
{
    if (!isVisible() && owner) {
        // Keep the window manager's frame out of the sums: the owner's tells its size.
        const QSize frame = owner->frameGeometry().size() - owner->size();
        QRect free;
        if (page && page->isVisible()) {
            // The page's part right of its controls.
            QRect used;
            for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    used |= child->geometry();
            const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
            const int left = used.isNull() ? area.left() : page->mapToGlobal(used.topRight()).x() + 12;
            free = QRect(QPoint(left, area.top()), area.bottomRight());
        }
        const QScreen *screen = owner->screen();
        const QRect screenArea = screen ? screen->availableGeometry() : owner->frameGeometry();
        const QRect place = MonitorPlace(owner->frameGeometry(), screenArea, size() + frame, minimumSize() + frame,
                                         index, free);
        resize(place.size() - frame);
        move(place.topLeft());
    }
    show();
    raise();
}
