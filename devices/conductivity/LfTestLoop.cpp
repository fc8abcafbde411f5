// The customer test loop: the four resistors of the sensor's own range,
// shown as the conductivity its active coefficients make of their counts.
#include "devices/conductivity/Wizard_lf.h"

#include "app/Main.h"
#include "database/core/records.h"
#include "devices/conductivity/LfRun.h"
#include "devices/conductivity/Main_lf.h"
#include "devices/conductivity/core/lf_production.h"
#include "platform/localisation.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

// Measures the four resistors of the sensor's own range and shows each as a conductivity value. It
// refuses to start under another run or when the range and mounting are unknown. The setup, range
// and unit texts come from LfRecord.RangeMountingType. An LfRun locks the window while the four
// rows are emptied and relabelled; after a one-second settle each resistor is measured in order,
// the first read twice. Counts become text through Range1Coefficients, and the progress bar counts
// the finished rows. A reading other than Counts stops the loop; every resistor is then switched
// off and the stop is reported at that bit (-1 if cancelled during the settle).
void TLfWizard::RunLfTestLoop()
{
    if (m_main->RefusedByRun())
        return;
    if (!m_pages->KnownRangeMounting("nothing measured."))
        return;
    const std::optional<LfTestLoopSetup> setup = LfTestLoopSetupOf(LfRecord.RangeMountingType);
    Label324->setText(T(setup->rangeKey));
    Label342->setText(T(setup->unitKey));
    Button268->setEnabled(false);
    LfRun run(m_main, m_pages, TestLoopCancel);
    m_pages->ClearResistorBoxes();
    static const char *const names[4] = {"IDS_286", "IDS_287", "IDS_288", "IDS_289"};
    static const char *const steps[4] = {"IDS_291", "IDS_292", "IDS_293", "IDS_294"};
    for (int row = 0; row < 4; ++row) {
        StringGrid9->item(row, 1)->setText(QString());
        StringGrid9->item(row, 0)->setText(T(names[row]));
    }
    run.Status(T("IDS_290"));

    LfRun::Reading reading;
    int bit = -1;
    const bool measured = [&] {
        if (!run.Wait(1000))
            return false;
        ProgressBar8->setValue(0);
        for (int n = 0; n < 4; ++n) {
            bit = LfRangeResistors(setup->range)[size_t(n)];
            reading = n == 0 ? run.Measure(bit, T(steps[n]), {1000, 1000}) : run.Measure(bit, T(steps[n]), {1000});
            if (reading.outcome != LfRun::Outcome::Counts)
                return false;
            StringGrid9->item(n, 1)->setText(
                LfTestLoopText(LfRecord.Range1Coefficients[0], LfRecord.Range1Coefficients[1], reading.counts));
            ProgressBar8->setValue(n + 1);
        }
        return true;
    }();

    run.SwitchOff();
    if (measured) {
        run.Status(T("IDS_194"));
    } else {
        run.ReportStop(reading, bit);
    }
    Button268->setEnabled(true);
}
