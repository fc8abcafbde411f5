#include "app/DeviceTypes.h"

void AddWriteChangesRows(std::vector<DeviceTypeRow> &rows)
{
    Q_UNUSED(rows);
}
