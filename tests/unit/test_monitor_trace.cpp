// The line a monitor chart draws from all its points.
#include "app/core/monitortrace.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

// Per column by plain scanning: first, earliest lowest, earliest highest and last
// point, in their order. Columns are `width` wide from x = 0, so integer x values
// fall into them without rounding questions.
QList<QPointF> scanned(const std::vector<QPointF> &points, int columns, double width)
{
    // Brace-initialised with a size, so this is one empty list of point indices per column, not a
    // one-element vector.
    std::vector<std::vector<size_t>> inColumn{size_t(columns)};
    for (size_t i = 0; i < points.size(); ++i)
        inColumn[size_t(std::min(columns - 1, int(std::floor(points[i].x() / width))))].push_back(i);
    QList<QPointF> out;
    for (const std::vector<size_t> &idx : inColumn) {
        if (idx.empty())
            continue;
        // Both start at the column's first index and change only on a strictly lower or higher y,
        // so among equal extremes the earliest wins.
        size_t lo = idx.front(), hi = idx.front();
        for (size_t i : idx) {
            if (points[i].y() < points[lo].y())
                lo = i;
            if (points[i].y() > points[hi].y())
                hi = i;
        }
        // The set sorts the four indices and drops repeats, so a column gives one to four points
        // in their original order; a column holding one point gives just that point.
        for (size_t i : std::set<size_t>{idx.front(), lo, hi, idx.back()})
            out.append(points[i]);
    }
    return out;
}

// Appends the points in the given order, the same order that scanned reads them in.
MonitorTrace traceOf(const std::vector<QPointF> &points)
{
    MonitorTrace trace;
    for (const QPointF &p : points)
        trace.append(p.x(), p.y());
    return trace;
}

// One scenario: how many columns, how wide they are, and a generator, so each case builds its
// points only when it runs.
struct Case {
    const char *name;
    int columns;
    double width;   // x units per column
    std::function<std::vector<QPointF>()> points;
};

// x runs 0, 1, 2 and so on; each y step is uniform in [-0.5, 0.5), and the fixed seed makes every
// run draw the same walk.
std::vector<QPointF> randomWalk(int n, quint32 seed)
{
    QRandomGenerator gen(seed);
    std::vector<QPointF> p;
    double y = 0;
    for (int i = 0; i < n; ++i) {
        y += gen.generateDouble() - 0.5;
        p.push_back({double(i), y});
    }
    return p;
}

TEST(MonitorTrace, DrawnLineKeepsEachColumnsFirstLowestHighestAndLast)
{
    // The spike case puts its single 9 at x = 61234, inside column 306 (61234 / 200 = 306.17). The
    // burst case stacks 1000 points on each x = burst × 997, so burst 1 fills column 9 and columns
    // 1 to 8 stay empty. The step case holds each of 0, 1 and 2 for 777 points, which leaves many
    // columns whose lowest and highest values tie.
    const Case cases[] = {
        {"one point more than columns", 500, 2, [] { return randomWalk(501, 1); }},
        {"random walk of 100003 points", 537, 187, [] { return randomWalk(100003, 2); }},
        {"flat with one spike", 500, 200,
         [] {
             std::vector<QPointF> p;
             for (int i = 0; i < 100000; ++i)
                 p.push_back({double(i), i == 61234 ? 9.0 : 1.0});
             return p;
         }},
        {"bursts at one time with empty columns between", 400, 100,
         [] {
             QRandomGenerator gen(3);
             std::vector<QPointF> p;
             for (int burst = 0; burst < 40; ++burst)
                 for (int i = 0; i < 1000; ++i)
                     p.push_back({burst * 997.0, gen.bounded(50.0)});
             return p;
         }},
        {"steps with equal values", 300, 40,
         [] {
             std::vector<QPointF> p;
             for (int i = 0; i < 12000; ++i)
                 p.push_back({double(i), double((i / 777) % 3)});
             return p;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPointF> points = c.points();
        const QList<QPointF> drawn = traceOf(points).drawn(0, c.width, c.columns);
        EXPECT_EQ(drawn, scanned(points, c.columns, c.width));
        // scanned keeps at most four points per column, so the drawn line stays within four times
        // the column count, whatever the number of points.
        EXPECT_LE(drawn.size(), 4 * c.columns);
    }
}

// With 500 columns 2000 wide, every x from 0 to 499 falls in column 0, where a scan would keep at
// most four points. Expecting all n points back shows that drawn returns every point when there
// are no more points than columns.
TEST(MonitorTrace, NoMorePointsThanColumnsAreAllDrawn)
{
    for (int n : {1, 2, 299, 500}) {
        SCOPED_TRACE(n);
        std::vector<QPointF> points = randomWalk(n, 4);
        // Several points at one time still each get drawn.
        if (n > 10)
            points[5].setX(points[4].x());
        const QList<QPointF> drawn = traceOf(points).drawn(0, 2000, 500);
        EXPECT_EQ(drawn, QList<QPointF>(points.begin(), points.end()));
    }
}

TEST(MonitorTrace, ASpikeAmongFlatValuesIsDrawnAtAnyWidth)
{
    std::vector<QPointF> points;
    for (int i = 0; i < 100000; ++i)
        points.push_back({double(i) * 1000, i == 77777 ? -4.0 : 2.0});
    const MonitorTrace trace = traceOf(points);
    for (int columns : {1, 2, 401, 589, 1920}) {
        SCOPED_TRACE(columns);
        // The width is the last x divided by the column count, so the final point sits exactly on
        // the right edge of the last column; for 401 columns that is 99999000 / 401 ≈ 249374.06.
        const QList<QPointF> drawn = trace.drawn(0, points.back().x() / columns, columns);
        EXPECT_TRUE(drawn.contains(QPointF(77777000.0, -4.0)));
        EXPECT_EQ(drawn.front(), points.front());
        EXPECT_EQ(drawn.back(), points.back());
    }
}

TEST(MonitorTrace, ClearedTraceStartsAfresh)
{
    MonitorTrace trace = traceOf(randomWalk(5000, 5));
    trace.clear();
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(trace.size(), 0);

    std::vector<QPointF> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back({double(i), 10.0 + (i % 7)});
    for (const QPointF &p : points)
        trace.append(p.x(), p.y());
    EXPECT_EQ(trace.size(), 3000);
    // The new y values cycle through 10 to 16, so these bounds hold only if clearing also dropped
    // the random walk's extremes.
    EXPECT_EQ(trace.minY(), 10.0);
    EXPECT_EQ(trace.maxY(), 16.0);
    // 3000 points with x from 0 to 2999, over 100 columns 30 wide, put exactly 30 points in each
    // column.
    EXPECT_EQ(trace.drawn(0, 30, 100), scanned(points, 100, 30));
}

} // namespace
