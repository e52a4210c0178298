#pragma once
// The catalogue entries the till holds and the offline search reads.
#include "features/till/model/catalogue_entry.h"
