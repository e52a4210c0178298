#pragma once
// Code 128 and QR symbols as document elements, for the labels and sheets other areas print.
#include "features/printing/model/document/codes.h"
