#pragma once
// The till's column after a completed payment, placed by the sell screen.
#include "features/till/ui/done_panel.h"
