#pragma once
// The inbox's own line icons, drawn on the kit's glyph grid in a colour of the moment.
#include <QColor>
#include <QIcon>

namespace ivrelt {

QIcon conversationIcon(const QColor& color, int size = 24);
QIcon boltIcon(const QColor& color, int size = 24);
QIcon binIcon(const QColor& color, int size = 24);

}  // namespace ivrelt
