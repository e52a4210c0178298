#pragma once
// The till's bill column, placed by the sell screen.
#include "features/till/ui/bill_panel.h"
