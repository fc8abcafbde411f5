// The conductivity production wizard "Fert_LF_3" (TabSheet46) with its inner
// pages, as far as the runs over the reference resistors need them: the head
// test on "Fertigung QP", the calibration on "Fertigung CAL", the customer
// test loop on "TestLoop Kunde" and the step flow of "Fertigung 1" that leads
// one sensor from head test to data sheet.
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

    // ---- "Fertigung 1" ----
    QGroupBox *GroupBox2;         // " Sensor Info ": copies of the info page
    QLineEdit *Edit194;           // device
    QLineEdit *Edit195;           // firmware
    QLineEdit *Edit196;           // serial number
    QLineEdit *Edit197;           // slave ID
    QLineEdit *Edit198;           // baud rate
    QLineEdit *Edit199;           // production date
    QGroupBox *GroupBox3;         // " Typ ": delivery variants
    QPushButton *Button253;       // "Kestrom"
    QPushButton *Button254;       // "Marbeck ID 15"
    QPushButton *Button255;       // "Marbeck ID 16"
    QGroupBox *GroupBox4;         // " Angaben "
    QLineEdit *Edit200;           // serial number to write
    QPushButton *Button257;       // "write"
    QGroupBox *GroupBox5;         // " Prüfschritt "
    QPushButton *Button259;       // "QP-Test"
    QPushButton *Button260;       // "End-Test"
    QPushButton *Button261;       // "neuer Sensor"
    QPushButton *Button262;       // "kalibrieren" (hidden and disabled until the step flow allows it)
    QGroupBox *GroupBox6;
    QPushButton *Button269;       // "Expert"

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
    void TabSheet46Show();
    void Button253Click();
    void Button254Click();
    void Button255Click();
    void Button257Click();
    void Button259Click();
    void Button260Click();
    void Button261Click();
    void Button264Click();
    void Button269Click();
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
    // LfCountLimits in the head-test grids: rows 0..3, column 2 minimum, column 3 maximum.
    void ShowCountLimits();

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
    // Range, slave ID and baud rate of a delivery variant, then whether the
    // sensor answers there.
    void deliveryVariant(uint16_t range, uint8_t slaveId, int baudIndex, bool protocolGroups);
    // A full configuration read at the present address and rate; false when
    // it did not end in time.
    bool sensorAnswers();
    // The type and serial groups and "kalibrieren" of the end test.
    void showEndTestSteps(bool on);
    // "kalibrieren" enabled for a serial copy of 100 or more.
    void enableCalibrationBySerial();
    void buildQpPage();
    void buildCalibrationPage();
    void buildTestLoopPage();
    // Column 1 emptied, column 0 the names of the range's resistors.
    void prepareResistorGrid(QTableWidget *grid, int range);

    TMainForm *m_main;
    TLfPages *m_pages;
};
