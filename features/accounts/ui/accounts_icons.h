#pragma once
// The accounts screen's own line icons, drawn like the kit's glyphs.
#include <QColor>
#include <QIcon>

namespace ivrelt {

enum class AccountsIcon { book, hourglass, warning, van, swap, pdf, print, save, undo, payments, checkCircle, lock };

QIcon accountsIcon(AccountsIcon icon, const QColor& color, int size = 24);

}  // namespace ivrelt
