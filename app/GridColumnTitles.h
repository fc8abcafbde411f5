// Titles that stand above a string grid's columns wherever the layout puts the
// grid and however wide its columns are.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QTableWidget;

class GridColumnTitles : public QWidget {
public:
    // Each title goes over its column; a column is widened to its title.
    GridColumnTitles(QTableWidget *grid, std::vector<std::pair<int, QLabel *>> titles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void showEvent(QShowEvent *) override;
    bool event(QEvent *event) override;

private:
    void place();

    QTableWidget *m_grid;
    std::vector<std::pair<int, QLabel *>> m_titles;
};
