#include "app/Monitor.h"

#include "platform/localisation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTabBar>
#include <QTextEdit>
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
    // These ask the window manager for a close button only. Some (openbox)
    // show minimise and maximise on any resizable window regardless.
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

namespace {

qint64 AreaOf(const QRect &r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// The largest size first, down to `readable`, in a few steps each way.
std::vector<QSize> SizesBetween(QSize size, QSize readable)
{
    std::vector<QSize> sizes;
    constexpr int steps = 3;
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            sizes.emplace_back(size.width() - (size.width() - readable.width()) * i / steps,
                               size.height() - (size.height() - readable.height()) * j / steps);
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](QSize a, QSize b) { return qint64(a.width()) * a.height() > qint64(b.width()) * b.height(); });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

int DistanceBetween(const QRect &a, const QRect &b)
{
    const int dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return dx + dy;
}

// What `frame` covers, or nothing once it is sure to cover more than `bound`:
// what matters most is counted first, so that a worse place costs little.
std::optional<MonitorCover> CoverUnlessWorse(const MonitorScene &scene, const QRect &frame, const MonitorCover *bound)
{
    MonitorCover cover;
    const qint64 onOwner = AreaOf(frame & scene.owner);
    // Right of the page lie only the owner's margin and border.
    const QRect margin(QPoint(scene.page.right() + 1, scene.page.top()), QPoint(scene.owner.right(), scene.page.bottom()));
    cover.window = onOwner - AreaOf(frame & scene.owner & scene.page)
                   - (scene.page.isEmpty() ? 0 : AreaOf(frame & scene.owner & margin));
    cover.owner = onOwner > 0;
    if (bound && cover.window > bound->window)
        return std::nullopt;
    bool tied = bound && cover.window == bound->window;
    for (const QRect &c : scene.controls) {
        cover.controls += AreaOf(frame & c);
        if (tied && cover.controls > bound->controls)
            return std::nullopt;
    }
    tied = tied && cover.controls == bound->controls;
    for (const QRect &m : scene.monitors) {
        const QRect title(m.topLeft(), QSize(m.width(), std::min(scene.frame.top(), m.height())));
        const QRect chart = m.marginsRemoved(scene.frame);
        const qint64 spare = qint64(double(AreaOf(chart)) * (1.0 - kMonitorShownPart));
        cover.titles += AreaOf(frame & title) + std::max<qint64>(0, AreaOf(frame & chart) - spare);
        cover.monitors += AreaOf(frame & m);
    }
    if (tied && cover.titles > bound->titles)
        return std::nullopt;
    for (const QRect &d : scene.displays)
        cover.displays += AreaOf(frame & d);
    return cover;
}

} // namespace

MonitorCover CoverOf(const MonitorScene &scene, const QRect &frame) { return *CoverUnlessWorse(scene, frame, nullptr); }

QRect MonitorPlace(const MonitorScene &scene, QSize size, QSize readable)
{
    const QRect &screen = scene.screen;
    readable = readable.boundedTo(size).boundedTo(screen.size());
    size = size.boundedTo(screen.size());
    // The edges a window may lean on: inside and outside the screen's, the
    // owner's and its page's; outside the controls' and the other windows'.
    // `lefts` are edges a window's right side may touch, `rights` those its left
    // side may, and the same upright.
    std::vector<int> lefts, rights, tops, bottoms;
    auto edges = [&](const QRect &r, bool inside) {
        lefts.push_back(r.left());
        rights.push_back(r.right() + 1);
        tops.push_back(r.top());
        bottoms.push_back(r.bottom() + 1);
        if (inside) {
            rights.push_back(r.left());
            lefts.push_back(r.right() + 1);
            bottoms.push_back(r.top());
            tops.push_back(r.bottom() + 1);
        }
    };
    edges(screen, true);
    edges(scene.owner, true);
    if (!scene.page.isEmpty())
        edges(scene.page, true);
    for (const QRect &r : scene.controls)
        edges(r, false);
    for (const QRect &r : scene.displays)
        edges(r, false);
    for (const QRect &r : scene.monitors)
        edges(r, false);

    struct Best {
        QRect place;
        MonitorCover cover;
        qint64 area;
        int distance;
    };
    std::optional<Best> best;
    auto better = [](const Best &a, const Best &b) {
        if (a.cover != b.cover)
            return a.cover < b.cover;
        if (a.area != b.area)
            return a.area > b.area;
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.place.top() != b.place.top())
            return a.place.top() < b.place.top();
        return a.place.left() < b.place.left();
    };
    for (const QSize s : SizesBetween(size, readable)) {
        std::vector<int> xs, ys;
        for (int x : lefts)
            xs.push_back(x - s.width());
        for (int x : rights)
            xs.push_back(x);
        for (int y : tops)
            ys.push_back(y - s.height());
        for (int y : bottoms)
            ys.push_back(y);
        for (auto *v : {&xs, &ys}) {
            const bool horizontal = v == &xs;
            const int low = horizontal ? screen.left() : screen.top();
            const int high = horizontal ? screen.right() + 1 - s.width() : screen.bottom() + 1 - s.height();
            for (int &c : *v)
                c = std::clamp(c, low, std::max(low, high));
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        for (int y : ys)
            for (int x : xs) {
                const QRect place(QPoint(x, y), s);
                const std::optional<MonitorCover> cover = CoverUnlessWorse(scene, place, best ? &best->cover : nullptr);
                if (!cover)
                    continue;
                const Best candidate{place, *cover, AreaOf(place), DistanceBetween(place, scene.owner)};
                if (!best || better(candidate, *best))
                    best = candidate;
            }
        // Nothing covered: no smaller window does better.
        if (best && best->cover == MonitorCover{})
            break;
    }
    return best ? best->place : QRect(screen.topLeft(), readable);
}

