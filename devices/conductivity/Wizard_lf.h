// The conductivity production wizard "Fert_LF_3" (TabSheet46) with its inner
// pages, as far as the runs over the reference resistors need them: the head
// test on "Fertigung QP", the calibration on "Fertigung CAL" and the customer
// test loop on "TestLoop Kunde". The step flow of "Fertigung 1" builds on it.
#pragma once

#include "devices/conductivity/LfRun.h"

#include <QObject>

#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TLfPages;
class TMainForm;

class TLfWizard : public QObject {
    Q_OBJECT
public:
    TLfWizard(TMainForm *main, TLfPages *pages);

    QWidget *TabSheet46;          // "Fert_LF_3"
    QTabWidget *PageControl2;     // inner pages, tabs hidden
    QWidget *TabSheet47;          // "Fertigung 1"
    QWidget *TabSheet48;          // "Fertigung QP"
    QWidget *TabSheet49;          // "Fertigung CAL"
    QWidget *TabSheet50;          // "Fertigung Expert" (empty)
    QWidget *TabSheet51;          // "TestLoop Kunde"

    // ---- "Fertigung 1": the step buttons that start the runs ----
    QGroupBox *GroupBox5;         // " Prüfschritt "
    QPushButton *Button259;       // "QP-Test"
    QPushButton *Button262;       // "kalibrieren" (hidden and disabled until the step flow allows it)

    // ---- "Fertigung QP" ----
    QTableWidget *StringGrid5;    // range 1: name, counts, min., max.
    QTableWidget *StringGrid6;    // range 2
    QProgressBar *ProgressBar4;
    QProgressBar *ProgressBar5;
    QLineEdit *Edit203;           // "Temperatur Sensor Test"
    QPushButton *Button263;       // "zurück"
    QPushButton *QpCancel;

    // ---- "Fertigung CAL" ----
    QTableWidget *StringGrid7;    // range 1: name, counts
    QTableWidget *StringGrid8;    // range 2
    QProgressBar *ProgressBar6;
    QProgressBar *ProgressBar7;
    QPlainTextEdit *Memo6;        // set 0: range 1 "Tauch"
    QPlainTextEdit *Memo7;        // set 2: range 1 "Rohr"
    QPlainTextEdit *Memo8;        // set 1: range 2 "Tauch"
    QPlainTextEdit *Memo9;        // set 3: range 2 "Rohr"
    QPushButton *Button264;       // "Nass Test"
    QPushButton *Button265;       // "Testprotokoll erstellen"
    QPushButton *Button266;       // "zurück"
    QPushButton *CalibrationCancel;

    // ---- "TestLoop Kunde" ----
    QLabel *Label324;             // range
    QLabel *Label342;             // unit of the measured values
    QTableWidget *StringGrid9;    // value name, measured value
    QProgressBar *ProgressBar8;
    QPushButton *Button268;       // "back"
    QPushButton *TestLoopCancel;

    // ---- handlers ----
    void Button259Click();
    void Button262Click();
    void Button263Click();        // also "zurück" of the calibration page
    void Button267Click();        // "Start Test-Loop" of the option page
    void Button268Click();
    void Button265Click();        // "Testprotokoll erstellen": the data sheet

    // ---- the runs (LfQpTest.cpp, LfCalibration.cpp, LfTestLoop.cpp) ----
    void RunLfQpTest();
    void RunLfCalibration();
    void RunLfTestLoop();

    // Head test: the measured counts of grid row `row` of range 0 or 1 lie
    // outside its limits (an empty cell is not measured yet).
    bool QpRowFails(int range, int row) const;
    // The memo of coefficient set k.
    QPlainTextEdit *SetMemo(int set) const;

private:
    // Head test and calibration: each range switched in and settled, its four
    // resistors measured in order (waits after each live read from `waits`),
    // their counts into column 1 of the range's grid and its bar moved on.
    // `accept` may refuse counts (they are then a faulty measurement) and act
    // on each step. False when the run stopped; `reading` and `bit` say where.
    struct RangeSweep {
        QTableWidget *grids[2];
        QProgressBar *bars[2];
        std::function<std::vector<int>(int range, int n)> waits;
        std::function<bool(int range, int n, const LfRun::Reading &)> accept;
    };
    bool sweepRanges(LfRun &run, const RangeSweep &sweep, LfRun::Reading &reading, int &bit);
    void buildFirstPage();
    void buildQpPage();
    void buildCalibrationPage();
    void buildTestLoopPage();
    // Column 1 emptied, column 0 the names of the range's resistors.
    void prepareResistorGrid(QTableWidget *grid, int range);

    TMainForm *m_main;
    TLfPages *m_pages;
};
