#include "features/inventory/model/stock_count.h"

#include <algorithm>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/screen/invalidator.h"
#include "features/inventory/model/inventory_providers.h"
#include "features/inventory/model/stock_writes.h"

namespace ivrelt::inventory {

QString CountLine::key() const { return level.variantId + u'@' + level.locationId; }

int CountLine::delta() const { return wholeCount(counted) - onHand(); }

FindChoice chooseFound(const std::vector<api::StockLevelDto>& results, const QString& text) {
  if (results.empty()) return {};
  const api::StockLevelDto* bySku = nullptr;
  int matches = 0;
  for (const api::StockLevelDto& level : results) {
    if (level.sku.toLower() == text.toLower()) {
      bySku = &level;
      ++matches;
    }
  }
  if (matches == 1) return {FindChoice::Kind::one, *bySku};
  if (results.size() == 1) return {FindChoice::Kind::one, results.front()};
  return {FindChoice::Kind::pick, std::nullopt};
}

std::size_t StockCountModel::take(const api::StockLevelDto& level) {
  const QString key = level.variantId + u'@' + level.locationId;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].key() == key) return i;
  }
  lines_.push_back({level, QString::number(level.quantity.toInt64()), std::nullopt});
  return lines_.size() - 1;
}

void StockCountModel::drop(const QString& key) {
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const CountLine& l) { return l.key() == key; }),
               lines_.end());
}

void StockCountModel::setCounted(const QString& key, const QString& text) {
  for (CountLine& line : lines_) {
    if (line.key() != key) continue;
    line.counted = digitsOnly(text, kCountDigits);
    line.skipped.reset();
  }
}

bool StockCountModel::canApply() const {
  // A count is absolute: an emptied field would write off the line's whole stock.
  return !applying_ && !lines_.empty() &&
         std::none_of(lines_.begin(), lines_.end(), [](const CountLine& l) { return l.empty(); });
}

std::vector<QString> StockCountModel::groups() const {
  std::vector<QString> out;
  for (const CountLine& line : lines_) {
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

void StockCountModel::settle(const QString& locationId, const api::CountManyResultDto& reply) {
  std::vector<CountLine> kept;
  for (CountLine& line : lines_) {
    if (line.level.locationId != locationId) {
      kept.push_back(line);
      continue;
    }
    for (const api::CountManySkippedDto& skip : reply.skipped) {
      if (skip.variantId == line.level.variantId) {
        line.skipped = skip.reason;
        kept.push_back(line);
        break;
      }
    }
  }
  lines_ = std::move(kept);
}

QCoro::Task<CountApplied> StockCountModel::apply(std::shared_ptr<StockCountModel> model,
                                                 std::shared_ptr<api::AppClient> client,
                                                 std::shared_ptr<Invalidator> invalidator, QString reason) {
  CountApplied out;
  if (model->applying_) co_return out;
  model->applying_ = true;
  const std::vector<QString> locations = model->groups();
  for (const QString& location : locations) {
    OpeningKey& key = model->keys_[location];
    const api::CountManyDto made = model->body(location, reason);
    const api::CountManyDto sent = made;
    WriteOutcome outcome;
    try {
      const api::CountManyResultDto reply = co_await apiCall(client->appInventoryCount(sent, key.extras()));
      out.total += reply.counted.toInt();
      model->keys_[location].settle(outcome);
      model->settle(location, reply);
    } catch (const ApiProblem& problem) {
      outcome.result = writeResultOf(problem);
      model->keys_[location].settle(outcome);
      out.problem = problem;
      break;
    }
  }
  model->applying_ = false;
  invalidateStock(*invalidator);
  co_return CountApplied(out);
}

}  // namespace ivrelt::inventory
