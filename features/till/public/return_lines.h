#pragma once
// What of an earlier sale can still come back, and what it is worth.
#include "features/till/model/return_lines.h"
