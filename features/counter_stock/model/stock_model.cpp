/*
 * Turns stock data into what the counter's stock screen shows, and sends counts back. The list
 * goes from a StockQuery through stockListParams to a cached page, and stockRowView then makes
 * each level a row. Counts take one of two paths, a single typed number in StockCommands or a
 * tally built up by scans in ScanCount, and both end in the same inventory count call. After a
 * successful write each path invalidates the page family, then shows one toast. The coroutines
 * hold a QPointer to their object and check it after each wait before touching members.
 */
#include "features/counter_stock/model/stock_model.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/contact.h"
#include "core/providers.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/counter_stock/public/counter_stock_pages.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Upper bound for stockPageCount, well inside the range of int.
constexpr int kMaxPages = 1048576;

QCoro::Task<api::GetApiV1AppInventoryResponse> loadStockPage(Ref& ref, const StockQuery& query) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appInventoryList(kStockPageSize, stockListParams(query)));
}

// Sets no low or out filter, so a scan also finds items that the list's current view would leave
// out.
api::AppInventoryListQuery lookupParams(const QString& code, const QString& locationId) {
  api::AppInventoryListQuery params;
  params.q = code;
  params.locationId = locationId;
  return params;
}

api::CountManyDto countBody(const QString& locationId, std::vector<api::CountLineDto> lines, const QString& reason) {
  api::CountManyDto body;
  body.locationId = locationId;
  body.lines = std::move(lines);
  body.reason = reason;
  return body;
}

api::CountLineDto countLine(const QString& variantId, int counted) {
  api::CountLineDto line;
  line.variantId = variantId;
  line.counted = counted;
  return line;
}

// The count goes to the level's own location, not to one passed in separately.
api::CountManyDto setCountBody(const PosStrings& s, const api::StockLevelDto& level, int counted) {
  return countBody(level.locationId, {countLine(level.variantId, counted)}, s("stock.reasonSet"));
}

// Only one line was sent, so anything in skipped means that this count was not applied. The notice
// then gives the reserved quantity from the level the dialog was opened with.
CountNotice setCountNotice(const PosStrings& s, const api::StockLevelDto& level,
                           const api::CountManyResultDto& result) {
  if (!result.skipped.empty()) return {s("stock.reserved", {{"count", level.reserved.toInt()}}), ToastTone::bad};
  return {s("stock.saved"), ToastTone::good};
}

// The level a look-up names: the one with the scanned SKU, else the only one that came back.
const api::StockLevelDto* lookedUp(const std::vector<api::StockLevelDto>& levels, const QString& code) {
  for (const api::StockLevelDto& level : levels) {
    if (level.sku.compare(code, Qt::CaseInsensitive) == 0) return &level;
  }
  // A code that matches no SKU, such as one the server matched on another field, is accepted only
  // when it is unambiguous: one level back is taken, while two levels with other SKUs give null
  // and the scan is reported as unknown.
  return levels.size() == 1 ? &levels.front() : nullptr;
}

}  // namespace

// Covers the same four fields as the defaulted operator==, as a cache key needs: equal queries
// must hash alike. A field added to StockQuery belongs here too, or queries differing only in it
// will collide.
size_t qHash(const StockQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.locationId, query.page, query.q, int(query.view));
}

// An empty search leaves q unset, and StockView::all sets neither flag, so the list is then
// narrowed by location alone.
api::AppInventoryListQuery stockListParams(const StockQuery& query) {
  api::AppInventoryListQuery params;
  if (!query.q.isEmpty()) params.q = query.q;
  params.locationId = query.locationId;
  if (query.view == StockView::low) params.lowStockOnly = true;
  if (query.view == StockView::out) params.outOfStockOnly = true;
  params.page = query.page;
  return params;
}

const Family<FutureProvider<api::GetApiV1AppInventoryResponse>, StockQuery> stockPageProvider{
    "stockPageProvider", loadStockPage, Lifetime::keepAlive};

// Drops the whole family rather than one key, because a count can change an item's figures under
// several views, searches and pages at once.
void invalidateCounterStock(Invalidator& invalidator) { invalidator.invalidate(stockPageProvider); }

// Registers sharing a location collapse into the first one's entry, name included. Locations A, B,
// A and an empty id give A, B.
std::vector<StockLocation> stockLocations(const std::vector<api::PosRegisterDto>& registers) {
  std::vector<StockLocation> out;
  QSet<QString> seen;
  for (const api::PosRegisterDto& r : registers) {
    if (r.locationId.isEmpty() || seen.contains(r.locationId)) continue;
    seen.insert(r.locationId);
    out.push_back({r.locationId, r.locationName});
  }
  return out;
}

