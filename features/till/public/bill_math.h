#pragma once
// The bill's figures and the rules that change or send it, for the areas that reckon a bill.
#include "features/till/model/bill_math.h"
