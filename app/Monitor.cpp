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
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <cmath>
#include <vector>

TMonitorForm::TMonitorForm(const QString &objectName, const QString &title, const QColor &colour)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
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
    m_labelColour = m_time->labelsColor();
    ShowEmptyAxes();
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
    m_time->setLabelsColor(m_labelColour);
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
    ShowEmptyAxes();
}

// Without points there is no time to show (the empty range would read
// "00:00:00" at every tick): the labels are not drawn, but keep their room, so
// that the plot does not move when the first point comes.
void TMonitorForm::ShowEmptyAxes()
{
    m_time->setLabelsColor(Qt::transparent);
}

void TMonitorForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

std::vector<MonitorArea> MonitorAreas(const QRect &owner, const QRect &screen, const std::vector<QRect> &onPage)
{
    std::vector<MonitorArea> areas;
    // Beside the owner: the screen's full height; below and above: its full width.
    areas.push_back({QRect(QPoint(owner.right() + 1, screen.top()), screen.bottomRight()), Qt::AlignLeft});
    areas.push_back({QRect(screen.topLeft(), QPoint(owner.left() - 1, screen.bottom())), Qt::AlignRight});
    areas.push_back({QRect(QPoint(screen.left(), owner.bottom() + 1), screen.bottomRight()), Qt::AlignTop});
    areas.push_back({QRect(screen.topLeft(), QPoint(screen.right(), owner.top() - 1)), Qt::AlignBottom});
    for (const QRect &r : onPage)
        areas.push_back({r & screen, Qt::AlignLeft});
    return areas;
}

namespace {

// The places an area holds: as many as three windows, each as large as `size`
// allows, else shrunk toward `minimum` so that more fit.
std::vector<QRect> PlacesIn(const MonitorArea &area, QSize size, QSize minimum)
{
    const QRect r = area.rect;
    if (r.width() < minimum.width() || r.height() < minimum.height())
        return {};
    struct Cut {
        int columns, rows, w, h;
    };
    std::optional<Cut> best;
    for (int want = 3; want >= 1 && !best; --want)
        for (int columns = 1; columns <= want; ++columns) {
            const int rows = (want + columns - 1) / columns;
            const int w = std::min(size.width(), r.width() / columns);
            const int h = std::min(size.height(), r.height() / rows);
            if (w < minimum.width() || h < minimum.height())
                continue;
            if (!best || w * h > best->w * best->h)
                best = Cut{columns, rows, w, h};
        }
    if (!best)
        return {};
    // Full-sized windows take what room there is for more of them.
    const int columns = std::max(best->columns, r.width() / best->w);
    const int rows = std::max(best->rows, r.height() / best->h);
    const int x0 = area.toward & Qt::AlignRight ? r.right() + 1 - columns * best->w : r.left();
    const int y0 = area.toward & Qt::AlignBottom ? r.bottom() + 1 - rows * best->h : r.top();
    std::vector<QRect> places;
    // Column by column beside the owner, row by row below and above it.
    const bool byColumns = area.toward & (Qt::AlignLeft | Qt::AlignRight);
    for (int i = 0; i < columns * rows; ++i) {
        const int c = byColumns ? i / rows : i % columns;
        const int row = byColumns ? i % rows : i / columns;
        places.emplace_back(x0 + c * best->w, y0 + row * best->h, best->w, best->h);
    }
    return places;
}

bool Clear(const QRect &place, const std::vector<QRect> &taken)
{
    return std::none_of(taken.begin(), taken.end(), [&](const QRect &t) { return t.intersects(place); });
}

} // namespace

