/*
 * Maps each configuration-read step of the second-generation sensors to a register range, decides
 * the wiper variant, and supplies the list items and the wiper status bits.
 */
#include "devices/turbidity_oil/core/plus_values.h"

// Only steps 6 and 7 depend on the type. Oil reads Gain (1 register) and the six float
// coefficients (12 registers); turbidity reads TSS A0 and A1 as 2-register floats.
std::optional<PlusConfigRead> PlusConfigReadOf(PlusType type, int step)
{
    using namespace PlusRegister;
    const bool oil = type == PlusType::Oil;
    switch (step) {
    case 1: return PlusConfigRead{ConfigurationType, 1};
    case 2: return PlusConfigRead{Termination, 1};
    case 3: return PlusConfigRead{FnuFactor, 1};
    case 4: return PlusConfigRead{Average, 1};
    case 5: return PlusConfigRead{OperatingPoint, 2};
    case 6: return oil ? PlusConfigRead{Gain, 1} : PlusConfigRead{TssA0, 2};
    case 7: return oil ? PlusConfigRead{Coefficients, 12} : PlusConfigRead{TssA1, 2};
    case 8: return PlusConfigRead{WiperInterval, 1};
    case 9: return PlusConfigRead{WipingOperations, 1};
    default: return std::nullopt;
    }
}

bool PlusWiperVariant(PlusType type, uint16_t configurationType)
{
    // Example: configuration type 1 is a wiper for oil but not for turbidity, which needs 2.
    return configurationType >= (type == PlusType::Oil ? 1 : 2);
}

// Example: value 2 gives index 2 for turbidity, but -1 for oil, whose list has only two items.
int PlusConfigurationIndex(PlusType type, uint16_t value)
{
    // The device's value selects an item only where the list has one.
    return value < PlusConfigurationItems(type).size() && value <= 2 ? int(value) : -1;
}

QStringList PlusConfigurationItems(PlusType type)
{
    if (type == PlusType::Oil)
        return {QString::fromUtf8("0 - QJ Plus Öl"), QString::fromUtf8("1 - QJ Plus Öl Wiper")};
    return {QString::fromUtf8("0 - QJ Trübung 2.0"), QString::fromUtf8("1 - QJ Plus Trübung"),
            QString::fromUtf8("2 - QJ Plus Trübung Wiper")};
}

QStringList PlusGainItems() { return {"1 - 1.014", "2 - 4,736", "3 - 9.060", "4 - 0,912"}; }

QStringList PlusLedTypeItems(PlusType type)
{
    if (type == PlusType::Oil)
        return {"275nm", "265nm", "255nm", "all "};
    return {"850nm"};
}

QStringList WiperIntervalItems()
{
    return {"off", "1 min", "5 min", "10 min", "30 min", "1 h", "3 h", "6 h", "12 h", "24 h"};
}

QStringList WipingOperationItems() { return {"1", "2", "3", "4", "5"}; }

// Indicator i tests bit i+1, so indicator 0 is bit 1 and indicator 4 is bit 5.
bool WiperIndicatorSet(uint16_t status, int indicator) { return status & (1u << (indicator + 1)); }
