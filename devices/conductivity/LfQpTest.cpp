// The head test "Kopf Test": the eight reference resistors in both ranges,
// their counts judged against the count limits of the settings file.
#include "devices/conductivity/Wizard_lf.h"

#include "app/Main.h"
#include "database/core/records.h"
#include "devices/conductivity/LfRun.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "platform/dialogs.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

void TLfWizard::RunLfQpTest()
{
    if (m_main->RefusedByRun())
        return;
    Button263->setEnabled(false);
    LfRun run(m_main, m_pages, QpCancel);
    // The range switched back to at the end is the one the sensor had at the start.
    const int own = LfRecord.RangeMountingType;
    m_pages->ClearResistorBoxes();
    const RangeSweep sweep{
        {StringGrid5, StringGrid6},
        {ProgressBar4, ProgressBar5},
        // The first resistor settles longest and is read twice.
        [](int range, int n) { return range == 0 && n == 0 ? std::vector<int>{1500, 1500} : std::vector<int>{1000}; },
        [this](int range, int n, const LfRun::Reading &) {
            if (range == 0 && n == 2)
                Edit203->setText("-----");
            return true;
        }};
    for (int range = 0; range < 2; ++range)
        prepareResistorGrid(sweep.grids[range], range);

    LfRun::Reading reading;
    int bit = -1;
    run.Status("Spulenkopf Test gestartet");
    const bool measured = run.Wait(2000) && sweepRanges(run, sweep, reading, bit);

    run.SwitchOff();
    // A cancel during the switching off (the program closing) still ends the run here.
    if (measured && !run.Cancelled()) {
        run.Status("Messung abgeschlossen");
        bool pass = true;
        for (int range = 0; range < 2; ++range)
            for (int row = 0; row < 4; ++row)
                pass = pass && !QpRowFails(range, row) && !sweep.grids[range]->item(row, 1)->text().isEmpty();
        run.NormalCursor();
        Button263->setEnabled(true);
        Dialogs::message(pass ? QString::fromUtf8("Alle Messwerte liegen innerhalb der Toleranz !")
                              : QString::fromUtf8("Es liegen Messwerte außerhalb der Toleranz vor !!!"),
                         QString(), m_main);
    } else {
        run.ReportStop(reading, bit);
    }
    // Back to the sensor's own range and mounting.
    run.SwitchBackRange(uint16_t(own), 1500);
    Button263->setEnabled(true);
}
