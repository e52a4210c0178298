/*
 * Keeps the ticked ids twice: a set for quick look-up and a list for the order of ticking. Changes
 * made here go through set or keepOnly, which alter both together, so the two hold the same ids.
 */
#include "core/list/selection.h"

namespace ivrelt {

void RowSelection::toggle(const QString& id) { set(id, !ids_.contains(id)); }

void RowSelection::set(const QString& id, bool on) {
  if (on) {
    if (!ids_.contains(id)) order_.push_back(id);
    ids_.insert(id);
  } else if (ids_.remove(id)) {
    order_.removeOne(id);
  }
}

void RowSelection::toggleAll(const QStringList& shown) {
  // Read before the loop, since the first set would change the answer.
  const bool all = header(shown) == HeaderBox::all;
  for (const QString& id : shown) set(id, !all);
}

void RowSelection::keepOnly(const QStringList& shown) {
  QSet<QString> kept;
  for (const QString& id : shown) {
    if (ids_.contains(id)) kept.insert(id);
  }
  ids_ = std::move(kept);
  order_.removeIf([this](const QString& id) { return !ids_.contains(id); });
}

HeaderBox RowSelection::header(const QStringList& shown) const {
  qsizetype ticked = 0;
  for (const QString& id : shown) ticked += ids_.contains(id) ? 1 : 0;
  // Tested first, so an empty list gives none rather than all, as its 0 ticked rows would equal
  // its size.
  if (ticked == 0) return HeaderBox::none;
  return ticked == shown.size() ? HeaderBox::all : HeaderBox::some;
}

QStringList RowSelection::ids(const QStringList& shown) const {
  QStringList out;
  for (const QString& id : shown) {
    if (ids_.contains(id)) out.push_back(id);
  }
  return out;
}

QStringList RowSelection::tickedAmong(const QStringList& shown) const {
  const QSet<QString> there(shown.cbegin(), shown.cend());
  QStringList out;
  for (const QString& id : order_) {
    if (there.contains(id)) out.push_back(id);
  }
  return out;
}

}  // namespace ivrelt
