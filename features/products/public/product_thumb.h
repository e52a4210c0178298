#pragma once
// A product's (or a category's) picture, for other areas' rows.
#include "features/products/ui/product_thumb.h"
