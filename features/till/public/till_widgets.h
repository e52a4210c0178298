#pragma once
// Small parts the till's panels share, also used by the sell screen's dialogs.
#include "features/till/ui/till_widgets.h"
