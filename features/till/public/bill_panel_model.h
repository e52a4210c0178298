#pragma once
// What the bill panel shows of the till's bill, for the areas that show a bill too.
#include "features/till/model/bill_panel_model.h"