std::optional<QString> shownLocation(const std::vector<StockLocation>& locations,
                                     const std::optional<QString>& chosen) {
  if (locations.empty()) return std::nullopt;
  if (chosen) {
    for (const StockLocation& l : locations) {
      if (l.id == *chosen) return chosen;
    }
  }
  return locations.front().id;
}

int stockPageCount(const api::GetApiV1AppInventoryResponse& page) {
  if (!page.meta) return 1;
  // Clamped while still 64 bits wide, so the cast to int cannot overflow; a reply with 0 pages
  // counts as 1.
  return int(std::clamp<std::int64_t>(page.meta->totalPages.toInt64(), 1, kMaxPages));
}

QString levelName(const api::StockLevelDto& level) {
  QStringList parts;
  if (!level.productName.isEmpty()) parts.push_back(level.productName);
  if (level.variantName && !level.variantName->isEmpty()) parts.push_back(*level.variantName);
  return parts.join(QStringLiteral(" · "));
}

StockRowView stockRowView(const PosStrings& s, const api::StockLevelDto& level, bool canAdjust) {
  StockRowView row;
  row.title = levelName(level);
  QStringList detail{level.sku};
  // A reorder point on the level wins over the general threshold even when it is 0. This number is
  // only shown; the warning tone comes from isLowStock.
  const int reorderAt = level.reorderPoint ? level.reorderPoint->toInt() : level.lowStockThreshold.toInt();
  detail.push_back(s("stock.reorderAt", {{"count", reorderAt}}));
  if (level.reserved.toInt() > 0) detail.push_back(s("stock.reservedNow", {{"count", level.reserved.toInt()}}));
  row.detail = detail.join(QStringLiteral(" · "));
  row.available = level.available.toInt();
  // Nothing available outranks low stock: 0 available with isLowStock set is danger, 3 available
  // with it set is warn.
  row.tone = row.available <= 0 ? StockTone::danger : level.isLowStock ? StockTone::warn : StockTone::plain;
  if (canAdjust) row.action = level.trackSerials ? StockAction::bySerial : StockAction::setCount;
  return row;
}

std::optional<int> parseCount(const QString& text) {
  const QString folded = asciiDigits(text);
  // Seven digits give at most 9999999, which fits an int. A sign, a space inside or an eighth
  // digit yields no count.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,7}$"));
  if (!digits.match(folded).hasMatch()) return std::nullopt;
  return folded.toInt();
}

QString acceptCountEdit(const QString& previous, const QString& edited) {
  const QString folded = asciiDigits(edited);
  // Empty text is let through so the field can be cleared before retyping, though parseCount gives
  // no count for it. With "12" before, "125" is kept and "12x" falls back to "12".
  if (folded.isEmpty() || parseCount(folded)) return folded;
  return previous;
}

StockCommands::StockCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

QCoro::Task<bool> StockCommands::setCount(api::StockLevelDto level, int counted) {
  QPointer<StockCommands> self(this);
  // Clears the refusal of an earlier try before the request starts, so its text is not on screen
  // while the new one runs.
  failure_.reset();
  emit failureChanged();
  api::CountManyResultDto result;
  try {
    const std::shared_ptr<api::AppClient> client = deps_.client();
    result = co_await apiCall(client->appInventoryCount(setCountBody(t(this), level, counted)));
  } catch (const ApiProblem& problem) {
    if (self) {
      failure_ = problem;
      emit failureChanged();
    }
    co_return false;
  }
  // The write went through, so the answer is true even though the object is gone and its members
  // can no longer be used.
  if (!self) co_return true;
  deps_.invalidator.invalidate(stockPageProvider);
  const CountNotice notice = setCountNotice(t(this), level, result);
  deps_.feedback.toast(notice.text, notice.tone);
  co_return true;
}

CountNotice scanCountNotice(const PosStrings& s, const api::CountManyResultDto& result) {
  int serials = 0;
  for (const api::CountManySkippedDto& skipped : result.skipped) {
    if (skipped.reason == u"serials") ++serials;
  }
  // The remainder covers every other reason. Three skipped entries, two of them for serials, give
  // serials 2 and others 1, and so a notice of three sentences in the bad tone.
  const int others = int(result.skipped.size()) - serials;
  // One notice: three in a row would each replace the one before, and "saved" would never be read.
  QStringList parts{s("stock.countSaved", {{"counted", result.counted.toInt()}, {"changed", result.changed.toInt()}})};
  if (serials > 0) parts.push_back(s("stock.skippedSerials", {{"count", serials}}));
  if (others > 0) parts.push_back(s("stock.skipped", {{"count", others}}));
  return {parts.join(u' '), result.skipped.empty() ? ToastTone::good : ToastTone::bad};
}

