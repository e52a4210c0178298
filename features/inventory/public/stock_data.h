#pragma once
// Stock control's data for other areas: the providers, the refresh every stock write runs, the
// look-up of a code, a level's title and who may write stock.
#include "features/inventory/model/inventory_providers.h"
