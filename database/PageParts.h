// Pieces shared by the database's pages.
#pragma once

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(name);
    return w;
}

// A two-column grid of captions and values, read-only and disabled: the
// operator neither selects nor edits in it.
inline QTableWidget *ValueGrid(const char *name, int rows)
{
    auto *grid = named(new QTableWidget(rows, 2), name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(100);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setEnabled(false);
    return grid;
}

// Both columns as wide as their texts need (never narrower than they were),
// every row in view without scrolling.
inline void FitValueGrid(QTableWidget *grid)
{
    for (int column = 0; column < 2; ++column) {
        const int before = grid->columnWidth(column);
        grid->resizeColumnToContents(column);
        grid->setColumnWidth(column, std::max(before, grid->columnWidth(column) + 4));
    }
    const int frame = 2 * grid->frameWidth();
    grid->setMinimumWidth(grid->columnWidth(0) + grid->columnWidth(1) + grid->verticalScrollBar()->sizeHint().width()
                          + frame);
    grid->setMinimumHeight(grid->rowCount() * grid->verticalHeader()->defaultSectionSize() + frame);
}

// Empties column `column` of every row.
inline void ClearColumn(QTableWidget *grid, int column)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        delete grid->takeItem(row, column);
}

inline void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->setItem(row, column, new QTableWidgetItem(text));
}
