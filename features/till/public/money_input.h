#pragma once
// The input filter and the reading of every money field of the counter.
#include "features/till/model/money_input.h"
