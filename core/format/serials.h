#pragma once
// Serial numbers as typed or scanned into one field: the sale's lines, an order's units, the
// purchase dialogs and the counts read them by the same rule.
#include <QString>
#include <QStringList>

namespace ivrelt {

// Split at runs of line breaks, commas and semicolons, trimmed, empties dropped; order and
// repeats kept.
QStringList parseSerials(const QString& text);

}  // namespace ivrelt
