// The conductivity test points of range 1 that the test protocol prints:
// reference, measured value and deviation in percent of full scale. Entries
// 0..3 are the wet-test rows, 4..7 the calibration check points of the
// coefficient sets 0..3; a test-value file or the manual entry fills all eleven.
#pragma once

#include <array>

extern std::array<float, 11> TestReferenceValues;
extern std::array<float, 11> TestMeasuredValues;
extern std::array<float, 11> TestDeviationValues;
