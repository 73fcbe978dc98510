#pragma once
// A meter object's parameter records as one ParameterSet, fetched through
// the meter's own get operations (the stored copy, never from the meter).
#include "params/parameter_set.h"

class CMeter;

// The family follows the meter's model code (1 the 3640, else the 2930).
ParameterSet MeterParameters(CMeter& meter);
