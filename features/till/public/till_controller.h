#pragma once
// The till: the bill and everything the counter's screens command on it.
#include "features/till/model/till_controller.h"
