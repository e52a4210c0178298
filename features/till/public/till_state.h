#pragma once
// The till's working state for one shop, as the counter's screens read it.
#include "features/till/model/till_state.h"
