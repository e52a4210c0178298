#pragma once
// Pictures laid onto the pages of one PDF: the sheets other areas render and print.
#include "features/printing/model/image_pdf.h"