namespace {

// The size monitor windows open at, and the smallest one at which their axes
// still read: below about 150 px of height the value labels turn to "...".
constexpr QSize kOpenSize(589, 222);
constexpr QSize kReadableSize(400, 160);
// Room kept between a window and a control, so both stay easy to hit.
constexpr int kGap = 6;

// A chart: what it shows may be hidden in part, it cannot be pressed.
bool IsDisplay(const QWidget *w) { return qobject_cast<const QGraphicsView *>(w); }

bool IsControl(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractItemView *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QProgressBar *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w) || IsDisplay(w);
}

// The controls a person sees on `parent`'s children, on the screen: what of
// each its parents let show, with a margin; a group box's title as well.
// Charts go to `displays`.
void CollectControls(const QWidget *parent, std::vector<QRect> &out, std::vector<QRect> &displays)
{
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->isWindow())
            continue;
        QRect shown = w->visibleRegion().boundingRect();
        if (auto *box = qobject_cast<QGroupBox *>(w); box && !box->title().isEmpty())
            shown &= QRect(0, 0, box->width(), box->fontMetrics().height() + kGap);
        if (IsControl(w) || qobject_cast<QGroupBox *>(w)) {
            if (!shown.isEmpty())
                (IsDisplay(w) ? displays : out)
                    .emplace_back(QRect(w->mapToGlobal(shown.topLeft()), shown.size()).adjusted(-kGap, -kGap, kGap, kGap));
            if (IsControl(w))
                continue;
        }
        CollectControls(w, out, displays);
    }
}

} // namespace

std::optional<std::vector<QRect>> MonitorPlacesHidingNothing(const MonitorScene &scene, size_t count, QSize size,
                                                             QSize readable)
{
    for (const QSize cap : {size, (size + readable) / 2, readable}) {
        MonitorScene taken = scene;
        std::vector<QRect> places;
        while (places.size() < count) {
            const QRect place = MonitorPlace(taken, cap, readable);
            if (!CoverOf(taken, place).HidesNothing())
                break;
            places.push_back(place);
            taken.monitors.push_back(place);
        }
        if (places.size() == count)
            return places;
    }
    return std::nullopt;
}

std::optional<std::vector<QRect>> MonitorCascade(const MonitorScene &scene, size_t count, QSize size, QSize readable)
{
    if (count == 0)
        return std::vector<QRect>{};
    const QMargins &m = scene.frame;
    const int steps = int(count) - 1;
    struct Best {
        QRect box;
        QPoint step;
        QSize each;
        MonitorCover cover;
    };
    // Where no cascade leaves each chart that part in view, each title bar (with
    // its close box) still does, and then as much of the charts as fits.
    std::optional<Best> best;
    for (const double shown : {kMonitorShownPart, 0.3, 0.2, 0.1, 0.0}) {
        best.reset();
        for (const QSize each : {size, (size + readable) / 2, readable}) {
            const QSize chart = each.shrunkBy(m);
            if (chart.isEmpty())
                continue;
            // What the next window may cover of the chart: right of and below its own corner.
            const qint64 spare = qint64(double(chart.width()) * chart.height() * (1.0 - shown));
            // Across by up to half a chart; then down as little as leaves that part in view,
            // never less than the title bar.
            for (int i = 0; i <= (steps ? 8 : 0); ++i) {
                QPoint step;
                if (steps) {
                    const int dx = std::max(m.left(), chart.width() * i / 16);
                    const int across = each.width() - m.right() - dx;
                    const int below = across > 0 ? int(spare / across) : chart.height();
                    step = QPoint(dx, std::max(m.top(), each.height() - m.bottom() - below));
                }
                const QSize spread(step.x() * steps, step.y() * steps);
                const QRect box = MonitorPlace(scene, each + spread, each + spread);
                if (box.size() != each + spread)
                    continue;
                const Best candidate{box, step, each, CoverOf(scene, box)};
                if (!best || candidate.cover < best->cover
                    || (candidate.cover == best->cover
                        && AreaOf(QRect(QPoint(), each)) > AreaOf(QRect(QPoint(), best->each))))
                    best = candidate;
            }
        }
        if (best && best->cover.HidesOnlyCharts())
            break;
    }
    if (!best || !best->cover.HidesOnlyCharts())
        return std::nullopt;
    std::vector<QRect> places;
    for (int i = 0; i <= steps; ++i)
        places.emplace_back(best->box.topLeft() + best->step * i, best->each);
    return places;
}

