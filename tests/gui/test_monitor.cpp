// The monitor windows as the operator uses them: opened from the data page, fed
// by the live decoders for hours, closed and opened again.
#include "support/app_fixture.h"

#include "app/Monitor.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTest>
#include <QValueAxis>

#include <cmath>
#include <map>
#include <set>

namespace {

// A shift that started at 06:00 one morning.
const qint64 ShiftStart = QDateTime(QDate(2024, 3, 4), QTime(6, 0)).toMSecsSinceEpoch();

class MonitorTest : public AppFixture {
protected:
    // Opens window 1, 2 or 3 with its button on the data page.
    TMonitorForm *Open(int window)
    {
        TMonitorForm *forms[3] = {Form1, Form2, Form3};
        TMonitorForm *form = forms[window - 1];
        if (!Main()->isVisible()) {
            Main()->DeviceType = 109;
            Main()->show();
            Main()->findChild<QTabWidget *>("PageControl1")->setCurrentWidget(Main()->findChild<QWidget *>("TabSheet5"));
        }
        QTest::mouseClick(Main()->findChild<QPushButton *>(QString("Button%1").arg(11 + window)), Qt::LeftButton);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(WaitUntil([&] { return Chart(form)->plotArea().width() > 100; }, 2000));
        return form;
    }

    static QChartView *View(TMonitorForm *form) { return form->findChild<QChartView *>(); }
    static QChart *Chart(TMonitorForm *form) { return View(form)->chart(); }
    static QLineSeries *Line(TMonitorForm *form)
    {
        return form->findChild<QChartView *>()->chart()->findChild<QLineSeries *>("Series1");
    }
    static QDateTimeAxis *TimeAxis(TMonitorForm *form)
    {
        return qobject_cast<QDateTimeAxis *>(Chart(form)->axes(Qt::Horizontal).value(0));
    }
    static QValueAxis *ValueAxis(TMonitorForm *form)
    {
        return qobject_cast<QValueAxis *>(Chart(form)->axes(Qt::Vertical).value(0));
    }

    // Lets the queued redraws and the chart's layout run.
    static void Settle() { Pump(50); }

    // One point per second from `from` on, as a decoder adds them during live reading.
    static std::vector<QPointF> Feed(TMonitorForm *form, qint64 from, int count, const std::function<double(int)> &value)
    {
        std::vector<QPointF> points;
        for (int i = 0; i < count; ++i) {
            points.push_back({double(from + qint64(i) * 1000), value(i)});
            form->AddPointAt(qint64(points.back().x()), points.back().y());
        }
        return points;
    }

    // Per device pixel column of the plot, as the chart maps x, the column's first,
    // earliest lowest, earliest highest and last point in their order.
    static QList<QPointF> PerPixelColumn(TMonitorForm *form, const std::vector<QPointF> &points)
    {
        const QRectF area = Chart(form)->plotArea();
        const double ratio = View(form)->devicePixelRatioF();
        const double x0 = double(TimeAxis(form)->min().toMSecsSinceEpoch());
        const double x1 = double(TimeAxis(form)->max().toMSecsSinceEpoch());
        std::map<int, std::vector<QPointF>> columns;
        for (const QPointF &p : points)
            columns[int(std::floor((area.left() + (p.x() - x0) / (x1 - x0) * area.width()) * ratio))].push_back(p);
        QList<QPointF> out;
        for (const auto &[column, v] : columns) {
            size_t lo = 0, hi = 0;
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i].y() < v[lo].y())
                    lo = i;
                if (v[i].y() > v[hi].y())
                    hi = i;
            }
            for (size_t i : std::set<size_t>{0, lo, hi, v.size() - 1})
                out.append(v[i]);
        }
        return out;
    }

    static QImage Picture(TMonitorForm *form) { return View(form)->grab().toImage(); }
};

TEST_F(MonitorTest, FewerPointsThanPixelColumnsAreAllDrawnAsGiven)
{
    TMonitorForm *form = Open(2);
    ASSERT_GT(Chart(form)->plotArea().width(), 300);
    // Straight from the clock, as the decoders add them: many share a millisecond.
    std::vector<std::pair<qint64, qint64>> when;
    for (int i = 0; i < 300; ++i) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        form->AddPoint(20.0 + (i % 17) * 0.25);
        when.push_back({before, QDateTime::currentMSecsSinceEpoch()});
    }
    Settle();
    const QList<QPointF> drawn = Line(form)->points();
    ASSERT_EQ(drawn.size(), 300);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].y(), 20.0 + (i % 17) * 0.25);
        EXPECT_GE(drawn[i].x(), double(when[size_t(i)].first));
        EXPECT_LE(drawn[i].x(), double(when[size_t(i)].second));
    }
    EXPECT_EQ(form->PointCount(), 300);
}

TEST_F(MonitorTest, ASpikeAmongAHundredThousandFlatValuesIsDrawn)
{
    TMonitorForm *form = Open(1);
    const std::vector<QPointF> points = Feed(form, ShiftStart, 100000, [](int i) { return i == 63000 ? 12.0 : 5.0; });
    Settle();
    EXPECT_EQ(form->PointCount(), 100000);
    const QList<QPointF> drawn = Line(form)->points();
    EXPECT_LE(drawn.size(), 4 * int(std::ceil(Chart(form)->plotArea().width()) + 1));
    EXPECT_TRUE(drawn.contains(points[63000]));
    EXPECT_EQ(drawn, PerPixelColumn(form, points));

    // On screen: a red stroke from the flat line up to the spike's height.
    const QImage picture = Picture(form);
    const QPointF spike = Chart(form)->mapToPosition(points[63000], Line(form));
    const QPointF flat = Chart(form)->mapToPosition(QPointF(points[63000].x(), 5.0), Line(form));
    int top = picture.height();
    for (int x = int(spike.x()) - 1; x <= int(spike.x()) + 1; ++x)
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) == QColor(Qt::red))
                top = std::min(top, y);
    EXPECT_LT(flat.y() - spike.y(), 200);
    EXPECT_GT(flat.y() - spike.y(), 50);
    EXPECT_NEAR(top, spike.y(), 1.5);
}

