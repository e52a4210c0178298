#pragma once
// The home page's figures, which other areas mark stale after their writes.
#include "features/home/model/home_data.h"
