#pragma once
// The till's pay column, placed by the sell screen.
#include "features/till/ui/pay_panel.h"
