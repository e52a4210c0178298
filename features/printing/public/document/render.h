#pragma once
// Off-screen rendering of a document element into a bitmap of black on white.
#include <QImage>
#include <QStringList>

#include <functional>

#include "features/printing/public/document/element.h"

namespace ivrelt::doc {

// Past this many logical pixels a rendered image is cut.
inline constexpr qreal kMaxRenderHeight = 20000;

enum class Tone {
  gray,        // 8-bit grayscale, anti-aliased
  monochrome,  // 1 bit per pixel, thresholded
  color,       // 32-bit RGB, for A4 pages that carry a brand colour
};

// Registers the bundled fonts (once) and gives the face documents print in: the mono family
// unless asked for the proportional one, with Bengali falling back to the bundled Bengali face.
QFont documentFont(qreal pixelSize, bool bold, Face face = Face::mono);
// The font of one run: its weight (semi-bold and bold are faces of their own), slant and line.
QFont documentFont(const TextRun& run, Face face);

// Lays `element` out at `width` and paints it into an image of width × pixelRatio physical
// pixels, as tall as the element (at most kMaxRenderHeight) × pixelRatio; the image carries the
// pixel ratio. A zero-height element gives a null image.
QImage renderToImage(Element& element, qreal width, qreal pixelRatio = 3, Tone tone = Tone::gray);

// One band of an element already measured: logical rows [top, top + height) (clamped to the
// element), painted on their own. Painting a tall document this way needs one band's memory.
QImage renderBand(const Element& element, qreal top, qreal height, qreal pixelRatio = 3, Tone tone = Tone::gray);

// The physical rows an element already measured takes at `pixelRatio`.
int renderedRows(const Element& element, qreal pixelRatio);

// Paints physical rows [firstRow, endRow) of an element already measured, top to bottom, in
// bands of at most `bandRows` rows, and hands each band to `sink` in turn. One band's bitmap is
// alive at a time, so a receipt of any length costs one band of memory; a band is valid only
// during its call.
void renderRows(const Element& element, qreal pixelRatio, int firstRow, int endRow, int bandRows, Tone tone,
                const std::function<void(const QImage& band)>& sink);

// Lays `element` out at `width`, paints it nowhere and returns what it drew, one line per text
// run and code: "text <x>,<y> <size>[ bold| semibold][ italic][ underline][ sans]: <text>",
// "code128: <data>", "qr <modules>: <data>".
QStringList drawnRuns(Element& element, qreal width);

}  // namespace ivrelt::doc
