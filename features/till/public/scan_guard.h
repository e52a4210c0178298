#pragma once
// Keeps a scanner's burst out of fields where a code has no place.
#include "features/till/ui/scan_guard.h"