QRect MonitorPlace(const std::vector<MonitorArea> &areas, const QRect &screen, const QRect &owner, QSize size,
                   QSize minimum, int index, const std::vector<QRect> &taken)
{
    std::vector<QRect> places;
    for (const MonitorArea &area : areas)
        for (const QRect &place : PlacesIn(area, size, minimum))
            places.push_back(place);
    for (size_t k = 0; k < places.size(); ++k) {
        const QRect &place = places[(size_t(index) + k) % places.size()];
        if (Clear(place, taken))
            return place;
    }
    // No room left: a spot at the smallest size, off the owner if there is one.
    std::optional<QRect> over;
    for (int y = screen.top(); y + minimum.height() - 1 <= screen.bottom(); y += minimum.height() / 2)
        for (int x = screen.left(); x + minimum.width() - 1 <= screen.right(); x += minimum.width() / 2) {
            const QRect spot(QPoint(x, y), minimum);
            if (!Clear(spot, taken))
                continue;
            if (!spot.intersects(owner))
                return spot;
            if (!over)
                over = spot;
        }
    return over.value_or(QRect(screen.topLeft(), minimum));
}

namespace {

// The parts of `page` (screen coordinates) that hold no control: right of and
// below its controls.
std::vector<QRect> FreePartsOf(QWidget *page)
{
    if (!page || !page->isVisible())
        return {};
    QRect used;
    for (QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow())
            used |= child->geometry();
    const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
    if (used.isNull())
        return {area};
    const QRect usedOnScreen(page->mapToGlobal(used.topLeft()), used.size());
    constexpr int gap = 12;
    return {QRect(QPoint(usedOnScreen.right() + 1 + gap, area.top()), area.bottomRight()),
            QRect(QPoint(area.left(), usedOnScreen.bottom() + 1 + gap), area.bottomRight())};
}

// The frames of the owner's other monitor windows on show.
std::vector<QRect> OtherMonitors(QWidget *owner, const QWidget *self)
{
    std::vector<QRect> taken;
    for (auto *other : owner->findChildren<TMonitorForm *>(Qt::FindDirectChildrenOnly))
        if (other != self && other->isVisible())
            taken.push_back(other->frameGeometry());
    return taken;
}

} // namespace

void TMonitorForm::OpenBeside(QWidget *owner, QTabWidget *pages, int index)
{
    m_index = index;
    if (owner && pages && (m_owner != owner || m_pages != pages)) {
        m_owner = owner;
        m_pages = pages;
        // After the turn the new page is laid out.
        connect(pages, &QTabWidget::currentChanged, this,
                [this] { QMetaObject::invokeMethod(this, &TMonitorForm::FollowPage, Qt::QueuedConnection); });
    }
    if (!isVisible() && owner) {
        // Keep the window manager's frame out of the sums: the owner's tells its size.
        const QSize frame = owner->frameGeometry().size() - owner->size();
        const QScreen *screen = owner->screen();
        const QRect screenArea = screen ? screen->availableGeometry() : owner->frameGeometry();
        const QRect place = MonitorPlace(
            MonitorAreas(owner->frameGeometry(), screenArea, FreePartsOf(pages ? pages->currentWidget() : nullptr)),
            screenArea, owner->frameGeometry(), QSize(589, 222) + frame, minimumSize() + frame, index,
            OtherMonitors(owner, this));
        resize(place.size() - frame);
        move(place.topLeft());
    }
    show();
    raise();
}

// A window over its owner moves off the controls of the page the owner turned to.
void TMonitorForm::FollowPage()
{
    if (!isVisible() || !m_owner || !m_pages || !frameGeometry().intersects(m_owner->frameGeometry()))
        return;
    const QSize frame = frameGeometry().size() - size();
    const QScreen *screen = m_owner->screen();
    const QRect screenArea = screen ? screen->availableGeometry() : m_owner->frameGeometry();
    const QRect place =
        MonitorPlace(MonitorAreas(m_owner->frameGeometry(), screenArea, FreePartsOf(m_pages->currentWidget())),
                     screenArea, m_owner->frameGeometry(), QSize(589, 222) + frame, minimumSize() + frame, m_index,
                     OtherMonitors(m_owner, this));
    resize(place.size() - frame);
    move(place.topLeft());
}
