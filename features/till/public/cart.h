#pragma once
// The bill rung up at the till and a held bill.
#include "features/till/model/cart.h"
