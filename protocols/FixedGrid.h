// The plain string grids of the protocol windows: no headers, no scroll
// bars, every cell an item from the start.
#pragma once

#include <QHeaderView>
#include <QTableWidget>

inline QTableWidget *FixedGrid(const char *name, int rows, int columns, int columnWidth = 100, int rowHeight = 20)
{
    auto *g = new QTableWidget(rows, columns);
    g->setObjectName(name);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->horizontalHeader()->setDefaultSectionSize(columnWidth);
    g->verticalHeader()->setDefaultSectionSize(rowHeight);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setMinimumSize(columns * columnWidth + 4, rows * rowHeight + 4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            g->setItem(r, c, new QTableWidgetItem);
    return g;
}
