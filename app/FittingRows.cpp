#include "app/DeviceTypes.h"

void AddFittingRows(std::vector<DeviceTypeRow> &rows)
{
    Q_UNUSED(rows);
}
