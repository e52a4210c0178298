#pragma once
// The catalogue's shared reads for other areas: the category tree, the products pages and what
// invalidates them after a write.
#include "features/products/model/products_providers.h"