ScanCount::ScanCount(StockCommands::Deps deps, QString locationId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), locationId_(std::move(locationId)) {}

int ScanCount::units() const {
  int sum = 0;
  for (const Line& line : lines_) sum += line.counted;
  return sum;
}

// Counts a known SKU at once and looks up any other code first. Several calls may be waiting at
// the same time, so no reference into lines_ is held across the wait.
QCoro::Task<> ScanCount::scan(QString code) {
  // A code typed on a Bengali keyboard reads as the scanner's ASCII digits.
  code = asciiDigits(code.trimmed());
  if (code.isEmpty()) co_return;
  // Matches on SKU only. An item found through some other code misses here on each scan, is looked
  // up again, and gets its unit in apply by variant id.
  for (Line& line : lines_) {
    if (line.sku.compare(code, Qt::CaseInsensitive) == 0) {
      ++line.counted;
      emit changed();
      co_return;
    }
  }
  QPointer<ScanCount> self(this);
  api::GetApiV1AppInventoryResponse answer;
  try {
    const std::shared_ptr<api::AppClient> client = deps_.client();
    answer = co_await apiCall(client->appInventoryList(kScanLookupSize, lookupParams(code, locationId_)));
  } catch (const ApiProblem& problem) {
    if (self) {
      problem_ = problem;
      emit changed();
    }
    co_return;
  }
  if (!self) co_return;
  // A reply without data is treated as an empty list and ends in the unknown note.
  const std::vector<api::StockLevelDto> levels = answer.data.value_or(std::vector<api::StockLevelDto>());
  const api::StockLevelDto* level = lookedUp(levels, code);
  if (level == nullptr) {
    note_ = t(this)("stock.unknown", {{"code", code}});
  } else {
    note_.clear();
    apply(*level);
  }
  emit changed();
}

// Searches again by variant id, because the line may have appeared during the look-up. Two quick
// scans of a new item both miss in scan; the first answer inserts a line with 1, the second raises
// it to 2. The caller emits changed.
void ScanCount::apply(const api::StockLevelDto& level) {
  for (Line& line : lines_) {
    if (line.variantId == level.variantId) {
      ++line.counted;
      return;
    }
  }
  Line line;
  line.before = level.quantity.toInt();
  line.name = levelName(level);
  line.sku = level.sku;
  line.variantId = level.variantId;
  lines_.insert(lines_.begin(), std::move(line));
}

// Taking one from a count of 1 removes the line, so a line's count never drops below 1 and a scan
// count never sends a zero.
void ScanCount::minus(const QString& variantId) {
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->variantId != variantId) continue;
    if (it->counted > 1) {
      --it->counted;
    } else {
      lines_.erase(it);
    }
    emit changed();
    // Must leave the loop here, since erase has made the iterator invalid.
    return;
  }
}

void ScanCount::plus(const QString& variantId) {
  for (Line& line : lines_) {
    if (line.variantId == variantId) {
      ++line.counted;
      emit changed();
      return;
    }
  }
}

// Sends the lines as one request for the location. On failure the tally stays as it is and the
// problem is kept, so the same count can be sent again.
QCoro::Task<bool> ScanCount::save() {
  QPointer<ScanCount> self(this);
  std::vector<api::CountLineDto> lines;
  for (const Line& line : lines_) lines.push_back(countLine(line.variantId, line.counted));
  api::CountManyResultDto result;
  try {
    const std::shared_ptr<api::AppClient> client = deps_.client();
    result = co_await apiCall(client->appInventoryCount(countBody(locationId_, lines, t(this)("stock.reasonScan"))));
  } catch (const ApiProblem& problem) {
    if (self) {
      problem_ = problem;
      emit changed();
    }
    co_return false;
  }
  if (!self) co_return true;
  deps_.invalidator.invalidate(stockPageProvider);
  const CountNotice notice = scanCountNotice(t(this), result);
  deps_.feedback.toast(notice.text, notice.tone);
  co_return true;
}

}  // namespace ivrelt

#include "moc_stock_model.cpp"
