#pragma once
// A product's picture: the kit's picture square.
#include "core/ui/picture_thumb.h"

namespace ivrelt {

using ProductThumb = PictureThumb;

}  // namespace ivrelt