void TMonitorForm::OpenBeside(QWidget *owner, QTabWidget *pages)
{
    if (owner && pages && (m_owner != owner || m_pages != pages)) {
        if (m_owner)
            m_owner->removeEventFilter(this);
        if (m_pages)
            disconnect(m_pages, nullptr, this, nullptr);
        m_owner = owner;
        m_pages = pages;
        connect(pages, &QTabWidget::currentChanged, this, &TMonitorForm::ScheduleReconsider);
        // The window manager places and sizes the owner when it likes, maximised too.
        owner->installEventFilter(this);
    }
    std::vector<TMonitorForm *> above;   // what a cascade lays over this one
    if (!isVisible() && owner && pages && !m_placedByUser) {
        const MonitorScene scene = Scene({this});
        const QRect place = MonitorPlace(scene, kOpenSize + FrameExtra(), kReadableSize + FrameExtra());
        if (CoverOf(scene, place).HidesNothing()) {
            PlaceAt(place);
        } else {
            // Room for all of them when the others, as placed by the program, take less.
            std::vector<TMonitorForm *> placed = Movable();
            placed.insert(std::upper_bound(placed.begin(), placed.end(), this, ByName), this);
            // Else over each other, so that each stays in view, when that hides only charts.
            if (Arrange(placed))
                ;
            else if (Cascade(placed))
                above.assign(std::find(placed.begin(), placed.end(), this) + 1, placed.end());
            else
                PlaceAt(place);
        }
    }
    show();
    raise();
    for (TMonitorForm *form : above)
        form->raise();
    WatchPage();
}

bool TMonitorForm::ByName(const TMonitorForm *a, const TMonitorForm *b) { return a->objectName() < b->objectName(); }

// The owner's monitor windows on show that the user has not placed, in their order.
std::vector<TMonitorForm *> TMonitorForm::Movable() const
{
    std::vector<TMonitorForm *> movable;
    for (auto *form : m_owner->findChildren<TMonitorForm *>(Qt::FindDirectChildrenOnly))
        if (form->isVisible() && !form->m_placedByUser)
            movable.push_back(form);
    std::sort(movable.begin(), movable.end(), ByName);
    return movable;
}

// Places `forms` anew so that none hides anything, if they fit so.
bool TMonitorForm::Arrange(const std::vector<TMonitorForm *> &forms) const
{
    const auto places = MonitorPlacesHidingNothing(Scene(forms), forms.size(), kOpenSize + FrameExtra(),
                                                   kReadableSize + FrameExtra());
    if (!places)
        return false;
    for (size_t i = 0; i < forms.size(); ++i)
        forms[i]->PlaceAt((*places)[i]);
    return true;
}

// Places `forms` over each other (see MonitorCascade), each above the one before.
bool TMonitorForm::Cascade(const std::vector<TMonitorForm *> &forms) const
{
    const auto places = MonitorCascade(Scene(forms), forms.size(), kOpenSize + FrameExtra(),
                                       kReadableSize + FrameExtra());
    if (!places)
        return false;
    bool moved = false;
    for (size_t i = 0; i < forms.size(); ++i) {
        moved = moved || forms[i]->frameGeometry() != (*places)[i];
        forms[i]->PlaceAt((*places)[i]);
    }
    // Placed as they were: the user may have raised one since, and keeps it so.
    if (moved)
        for (TMonitorForm *form : forms)
            if (form->isVisible())
                form->raise();
    return true;
}

