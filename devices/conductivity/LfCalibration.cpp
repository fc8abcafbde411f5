// Calibration over the reference resistors: three fit points and one check
// point per range, four straight lines (both ranges, both mountings), and on
// the operator's Yes the sixteen coefficients written to the sensor.
#include "devices/conductivity/Wizard_lf.h"

#include "app/Main.h"
#include "app/core/transport.h"
#include "database/core/records.h"
#include "devices/conductivity/Fitting.h"
#include "devices/conductivity/LfRun.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/core/fitting_workbench.h"
#include "devices/conductivity/core/lf_production.h"
#include "platform/core/number_text.h"
#include "platform/dialogs.h"
#include "protocols/SettingsValues.h"
#include "protocols/core/test_values.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <cmath>

void TLfWizard::RunLfCalibration()
{
    if (m_main->RefusedByRun())
        return;
    for (QPushButton *b : {Button264, Button265, Button266})
        b->setEnabled(false);
    LfRun run(m_main, m_pages, CalibrationCancel);
    // The range switched back to at the end is the one the sensor had at the start.
    const int own = LfRecord.RangeMountingType;
    m_pages->ClearResistorBoxes();
    // R4, R2, R1, R3, R8, R6, R5, R7 as the record keeps them.
    uint16_t counts[8] = {};
    const RangeSweep sweep{
        {StringGrid7, StringGrid8},
        {ProgressBar6, ProgressBar7},
        [](int, int n) { return n == 0 ? std::vector<int>{1000, 1000} : std::vector<int>{1000}; },
        [&counts](int range, int n, const LfRun::Reading &r) {
            // Counts beyond a record entry are a faulty measurement, not a value to wrap.
            if (!LfCountsStorable(r.counts))
                return false;
            counts[4 * range + n] = uint16_t(std::lround(r.counts));
            return true;
        }};
    for (int range = 0; range < 2; ++range)
        prepareResistorGrid(sweep.grids[range], range);
    run.Status("Kalibrierung gestartet");

    LfRun::Reading reading;
    int bit = -1;
    const bool measured = sweepRanges(run, sweep, reading, bit);

    run.SwitchOff();
    bool calibrated = false;
    bool passed = false;
    // A cancel during the switching off (the program closing) still ends the run here.
    if (measured && !run.Cancelled()) {
        run.Status("Messung abgeschlossen");

        auto *fitting = dynamic_cast<TFittingPage *>(m_main->FittingPage);
        bool pass = fitting != nullptr;
        for (int set = 0; set < 4 && fitting; ++set) {
            const bool fitted = fitting->FitLfRange(1, set);
            QPlainTextEdit *memo = SetMemo(set);
            memo->clear();
            const double c0 = FitCoefficients[0];
            const double c1 = FitCoefficients[1];
            const QTableWidget *g = sweep.grids[set % 2];
            const float x = float(ParseNumber(g->item(3, 1)->text()).value_or(0.0));
            const LfCheck check = LfCheckPoint(c0, c1, x, LfSetpoints[size_t(set)], set, MaxToleranz);
            memo->setPlainText(LfCalibrationMemo(c0, c1, LfSetpoints[size_t(set)], check, set).join('\n'));
            TestValues.TestReferenceValues[size_t(4 + set)] = LfSetpoints[size_t(set)];
            TestValues.TestMeasuredValues[size_t(4 + set)] = check.measured;
            TestValues.TestDeviationValues[size_t(4 + set)] = check.deviation;
            pass = pass && fitted && check.pass;
        }
        run.NormalCursor();
        passed = pass;
        Dialogs::message(pass ? QString::fromUtf8("Alle Messwerte liegen innerhalb der Toleranz !")
                              : QString::fromUtf8("Es liegen Messwerte außerhalb der Toleranz vor, Koeffizienten "
                                                  "werden nicht geschrieben !!!"),
                         QString(), m_main);
        if (pass && Dialogs::question(QString::fromUtf8("Koeffizienten in den Sensor übertragen?"), QString(), m_main)) {
            // Confirmed: the sixteen writes go out whole.
            run.SetCancellable(false);
            run.BusyCursor();
            for (int set = 0; set < 4; ++set)
                for (int i = 0; i < 4; ++i) {
                    PrepareFloatWrite(CommandBlock, 16, CurrentSlaveId, uint16_t(36 + 16 * set + 2 * i),
                                      LfFitSets[set][i]);
                    m_main->CmdTimerTimer();
                    run.Status(LfCoefficientStatus(set, i));
                    run.Wait(500);
                }
            run.Status("Schreiben der Koeffizienten abgeschlossen");
            for (int set = 0; set < 4; ++set)
                for (int i = 0; i < 4; ++i)
                    LfRecord.CoefficientSets[set][i] = LfFitSets[set][i];
            std::copy(std::begin(counts), std::end(counts), std::begin(LfRecord.LfCalibrationCounts));
            calibrated = true;
        }
    } else {
        run.ReportStop(reading, bit);
    }

    // Back to the sensor's own range and mounting.
    run.SwitchBackRange(uint16_t(own), 3000);
    if (calibrated && own >= 0 && own <= 3) {
        QRadioButton *radios[4] = {m_pages->RadioButton3, m_pages->RadioButton4, m_pages->RadioButton51,
                                   m_pages->RadioButton52};
        radios[own]->setChecked(true);
        QLineEdit *edits[4] = {m_pages->Edit113, m_pages->Edit114, m_pages->Edit115, m_pages->Edit116};
        for (int i = 0; i < 4; ++i)
            edits[i]->setText(FloatToStrF(LfFitSets[own][i], FloatFormat::Exponent, 7, 2));
    }
    // A Cancel at the question ends like a passed run: nothing written, the wet test next.
    Button264->setEnabled(passed);
    Button265->setEnabled(false);
    Button266->setEnabled(true);
}
