#pragma once
// The queue of sales made while the service cannot be reached.
#include "features/till/model/sale_queue.h"
