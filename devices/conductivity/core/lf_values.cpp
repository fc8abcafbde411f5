/*
 * Maps each step of the configuration read to its register block, and tells how many steps older
 * firmware skips. It also turns range codes and quantity indices into display texts and builds the
 * conductivity lines of a settings file from an LfSettings value.
 */
#include "devices/conductivity/core/lf_values.h"

std::optional<LfConfigRead> LfConfigReadOf(int step)
{
    switch (step) {
    // Counts are registers, and a float takes two. Step 2's four registers cover 28..31, the
    // reference temperature and factor; step 7's twelve cover 16..27, the temperature A0/A1 and
    // the range coefficients A0..A3.
    case 1: return LfConfigRead{LfRegister::RangeMounting, 1, true};
    case 2: return LfConfigRead{LfRegister::ReferenceTemperature, 4, true};
    case 3: return LfConfigRead{LfRegister::Termination, 1, false};
    case 4: return LfConfigRead{LfRegister::TdsFactor, 1, false};
    case 5: return LfConfigRead{LfRegister::ChlorideFactor, 1, false};
    case 6: return LfConfigRead{LfRegister::SensorAssignment, 3, false};
    case 7: return LfConfigRead{LfRegister::TemperatureA0, 12, true};
    default: return std::nullopt;
    }
}

int LfSkippedSteps(int step, int firmware)
{
    // For example, firmware 201 answering step 3 skips steps 4..6. At 202..309 step 4 is read and
    // only step 5 is skipped.
    if (step == 3 && firmware < 202)
        return 3;
    if (step == 4 && firmware < 310)
        return 1;
    return 0;
}

QString LfRangeText(int rangeMountingType)
{
    switch (rangeMountingType) {
    case 0:
    case 2: return QString::fromUtf8("40 - 3000 µS");
    case 1:
    case 3: return "0 - 120 mS";
    default: return QString();
    }
}

bool LfIsMicroSiemens(int rangeMountingType)
{
    return rangeMountingType == 0 || rangeMountingType == 2;
}

std::optional<QString> LfUnitOf(int quantityIndex, bool microSiemens)
{
    switch (quantityIndex) {
    case 1:
    // Items 1 and 3 are both conductivities, so their unit follows the range code.
    case 3: return microSiemens ? QString::fromUtf8("µS") : QString("mS");
    case 2: return QString::fromUtf8("°C");
    case 4: return QString("ppt");
    case 5: return QString("ppm");
    case 6: return QString("mg/l");
    default: return std::nullopt;
    }
}

QStringList LfQuantityItems()
{
    return {"-none-", "Conductivity", "Temperature", "Conductivity uncomp.", "Salinity", "TDS"};
}

QStringList LfSettingsLines(const LfSettings &s)
{
    QStringList lines;
    lines << "Conductivity";
    lines << "Serial Number: " + s.serialNumber;
    lines << "Slave ID: " + QString::number(s.slaveId);
    lines << (s.terminationOn ? "Termination: on" : "Termination: off");
    // The date reads day.month.year without zero padding.
    lines << QString("Date: %1.%2.%3").arg(s.year).arg(s.month).arg(s.day);
    lines << (s.microSiemens ? QString::fromUtf8("Range: 0 - 3000µS") : QString("Range: 0 - 120mS"));
    lines << "Temperature correction:";
    lines << "Temperature = " + s.temperature;
    lines << "Factor = " + s.factor;
    lines << "TDS Factor: " + s.tdsFactor;
    for (int k = 0; k < 3; ++k)
        lines << QString("Sensor %1 =%2;%3").arg(k + 1).arg(s.sensorIndex[k]).arg(s.sensorText[k]);
    return lines;
}
