#pragma once
// The rows ticked in a list for a bulk action, by id in the order ticked, and the header box over
// the rows shown: ticked when every shown row is, partly when some are, empty when none are.
#include <QSet>
#include <QString>
#include <QStringList>

namespace ivrelt {

enum class HeaderBox { none, some, all };

class RowSelection {
 public:
  void toggle(const QString& id);
  void set(const QString& id, bool on);
  bool contains(const QString& id) const { return ids_.contains(id); }
  // The header box pressed: all shown rows ticked, or (when all were) none of them.
  void toggleAll(const QStringList& shown);
  // Keeps only the ids still shown (after a page change or a refresh).
  void keepOnly(const QStringList& shown);
  void clear() {
    ids_.clear();
    order_.clear();
  }
  HeaderBox header(const QStringList& shown) const;
  qsizetype count() const { return ids_.size(); }
  // In the order of `shown`.
  QStringList ids(const QStringList& shown) const;
  // The ticked ids among `shown`, in the order ticked (what a bulk request sends).
  QStringList tickedAmong(const QStringList& shown) const;
  // Every ticked id, shown or not, in the order ticked.
  const QStringList& all() const { return order_; }

 private:
  QSet<QString> ids_;
  QStringList order_;
};

}  // namespace ivrelt
