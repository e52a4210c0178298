/*
 * Keeps a stock count over one or more locations and sends it as one request per location. take
 * opens a line, setCounted edits it, body collects a location's lines, and apply sends each
 * location in turn and lets settle remove what was recorded. The keys in keys_ tie this together:
 * while one is pending, drop and setCounted do nothing, so the lines keep matching the request
 * whose outcome is open. take still works then, which is why settle goes by the variants sent and
 * not by location alone.
 */
#include "features/inventory/model/stock_count.h"

#include <algorithm>

#include "core/screen/invalidator.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_writes.h"

namespace ivrelt::inventory {

// The same variant at two locations makes two lines, so both ids are needed.
QString CountLine::key() const { return level.variantId + u'@' + level.locationId; }

// Counted minus on hand: 7 counted against 10 on record gives -3.
int CountLine::delta() const { return wholeCount(counted) - onHand(); }

FindChoice chooseFound(const std::vector<api::StockLevelDto>& results, const QString& text) {
  if (results.empty()) return {};
  const api::StockLevelDto* bySku = nullptr;
  // One SKU can appear in several results, for instance once per location. bySku then holds the
  // last of them, so it is used only when the count is exactly one.
  int matches = 0;
  for (const api::StockLevelDto& level : results) {
    if (level.sku.toLower() == text.toLower()) {
      bySku = &level;
      ++matches;
    }
  }
  if (matches == 1) return {FindChoice::Kind::one, *bySku};
  // A lone result is taken even when its SKU is not the text searched for.
  if (results.size() == 1) return {FindChoice::Kind::one, results.front()};
  return {FindChoice::Kind::pick, std::nullopt};
}

// A level already listed keeps its line and the count typed into it; the newer level is not copied
// in. A new line starts at the quantity on record, so its delta is 0 until edited. The index holds
// only until lines are removed.
std::size_t StockCountModel::take(const api::StockLevelDto& level) {
  const QString key = level.variantId + u'@' + level.locationId;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].key() == key) return i;
  }
  lines_.push_back({level, QString::number(level.quantity.toInt64()), std::nullopt});
  return lines_.size() - 1;
}

void StockCountModel::drop(const QString& key) {
  if (pending()) return;
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const CountLine& l) { return l.key() == key; }),
               lines_.end());
}

void StockCountModel::setCounted(const QString& key, const QString& text) {
  if (pending()) return;
  for (CountLine& line : lines_) {
    if (line.key() != key) continue;
    line.counted = digitsOnly(text, kCountDigits);
    // The reason was given for the old count and says nothing about the new one.
    line.skipped.reset();
  }
}

// A pending key does not block this, because applying again is how an open outcome gets resolved.
bool StockCountModel::canApply() const {
  // A count is absolute: an emptied field would write off the line's whole stock.
  return !applying_ && !lines_.empty() &&
         std::none_of(lines_.begin(), lines_.end(), [](const CountLine& l) { return l.empty(); });
}

std::vector<QString> StockCountModel::groups() const {
  std::vector<QString> out;
  for (const CountLine& line : lines_) {
    // The search keeps the order of first appearance, which a sorted set would lose.
    if (std::find(out.begin(), out.end(), line.level.locationId) == out.end()) out.push_back(line.level.locationId);
  }
  return out;
}

api::CountManyDto StockCountModel::body(const QString& locationId, const QString& reason) const {
  api::CountManyDto out;
  out.locationId = locationId;
  out.reason = reason;
  for (const CountLine& line : lines_) {
    if (line.level.locationId != locationId) continue;
    api::CountLineDto sent;
    sent.variantId = line.level.variantId;
    sent.counted = wholeCount(line.counted);
    out.lines.push_back(sent);
  }
  return out;
}

KeyedRequest StockCountModel::request(const QString& locationId, const QString& reason) const {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/inventory/count"),
                      writeBody(body(locationId, reason).toJson())};
}

