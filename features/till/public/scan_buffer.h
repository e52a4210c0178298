#pragma once
// Tells a barcode scanner's burst from a person typing.
#include "features/till/model/scan_buffer.h"
