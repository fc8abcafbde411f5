/*
 * Keeps every appended chart point, a running Y range, and a pyramid of minimum/maximum summaries
 * over aligned power-of-two blocks, which append extends as each block fills. extremes() combines
 * single points with the largest aligned blocks that fit to find a range's lowest and highest
 * point in few steps. drawn() cuts the points into pixel columns by binary search on x, which
 * relies on x never decreasing, and keeps at most four points per column.
 */
#include "app/core/monitortrace.h"

#include <algorithm>
#include <bit>

namespace {
// Points per block: 2 at level 0, 4 at level 1, 2^(k+1) at level k.
size_t blockSize(size_t level) { return size_t(2) << level; }
} // namespace

void MonitorTrace::append(double x, double y)
{
    if (m_points.empty()) {
        m_minY = m_maxY = y;
    } else {
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
    }
    m_points.push_back({x, y});
    const size_t n = m_points.size();
    // Each block this point completes; on average one per point.
    for (size_t level = 0; n % blockSize(level) == 0; ++level) {
        if (m_blocks.size() <= level)
            m_blocks.emplace_back();
        const size_t j = n / blockSize(level) - 1;
        Extremes e;
        if (level == 0) {
            e = {m_points[2 * j].y(), m_points[2 * j].y(), qsizetype(2 * j), qsizetype(2 * j)};
            merge(e, {y, y, qsizetype(2 * j + 1), qsizetype(2 * j + 1)});
        } else {
            e = m_blocks[level - 1][2 * j];
            merge(e, m_blocks[level - 1][2 * j + 1]);
        }
        m_blocks[level].push_back(e);
    }
}

void MonitorTrace::clear()
{
    m_points.clear();
    m_blocks.clear();
    m_minY = m_maxY = 0;
}

void MonitorTrace::merge(Extremes &into, const Extremes &next)
{
    // `next` lies to the right: on a tie the earlier point stays.
    if (next.min < into.min) {
        into.min = next.min;
        into.minAt = next.minAt;
    }
    if (next.max > into.max) {
        into.max = next.max;
        into.maxAt = next.maxAt;
    }
}

MonitorTrace::Extremes MonitorTrace::extremes(qsizetype from, qsizetype to) const
{
    const double y0 = m_points[size_t(from)].y();
    Extremes e{y0, y0, from, from};
    size_t i = size_t(from) + 1;
    while (i < size_t(to)) {
        // The largest block that starts at i and ends within the range.
        const int level = std::min(std::countr_zero(i), int(std::bit_width(size_t(to) - i)) - 1);
        if (level == 0) {
            const double y = m_points[i].y();
            merge(e, {y, y, qsizetype(i), qsizetype(i)});
            ++i;
        } else {
            merge(e, m_blocks[size_t(level) - 1][i >> level]);
            i += size_t(1) << level;
        }
    }
    return e;
}

QList<QPointF> MonitorTrace::drawn(double origin, double perColumn, int columns) const
{
    columns = std::max(columns, 1);
    const qsizetype n = size();
    if (n <= columns)
        return QList<QPointF>(m_points.begin(), m_points.end());

    QList<QPointF> out;
    out.reserve(4 * qsizetype(columns));
    qsizetype from = 0;
    for (int c = 0; c < columns && from < n; ++c) {
        qsizetype to = n;
        if (c + 1 < columns) {
            const double edge = origin + perColumn * (c + 1);
            to = std::lower_bound(m_points.begin() + from, m_points.end(), edge,
                                  [](const QPointF &p, double x) { return p.x() < x; }) -
                 m_points.begin();
        }
        if (to == from)
            continue;
        const Extremes e = extremes(from, to);
        // The four indices never decrease, so comparing each with the previous pick drops every
        // repeat.
        const qsizetype picks[4] = {from, std::min(e.minAt, e.maxAt), std::max(e.minAt, e.maxAt), to - 1};
        qsizetype previous = -1;
        for (qsizetype i : picks)
            if (i != previous) {
                out.append(m_points[size_t(i)]);
                previous = i;
            }
        from = to;
    }
    return out;
}