bool StockCountModel::pending() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const auto& entry) { return entry.second.pending(); });
}

// With A, B and C at the location, A and B sent and B skipped, A goes, B stays with its reason and
// C stays untouched. The order of the kept lines does not change.
void StockCountModel::settle(const QString& locationId, const std::vector<QString>& sentVariants,
                             const api::CountManyResultDto& reply) {
  std::vector<CountLine> kept;
  for (CountLine& line : lines_) {
    const bool sent = line.level.locationId == locationId &&
                      std::find(sentVariants.begin(), sentVariants.end(), line.level.variantId) != sentVariants.end();
    if (!sent) {
      kept.push_back(line);
      continue;
    }
    for (const api::CountManySkippedDto& skip : reply.skipped) {
      if (skip.variantId == line.level.variantId) {
        line.skipped = skip.reason;
        kept.push_back(line);
        // Stops at the first match, so a variant listed twice among the skipped does not double
        // its line.
        break;
      }
    }
  }
  lines_ = std::move(kept);
}

namespace {

// The variants a count request holds, read from its bytes: a resent request may predate the lines.
std::vector<QString> countedVariants(const KeyedRequest& request) {
  std::vector<QString> out;
  // Parsing without exceptions: bad bytes give a value that is not an object, so the result is
  // empty and settle removes nothing.
  const Json body = Json::parse(request.body.toStdString(), nullptr, false);
  if (!body.is_object() || !body.contains("lines") || !body["lines"].is_array()) return out;
  for (const Json& line : body["lines"]) {
    if (line.is_object() && line.contains("variantId") && line["variantId"].is_string())
      out.push_back(QString::fromStdString(line["variantId"].get<std::string>()));
  }
  return out;
}

std::optional<api::CountManyResultDto> countReply(const Json& answer) {
  try {
    return api::CountManyResultDto::fromJson(answer);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// The parameters are taken by value, so the model and the invalidator stay alive across each wait.
QCoro::Task<CountApplied> StockCountModel::apply(std::shared_ptr<StockCountModel> model, KeyedSend send,
                                                 std::shared_ptr<Invalidator> invalidator, QString reason) {
  CountApplied out;
  // A second call during a running apply returns a zero total and no problem, and sends nothing.
  if (model->applying_) co_return out;
  model->applying_ = true;
  const KeyedWrite write{.send = std::move(send),
                         .readable = [](const Json& answer) { return countReply(answer).has_value(); }};
  // A location still waiting on an unknown outcome goes first, as it went before.
  std::vector<QString> locations;
  for (const auto& [location, key] : model->keys_)
    if (key.pending()) locations.push_back(location);
  for (const QString& location : model->groups())
    if (std::find(locations.begin(), locations.end(), location) == locations.end()) locations.push_back(location);
  for (const QString& location : locations) {
    // The request that take returns is the one sent, and it may be an earlier one; its own bytes,
    // not the current lines, later tell settle what went out.
    const KeyedRequest request = model->keys_[location].take(model->request(location, reason));
    const QString key = model->keys_[location].value();
    const KeyedAttempt attempt = co_await sendAttempt(write, request, key);
    model->keys_[location].settle(attempt.outcome);
    if (!attempt.record) {
      out.problem = attempt.outcome.problem;
      // A stop always carries a problem, so the caller can tell it from a finished apply. The
      // total still holds what earlier locations counted.
      if (!out.problem) out.problem = ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
      break;
    }
    // Already recorded under this key: the lines went, with no reply to say which were skipped.
    const api::CountManyResultDto reply = countReply(*attempt.record).value_or(api::CountManyResultDto{});
    out.total += reply.counted.toInt();
    model->settle(location, countedVariants(request), reply);
  }
  // Reached after a stop too; otherwise the flag would stay set and block each later apply.
  model->applying_ = false;
  invalidateStock(*invalidator);
  co_return CountApplied(out);
}

}  // namespace ivrelt::inventory
