// Every point of a monitor chart, and the line that draws them at a given width.
#pragma once

#include <QList>
#include <QPointF>
#include <vector>

class MonitorTrace {
public:
    // x must not be below the previous point's x.
    void append(double x, double y);
    void clear();

    qsizetype size() const { return qsizetype(m_points.size()); }
    bool empty() const { return m_points.empty(); }
    const QPointF &at(qsizetype i) const { return m_points[size_t(i)]; }
    const QPointF &first() const { return m_points.front(); }
    const QPointF &last() const { return m_points.back(); }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }

    // The points to draw in `columns` pixel columns, column c holding x from
    // origin + c * perColumn on (the first and last also what lies beyond): all
    // of them when there are no more points than columns, otherwise per column
    // its first, lowest, highest and last point in their order, which rasterises
    // to the same line as the full series.
    QList<QPointF> drawn(double origin, double perColumn, int columns) const;

private:
    struct Extremes {
        double min, max;
        qsizetype minAt, maxAt;
    };
    Extremes extremes(qsizetype from, qsizetype to) const;
    static void merge(Extremes &into, const Extremes &next);

    std::vector<QPointF> m_points;
    // m_blocks[k][j]: extremes of points [j * 2^(k+1), (j+1) * 2^(k+1)), complete blocks only,
    // so any index range is covered by a few blocks whatever the number of points.
    std::vector<std::vector<Extremes>> m_blocks;
    double m_minY = 0, m_maxY = 0;
};