TEST_F(MonitorTest, EachPixelColumnKeepsItsExtremesAcrossResizes)
{
    TMonitorForm *form = Open(3);
    QRandomGenerator gen(11);
    double walk = 0;
    const std::vector<QPointF> points =
        Feed(form, ShiftStart, 28800, [&](int) { return walk += gen.generateDouble() - 0.5; });
    Settle();
    const QList<QPointF> narrow = Line(form)->points();
    EXPECT_EQ(narrow, PerPixelColumn(form, points));

    form->resize(1200, 400);
    Settle();
    const QList<QPointF> wide = Line(form)->points();
    EXPECT_EQ(wide, PerPixelColumn(form, points));
    EXPECT_GT(wide.size(), narrow.size() * 3 / 2);

    form->resize(form->minimumSize());
    Settle();
    EXPECT_EQ(Line(form)->points(), PerPixelColumn(form, points));
}

TEST_F(MonitorTest, AxesCoverAllPointsAfterManyAppends)
{
    TMonitorForm *form = Open(2);
    std::vector<QPointF> points;
    QRandomGenerator gen(5);
    // The lowest value comes first and the highest in the middle: both stay in view.
    for (int batch = 0; batch < 40; ++batch) {
        const std::vector<QPointF> more = Feed(form, ShiftStart + qint64(points.size()) * 1000, 500, [&](int i) {
            if (batch == 0 && i == 0)
                return -50.0;
            if (batch == 20 && i == 250)
                return 80.0;
            return gen.bounded(10.0);
        });
        points.insert(points.end(), more.begin(), more.end());
        Settle();
    }
    form->AddPoint(3.0);   // now, hours after the last one
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Settle();

    EXPECT_EQ(form->PointCount(), 20001);
    EXPECT_EQ(TimeAxis(form)->min().toMSecsSinceEpoch(), ShiftStart);
    EXPECT_GE(TimeAxis(form)->max().toMSecsSinceEpoch(), now);
    EXPECT_LE(TimeAxis(form)->max().toMSecsSinceEpoch(), now + 1000);
    EXPECT_LE(ValueAxis(form)->min(), -50.0);
    EXPECT_GE(ValueAxis(form)->max(), 80.0);
    EXPECT_GT(ValueAxis(form)->min(), -50.0 - 0.2 * 130);
    EXPECT_LT(ValueAxis(form)->max(), 80.0 + 0.2 * 130);
    const QList<QPointF> drawn = Line(form)->points();
    EXPECT_TRUE(drawn.contains(points.front()));
    EXPECT_TRUE(drawn.contains(points[20 * 500 + 250]));
    EXPECT_EQ(drawn.back().y(), 3.0);

    // A clock set back: the point is kept, and the line does not run backwards.
    form->AddPointAt(ShiftStart + 1000, 4.0);
    Settle();
    EXPECT_EQ(form->PointCount(), 20002);
    EXPECT_EQ(Line(form)->points().back(), QPointF(drawn.back().x(), 4.0));
}

TEST_F(MonitorTest, ClosingClearsAndReopeningStartsEmpty)
{
    TMonitorForm *form = Open(3);
    const QString title = form->Title();
    Feed(form, ShiftStart, 5000, [](int i) { return i % 50; });
    Settle();
    EXPECT_GT(Line(form)->count(), 0);

    // Points still waiting to be drawn go with the rest.
    Feed(form, ShiftStart + 5000 * 1000, 10, [](int) { return 99.0; });
    form->close();
    EXPECT_EQ(form->PointCount(), 0);
    Settle();
    EXPECT_EQ(Line(form)->count(), 0);
    form->AddPoint(1.0);   // hidden windows take no points
    EXPECT_EQ(form->PointCount(), 0);

    Open(3);
    EXPECT_EQ(form->Title(), title);
    EXPECT_EQ(form->PointCount(), 0);
    Settle();
    EXPECT_EQ(Line(form)->count(), 0);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    form->AddPoint(7.5);
    Settle();
    ASSERT_EQ(Line(form)->count(), 1);
    EXPECT_EQ(Line(form)->at(0).y(), 7.5);
    // The axes follow the new run only.
    EXPECT_GE(TimeAxis(form)->min().toMSecsSinceEpoch(), before);
    EXPECT_GT(ValueAxis(form)->min(), 5.0);
    EXPECT_LT(ValueAxis(form)->max(), 10.0);
}

TEST_F(MonitorTest, EachWindowDrawsItsLineInItsColour)
{
    const struct {
        int window;
        QColor colour;
    } cases[] = {{1, Qt::red}, {2, Qt::blue}, {3, Qt::black}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        TMonitorForm *form = Open(c.window);
        Feed(form, ShiftStart, 600, [](int i) { return i < 300 ? 1.0 : 2.0; });
        Settle();
        const QImage picture = Picture(form);
        const QRect inside = Chart(form)->plotArea().toRect().adjusted(2, 2, -2, -2);
        int ours = 0, others = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel == c.colour)
                    ++ours;
                else if (pixel.saturation() > 60)   // any other coloured line
                    ++others;
            }
        // Two level runs across the plot and the step between them.
        EXPECT_GT(ours, inside.width() * 9 / 10);
        EXPECT_EQ(others, 0);
    }
}

} // namespace
