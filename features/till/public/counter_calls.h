#pragma once
// The counter's reads of the service for the screens of other areas.
#include "features/till/model/counter_calls.h"
