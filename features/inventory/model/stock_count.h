#pragma once
// A stock count without widgets: the lines found (one per variant and location, kept in the
// order first found), what a find chooses among a look-up's results, the counted fields, and the
// apply, one request per location one after another, each under its own key until its outcome
// is known.
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/inventory.h"
#include "core/form/opening_key.h"

namespace ivrelt {
class Invalidator;
}  // namespace ivrelt

namespace ivrelt::inventory {

inline constexpr int kCountDigits = 7;

struct CountLine {
  api::StockLevelDto level;
  QString counted;
  std::optional<QString> skipped;
  QString key() const;
  int onHand() const { return int(level.quantity.toInt64()); }
  // An empty field counts as 0 here; it is never applied.
  int delta() const;
  bool empty() const { return counted.isEmpty(); }
};

// What a find does with a look-up's results: nothing, take one, or let the user pick among all.
struct FindChoice {
  enum class Kind { none, one, pick } kind = Kind::none;
  std::optional<api::StockLevelDto> level = std::nullopt;
};
// One SKU match (any case) wins; else a lone result; else the picker over every result.
FindChoice chooseFound(const std::vector<api::StockLevelDto>& results, const QString& text);

struct CountApplied {
  int total = 0;
  std::optional<ApiProblem> problem;
};

class StockCountModel {
 public:
  const std::vector<CountLine>& lines() const { return lines_; }
  // The line of the level, made when there is none; its index.
  std::size_t take(const api::StockLevelDto& level);
  void drop(const QString& key);
  // Digits only, at most 7; an edit clears the line's skip reason.
  void setCounted(const QString& key, const QString& text);
  // Lines there, none of them empty, and no apply running.
  bool canApply() const;
  bool applying() const { return applying_; }
  // Locations in the order their first line was made.
  std::vector<QString> groups() const;
  api::CountManyDto body(const QString& locationId, const QString& reason) const;
  KeyedRequest request(const QString& locationId, const QString& reason) const;
  // The lines sent go, unless skipped: those stay with the service's reason. A line made after
  // the request went out stays as it is.
  void settle(const QString& locationId, const std::vector<QString>& sentVariants,
              const api::CountManyResultDto& reply);
  // A location's request went out and its outcome is not known: until it is, the lines may not
  // change, and the next apply sends those same bytes again under the same key.
  bool pending() const;

  // Sends each location's lines in turn, reading them when its turn comes; a failure stops the
  // later ones. Refreshes the stock views once, whatever happened.
  static QCoro::Task<CountApplied> apply(std::shared_ptr<StockCountModel> model, KeyedSend send,
                                         std::shared_ptr<Invalidator> invalidator, QString reason);

 private:
  std::vector<CountLine> lines_;
  // One key per location, kept until its request's outcome is known.
  std::map<QString, OpeningKey> keys_;
  bool applying_ = false;
};

}  // namespace ivrelt::inventory
