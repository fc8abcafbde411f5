#include "protocols/core/test_values.h"

std::array<float, 11> TestReferenceValues{};
std::array<float, 11> TestMeasuredValues{};
std::array<float, 11> TestDeviationValues{};
