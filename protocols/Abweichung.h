// The deviation dialog of the tolerance check.
#pragma once

#include "protocols/core/test_values.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TAbweichungen : public QDialog {
    Q_OBJECT
public:
    explicit TAbweichungen(QWidget *parent = nullptr);

    QLabel *Label7;
    QLabel *Label8;
    QTableWidget *StringGrid1;   // range 1: reference, measured value, deviation
    QTableWidget *StringGrid2;   // range 2
    QPlainTextEdit *Memo1;
    QPushButton *Button1;        // "OK"

    // Empties both grids, lists rows 0..count1-1 of range 1 and 0..count2-1
    // of range 2, deviations above the limit filled light yellow, and shows
    // the dialog modally.
    void ShowDeviations(const TestValueTables &tables, int count1, int count2, float maxToleranz);
    // True when the deviation cell of `row` in `grid` is marked.
    static bool Marked(const QTableWidget *grid, int row);
};

// The tolerance check over entries 0..count1-1 of range 1 and 0..count2-1 of
// range 2: the dialog lists both when one lies above the limit. True when shown.
bool CheckTolerance(const TestValueTables &tables, int count1, int count2, float maxToleranz);
