// The second-generation oil-in-water sensor's decoder: the nine-step
// configuration read and the live block.
#include "devices/turbidity_oil/Main_qj_oil2.h"

#include "app/core/transport.h"
#include "database/core/records.h"
#include "platform/core/number_text.h"

#include <QComboBox>
#include <QLineEdit>

// Step 6 carries the gain; any other step it is given fills the six coefficients.
void TQjOil2Pages::decodeOwnStep(int step, const uint8_t *rx)
{
    quenor_oil2 &rec = QjOil2Record;
    if (step == 6) {
        const uint16_t v = RxRegister(rx, 0);
        rec.Gain = v;
        // The gain is bounded by the list's own length. For example, with 8 entries, a value of 8
        // gives -1.
        ComboBox17->setCurrentIndex(v < uint16_t(ComboBox17->count()) ? int(v) : -1);
        return;
    }
    for (int k = 0; k < 6; ++k) {
        rec.Coefficients[k] = RxFloat(rx, 2 * k);
        coefficient(k)->setText(FloatToStrF(rec.Coefficients[k], FloatFormat::Exponent, 7, 2));
    }
}
