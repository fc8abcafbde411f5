/*
 * Places labels over chosen columns of a table widget. place() is rerun whenever the grid moves,
 * resizes or is shown, a header section is resized, this strip's own geometry changes, or a title
 * asks for a new layout. Besides moving the labels, it widens columns and the grid's minimum width
 * so every title fits.
 */
#include "app/GridColumnTitles.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

// The labels are reparented to this strip. The strip's height is that of the tallest label; for
// example, labels 18 and 22 pixels high give a height of 22.
GridColumnTitles::GridColumnTitles(QTableWidget *grid, std::vector<std::pair<int, QLabel *>> titles)
    : m_grid(grid), m_titles(std::move(titles))
{
    int height = 0;
    for (const auto &[column, title] : m_titles) {
        title->setParent(this);
        height = std::max(height, title->sizeHint().height());
    }
    setMinimumHeight(height);
    m_grid->installEventFilter(this);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { place(); });
}

bool GridColumnTitles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void GridColumnTitles::resizeEvent(QResizeEvent *) { place(); }
void GridColumnTitles::moveEvent(QMoveEvent *) { place(); }
void GridColumnTitles::showEvent(QShowEvent *) { place(); }

bool GridColumnTitles::event(QEvent *event)
{
    // A title whose text changed asks its parent for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

void GridColumnTitles::place()
{
    for (const auto &[column, title] : m_titles) {
        // A column is never narrower than its title (the unit text changes with the range).
        const int needed = title->sizeHint().width() + 4;
        // Columns are only widened, never narrowed. For example, a title 60 pixels wide forces its
        // column to at least 64.
        if (m_grid->columnWidth(column) < needed)
            m_grid->setColumnWidth(column, needed);
        const QPoint inGrid(m_grid->columnViewportPosition(column), 0);
        // The column's viewport position is mapped through the window into this widget's
        // coordinates, so it works whatever widgets lie between the grid and the strip.
        const QPoint left = mapFrom(window(), m_grid->viewport()->mapTo(window(), inGrid));
        title->setGeometry(left.x() + 2, 0, m_grid->columnWidth(column) - 2, height());
    }
    // A grid without scroll bars shows all its columns, the widened ones too.
    if (m_grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) {
        int columns = 0;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            columns += m_grid->columnWidth(c);
        // The needed width is the sum of the column widths, plus the frame on both sides, plus the
        // row header when it is visible. For example, columns of 100 and 64 with a 1-pixel frame
        // need 166.
        const int needed = columns + 2 * m_grid->frameWidth()
                           + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
        if (m_grid->minimumWidth() < needed)
            m_grid->setMinimumWidth(needed);
    }
}
