#pragma once
// Product pictures for the till's grid and list: the kit's image loader at the widths the till
// draws them.
#include "core/ui/image_loader.h"

namespace ivrelt {

// Card pictures are drawn up to 190 px wide, list thumbnails at 44 px: twice that, for screens
// of two device pixels per pixel.
inline constexpr int kCardPictureWidth = 380;
inline constexpr int kRowPictureWidth = 96;

using ProductImageLimits = ImageLoaderLimits;
using ProductImages = ImageLoader;

inline std::optional<QImage> decodeProductImage(const QByteArray& bytes, int width) {
  return decodeImage(bytes, width);
}

}  // namespace ivrelt
