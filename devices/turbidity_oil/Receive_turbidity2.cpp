// The second-generation turbidity sensor's decoder: the nine-step
// configuration read and the live block.
#include "devices/turbidity_oil/Main_turbidity2.h"

#include "app/core/transport.h"
#include "database/core/records.h"
#include "platform/core/number_text.h"

#include <QLineEdit>

void TTurbidity2Pages::decodeOwnStep(int step, const uint8_t *rx)
{
    // Steps 6 and 7: TSS A0 and A1.
    float &value = step == 6 ? Turbidity2Record.TssA0 : Turbidity2Record.TssA1;
    value = RxFloat(rx, 0);
    (step == 6 ? Edit277 : Edit278)->setText(FloatToStrF(value, FloatFormat::Exponent, 7, 2));
}
