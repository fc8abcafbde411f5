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
    if (LfRun::Active())
        return;
    Button263->setEnabled(false);
    LfRun run(m_main, m_pages, QpCancel);
    m_pages->ClearResistorBoxes();
    QTableWidget *grids[2] = {StringGrid5, StringGrid6};
    QProgressBar *bars[2] = {ProgressBar4, ProgressBar5};
    for (int range = 0; range < 2; ++range)
        prepareResistorGrid(grids[range], range);

    LfRun::Reading reading;
    int bit = -1;
    const bool measured = [&] {
        run.Status("Spulenkopf Test gestartet");
        if (!run.Wait(2000))
            return false;
        for (int range = 0; range < 2; ++range) {
            m_pages->WriteRangeRegister(uint16_t(range));
            if (!run.Wait(3000))
                return false;
            if (range == 0)
                ProgressBar4->setValue(0);
            ProgressBar5->setValue(0);
            for (int n = 0; n < 4; ++n) {
                bit = LfRangeResistors(range)[size_t(n)];
                const QString status = QString("Messung %1. Widerstand - Bereich %2").arg(n + 1).arg(range + 1);
                // The first resistor settles longest and is read twice.
                reading = range == 0 && n == 0 ? run.Measure(bit, status, {1500, 1500})
                                               : run.Measure(bit, status, {1000});
                if (reading.outcome != LfRun::Outcome::Counts)
                    return false;
                grids[range]->item(n, 1)->setText(LfCountsText(reading.counts));
                bars[range]->setValue(n + 1);
                if (range == 0 && n == 2)
                    Edit203->setText("-----");
            }
        }
        return true;
    }();

    run.SwitchOff();
    if (measured) {
        run.Wait(500);
        run.Status("Messung abgeschlossen");
        bool pass = true;
        for (int range = 0; range < 2; ++range)
            for (int row = 0; row < 4; ++row)
                pass = pass && !QpRowFails(range, row) && !grids[range]->item(row, 1)->text().isEmpty();
        run.NormalCursor();
        Button263->setEnabled(true);
        Dialogs::message(pass ? QString::fromUtf8("Alle Messwerte liegen innerhalb der Toleranz !")
                              : QString::fromUtf8("Es liegen Messwerte außerhalb der Toleranz vor !!!"),
                         QString(), m_main);
    } else {
        run.ReportStop(reading, bit);
    }
    // Back to the sensor's own range and mounting.
    m_pages->WriteRangeRegister(uint16_t(LfRecord.RangeMountingType));
    run.SetCancellable(false);
    run.Wait(1500);
    Button263->setEnabled(true);
}
