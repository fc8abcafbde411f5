// Pieces shared by the database's pages.
#pragma once

#include <QHeaderView>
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