// The owner, its page and the monitor windows on show but `without`, as they stand.
MonitorScene TMonitorForm::Scene(const std::vector<TMonitorForm *> &without) const
{
    MonitorScene scene;
    const QScreen *screen = m_owner->screen();
    scene.owner = m_owner->frameGeometry();
    scene.screen = screen ? screen->availableGeometry() : scene.owner;
    if (QWidget *page = m_pages->currentWidget(); page && page->isVisible()) {
        scene.page = QRect(page->mapToGlobal(QPoint(0, 0)), page->size());
        CollectControls(page, scene.controls, scene.displays);
    }
    for (auto *other : m_owner->findChildren<TMonitorForm *>(Qt::FindDirectChildrenOnly))
        if (other->isVisible() && std::find(without.begin(), without.end(), other) == without.end())
            scene.monitors.push_back(other->frameGeometry());
    scene.frame = FrameMargins();
    return scene;
}

// What the window manager's frame adds around the window: its own once it
// has one, else the owner's.
QMargins TMonitorForm::FrameMargins() const
{
    const QWidget *framed = frameGeometry() != geometry() || !m_owner ? this : m_owner;
    const QRect frame = framed->frameGeometry(), inside = framed->geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

// What the window manager's frame adds to the window's size.
QSize TMonitorForm::FrameExtra() const
{
    const QMargins m = FrameMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TMonitorForm::PlaceAt(const QRect &frame)
{
    const QSize inside = frame.size() - FrameExtra();
    if (frame.topLeft() == pos() && inside == size())
        return;
    m_requested.emplace_back(frame.topLeft(), inside);
    if (m_requested.size() > 8)
        m_requested.erase(m_requested.begin());
    m_known = QRect(frame.topLeft(), inside);
    if (isVisible()) {
        // One request for both: two would let the window manager answer the
        // first with a place that looks like the user's.
        setGeometry(QRect(frame.topLeft() + (geometry().topLeft() - pos()), inside));
    } else {
        resize(inside);
        move(frame.topLeft());
    }
}

void TMonitorForm::ScheduleReconsider()
{
    if (m_reconsiderPending)
        return;
    m_reconsiderPending = true;
    // After the turn or the resize the owner's page is laid out.
    QMetaObject::invokeMethod(this, &TMonitorForm::Reconsider, Qt::QueuedConnection);
}

// Windows that hide something move: alone if they fit so, else with the others
// the program placed, else each only to a place that hides less.
void TMonitorForm::Reconsider()
{
    m_reconsiderPending = false;
    if (!isVisible() || m_placedByUser || !m_owner || !m_pages)
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    WatchPage();
    const std::vector<TMonitorForm *> movable = Movable();
    std::vector<TMonitorForm *> hiding;
    for (TMonitorForm *form : movable)
        if (!CoverOf(Scene({form}), form->frameGeometry()).HidesNothing())
            hiding.push_back(form);
    if (hiding.empty() || Arrange(hiding) || Arrange(movable) || Cascade(movable))
        return;
    for (TMonitorForm *form : hiding) {
        const MonitorScene scene = Scene({form});
        const QRect place = MonitorPlace(scene, kOpenSize + FrameExtra(), kReadableSize + FrameExtra());
        if (CoverOf(scene, place) < CoverOf(scene, form->frameGeometry()))
            form->PlaceAt(place);
    }
}

// The window manager answers what was asked of it; anything else the user did,
// dragging the window or its edges.
void TMonitorForm::NoteGeometry()
{
    if (!isVisible())
        return;
    const QRect now(pos(), size());
    if (std::find(m_requested.begin(), m_requested.end(), now) == m_requested.end()) {
        m_placedByUser = true;
        return;
    }
    // Framed as asked: the real frame may be larger than supposed.
    if (now == m_known)
        ScheduleReconsider();
}

void TMonitorForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (event->spontaneous())
        NoteGeometry();
}

void TMonitorForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->spontaneous())
        NoteGeometry();
}

// The current page's controls take their places and sizes when the page is
// laid out, and again when what they show changes (a unit that arrives with
// the device's answer widens its column): each such change is followed.
void TMonitorForm::WatchPage()
{
    QWidget *page = m_pages ? m_pages->currentWidget() : nullptr;
    if (page == m_watchedPage)
        return;
    if (m_watchedPage) {
        m_watchedPage->removeEventFilter(this);
        for (QWidget *w : m_watchedPage->findChildren<QWidget *>())
            w->removeEventFilter(this);
    }
    m_watchedPage = page;
    if (!page)
        return;
    page->installEventFilter(this);
    for (QWidget *w : page->findChildren<QWidget *>())
        if (!w->isWindow())
            w->installEventFilter(this);
}

bool TMonitorForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_owner && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)) {
        ScheduleReconsider();
    } else if (watched != m_owner && m_watchedPage) {
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
            && isVisible())
            ScheduleReconsider();
        if (type == QEvent::ChildAdded) {
            auto *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType() && !static_cast<QWidget *>(child)->isWindow()) {
                child->installEventFilter(this);
                for (QWidget *w : child->findChildren<QWidget *>())
                    w->installEventFilter(this);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
