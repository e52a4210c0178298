#include "features/sell/model/offline_search.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include "core/async/async.h"
#include "core/money/money.h"
#include "features/till/public/catalogue_entry.h"
#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Separates the texts of one item and the items from each other in the search buffer; a query
// never holds it (see searchable), so a match never runs from one text into the next.
constexpr char kOfflineSeparator = '\0';

int wholeStock(const std::optional<api::JsonNumber>& stock) {
  if (!stock) return 0;
  const std::int64_t n = stock->toInt64();
  return n < 0 ? 0 : int(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

bool offlineMatches(const api::CounterItemDto& item, const QString& query) {
  return item.name.toLower().contains(query) || item.sku.toLower().contains(query) ||
         item.barcode.value_or(QString()).startsWith(query) || item.label.value_or(QString()).toLower().contains(query);
}

// The first place of the needle in [from, end). glibc's memmem is quick for long needles of
// common bytes but slow for two or three bytes; others are found by the needle's rarest byte in
// the catalogue, which memchr skips to (a query "zz" over 100,000 items costs one memchr).
const char* offlineFind(const char* from, const char* end, const QByteArray& needle,
                        const std::array<std::uint32_t, 256>& counts) {
  const auto n = std::size_t(needle.size());
  if (std::size_t(end - from) < n) return nullptr;
  std::size_t rare = 0;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < 256; ++i) total += counts[i];
  for (std::size_t i = 1; i < n; ++i) {
    if (counts[std::uint8_t(needle[qsizetype(i)])] < counts[std::uint8_t(needle[qsizetype(rare)])]) rare = i;
  }
  // A long needle of common bytes only: memmem's own walk is the quicker.
  if (n >= 4 && std::uint64_t(counts[std::uint8_t(needle[qsizetype(rare)])]) * 64 > total) {
    return static_cast<const char*>(memmem(from, std::size_t(end - from), needle.constData(), n));
  }
  const char wanted = needle[qsizetype(rare)];
  for (const char* p = from + rare; p < end;) {
    p = static_cast<const char*>(std::memchr(p, wanted, std::size_t(end - p)));
    if (p == nullptr) return nullptr;
    const char* start = p - rare;
    if (start + n <= end && std::memcmp(start, needle.constData(), n) == 0) return start;
    ++p;
  }
  return nullptr;
}

// The first 8 bytes of a text as a number that orders as the texts do (zero-padded, big-endian):
// two texts whose heads differ are ordered by them; equal heads need the texts.
std::uint64_t offlineHead(std::string_view text) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head = (head << 8) | (i < text.size() ? std::uint8_t(text[i]) : 0u);
  return head;
}

}  // namespace

QList<ProductGroup> groupByProduct(const QList<api::CounterItemDto>& items) {
  QList<ProductGroup> groups;
  QHash<QString, qsizetype> at;
  for (const api::CounterItemDto& item : items) {
    const auto found = at.constFind(item.productId);
    if (found != at.constEnd()) {
      groups[*found].variants.append(item);
      continue;
    }
    at.insert(item.productId, groups.size());
    groups.append(ProductGroup{item.productId, {item}});
  }
  return groups;
}

StockSummary stockOf(const ProductGroup& group) {
  StockSummary summary;
  bool anyUntracked = false;
  bool allWithout = true;
  bool allEmpty = true;
  for (const api::CounterItemDto& v : group.variants) {
    if (!v.tracked) {
      anyUntracked = true;
    } else {
      summary.tracked = true;
      if (v.stockHere) allWithout = false;
      summary.count += wholeStock(v.stockHere);
    }
    if (v.stockHere && v.stockHere->toDouble() > 0) allEmpty = false;
  }
  if (!summary.tracked) return {};
  summary.notHere = allWithout;
  summary.out = !summary.notHere && !anyUntracked && allEmpty;
  return summary;
}

GroupPrice priceOf(const ProductGroup& group) {
  GroupPrice out;
  bool first = true;
  for (const api::CounterItemDto& v : group.variants) {
    const Decimal price = parseMoney(v.price);
    if (first || price < out.lowest) {
      if (!first) out.from = true;
      out.lowest = price;
    } else if (price != out.lowest) {
      out.from = true;
    }
    first = false;
  }
  return out;
}

QString priceText(const ProductGroup& group, QStringView currency, const PosStrings& strings) {
  const GroupPrice price = priceOf(group);
  const QString amount = money(price.lowest, currency);
  return price.from ? strings("products.fromLabel") + u' ' + amount : amount;
}

std::optional<std::pair<Decimal, Decimal>> costRange(const QList<api::CounterItemDto>& items) {
  std::optional<std::pair<Decimal, Decimal>> range;
  for (const api::CounterItemDto& item : items) {
    if (!item.costPrice) continue;
    const Decimal cost = parseMoney(item.costPrice);
    if (!range) {
      range.emplace(cost, cost);
    } else {
      if (cost < range->first) range->first = cost;
      if (cost > range->second) range->second = cost;
    }
  }
  return range;
}

QString costText(const QList<api::CounterItemDto>& items, QStringView currency) {
  const auto range = costRange(items);
  if (!range) return QStringLiteral("—");
  if (range->first == range->second) return money(range->first, currency);
  return money(range->first, currency) + QStringLiteral(" – ") + money(range->second, currency);
}

// ---- the offline searches ----

std::optional<api::CounterItemDto> findOffline(const QList<api::CounterItemDto>& items, QStringView code) {
  const QString wanted = code.trimmed().toString();
  if (wanted.isEmpty()) return std::nullopt;
  for (const api::CounterItemDto& item : items) {
    if (item.barcode && *item.barcode == wanted) return item;
  }
  const QString lower = wanted.toLower();
  for (const api::CounterItemDto& item : items) {
    if (item.sku.toLower() == lower) return item;
  }
  return std::nullopt;
}

QList<api::CounterItemDto> searchOffline(const QList<api::CounterItemDto>& items, QStringView query, int limit) {
  const QString q = query.trimmed().toString().toLower();
  QList<api::CounterItemDto> out;
  if (limit <= 0) return out;
  if (q.isEmpty()) return items.mid(0, std::min<qsizetype>(limit, items.size()));
  for (const api::CounterItemDto& item : items) {
    if (!offlineMatches(item, q)) continue;
    out.append(item);
    if (out.size() >= limit) break;
  }
  return out;
}

struct OfflineIndex::Tables {
  std::string text;                   // per item: name \0 sku \0 label \0, lower-cased UTF-8
  std::vector<std::uint32_t> starts;  // item i's text begins at starts[i]; one more at the end
  // No texts of their own: the barcodes and variant ids are the store's (which every index over
  // these tables holds unchanged), the lower-cased SKUs are places in text.
  struct SkuAt {
    std::uint64_t head = 0;    // its first 8 bytes, zero-padded, big-endian: most comparisons end here
    std::uint32_t offset = 0;  // of the lower-cased SKU in text
    std::uint32_t length = 0;
    std::uint32_t item = 0;
  };
  std::vector<std::uint32_t> barcodes;      // the items with a barcode, sorted by it, then by index
  std::vector<SkuAt> skus;                  // sorted by the lower-cased SKU, then index
  std::vector<std::uint32_t> variants;      // every item, sorted by variant id, then index
  std::array<std::uint32_t, 256> counts{};  // how often each byte occurs in text
  bool exact = true;                        // false when a text holds the separator: searched item by item

  std::string_view skuOf(const SkuAt& at) const { return std::string_view(text.data() + at.offset, at.length); }
};

namespace {

using StoreText = CatalogueStore::Text;

// As QString::toLower and back to UTF-8, without the round trip for ASCII.
void appendLowered(std::string& out, std::string_view utf8) {
  const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return (std::uint8_t(c) & 0x80u) == 0; });
  if (ascii) {
    for (const char c : utf8) out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    return;
  }
  const QByteArray lowered = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toLower().toUtf8();
  out.append(lowered.constData(), std::size_t(lowered.size()));
}

// Item indices ordered by one of their texts, then by index.
void sortByText(std::vector<std::uint32_t>& at, const CatalogueStore& items, StoreText field) {
  std::sort(at.begin(), at.end(), [&items, field](std::uint32_t a, std::uint32_t b) {
    const int order = items.text(a, field).compare(items.text(b, field));
    return order < 0 || (order == 0 && a < b);
  });
}

// The first of `at` (sorted by sortByText) whose text is not below `key`.
std::vector<std::uint32_t>::const_iterator lowerByText(const std::vector<std::uint32_t>& at,
                                                       const CatalogueStore& items, StoreText field,
                                                       std::string_view key) {
  return std::lower_bound(at.begin(), at.end(), key,
                          [&items, field](std::uint32_t i, std::string_view k) { return items.text(i, field) < k; });
}

std::string_view viewOf(const QByteArray& utf8) { return std::string_view(utf8.constData(), std::size_t(utf8.size())); }

std::shared_ptr<const OfflineIndex::Tables> offlineTables(const CatalogueStore& items) {
  auto t = std::make_shared<OfflineIndex::Tables>();
  const auto n = std::size_t(items.size());
  t->starts.reserve(n + 1);
  t->barcodes.reserve(n);
  t->skus.reserve(n);
  t->variants.reserve(n);
  t->text.reserve(n * 48);
  const auto put = [&t](std::string_view utf8) {
    const std::size_t from = t->text.size();
    appendLowered(t->text, utf8);
    if (t->text.find(kOfflineSeparator, from) != std::string::npos) t->exact = false;
    t->text.push_back(kOfflineSeparator);
    return std::uint32_t(t->text.size() - 1 - from);
  };
  for (std::size_t i = 0; i < n; ++i) {
    t->starts.push_back(std::uint32_t(t->text.size()));
    put(items.text(qsizetype(i), StoreText::name));
    const auto skuOffset = std::uint32_t(t->text.size());
    const std::uint32_t skuLength = put(items.text(qsizetype(i), StoreText::sku));
    t->skus.push_back(OfflineIndex::Tables::SkuAt{offlineHead(std::string_view(t->text).substr(skuOffset, skuLength)),
                                                  skuOffset, skuLength, std::uint32_t(i)});
    if (items.has(qsizetype(i), StoreText::label)) put(items.text(qsizetype(i), StoreText::label));
    if (!items.text(qsizetype(i), StoreText::barcode).empty()) t->barcodes.push_back(std::uint32_t(i));
    t->variants.push_back(std::uint32_t(i));
  }
  t->starts.push_back(std::uint32_t(t->text.size()));
  // Grown by doubling, the buffer would keep up to as much room again as it holds, for as long
  // as the catalogue is shown.
  t->text.shrink_to_fit();
  t->barcodes.shrink_to_fit();
  t->counts.fill(0);
  for (const char c : t->text) ++t->counts[std::uint8_t(c)];
  // Over 4 GB of text the offsets would wrap; such a catalogue is searched item by item.
  if (t->text.size() > std::numeric_limits<std::uint32_t>::max()) t->exact = false;
  sortByText(t->barcodes, items, StoreText::barcode);
  sortByText(t->variants, items, StoreText::variantId);
  const OfflineIndex::Tables& tables = *t;
  std::sort(t->skus.begin(), t->skus.end(), [&tables](const auto& a, const auto& b) {
    if (a.head != b.head) return a.head < b.head;
    const int order = tables.skuOf(a).compare(tables.skuOf(b));
    return order < 0 || (order == 0 && a.item < b.item);
  });
  return t;
}

}  // namespace

std::optional<api::CounterItemDto> findOffline(const CatalogueStore& items, QStringView code) {
  const QString wanted = code.trimmed().toString();
  if (wanted.isEmpty()) return std::nullopt;
  const QByteArray utf8 = wanted.toUtf8();
  const std::string_view barcode = viewOf(utf8);
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items.has(i, StoreText::barcode) && items.text(i, StoreText::barcode) == barcode) return items.at(i);
  }
  // Each SKU lowered as the index lowers it, into one buffer used again.
  const QByteArray lower = wanted.toLower().toUtf8();
  std::string lowered;
  for (qsizetype i = 0; i < items.size(); ++i) {
    lowered.clear();
    appendLowered(lowered, items.text(i, StoreText::sku));
    if (lowered == viewOf(lower)) return items.at(i);
  }
  return std::nullopt;
}

OfflineIndex::OfflineIndex() : tables_(std::make_shared<const Tables>()) {}

OfflineIndex::OfflineIndex(CatalogueStore items) : items_(std::move(items)), tables_(offlineTables(items_)) {}

OfflineIndex::OfflineIndex(std::shared_ptr<const Tables> tables, CatalogueStore items)
    : items_(std::move(items)), tables_(std::move(tables)) {}

bool OfflineIndex::indexes(const CatalogueStore& items) const { return items_.sameTextsAs(items); }

OfflineIndex OfflineIndex::withItems(CatalogueStore items) const { return OfflineIndex(tables_, std::move(items)); }

std::optional<std::uint32_t> OfflineIndex::firstWithBarcode(std::string_view code) const {
  const auto& barcodes = tables_->barcodes;
  const auto it = lowerByText(barcodes, items_, StoreText::barcode, code);
  if (it == barcodes.end() || items_.text(*it, StoreText::barcode) != code) return std::nullopt;
  return *it;
}

std::optional<std::uint32_t> OfflineIndex::firstWithSku(const QString& lowered) const {
  const QByteArray utf8 = lowered.toUtf8();
  const std::string_view key = viewOf(utf8);
  const std::uint64_t head = offlineHead(key);
  const Tables& t = *tables_;
  const auto it = std::lower_bound(t.skus.begin(), t.skus.end(), key, [&t, head](const auto& s, std::string_view k) {
    return s.head != head ? s.head < head : t.skuOf(s) < k;
  });
  if (it == t.skus.end() || t.skuOf(*it) != key) return std::nullopt;
  return it->item;
}

std::optional<qsizetype> OfflineIndex::positionOf(QStringView variantId) const {
  const QByteArray utf8 = variantId.toUtf8();
  const std::string_view key = viewOf(utf8);
  const auto& variants = tables_->variants;
  const auto it = lowerByText(variants, items_, StoreText::variantId, key);
  if (it == variants.end() || items_.text(*it, StoreText::variantId) != key) return std::nullopt;
  return qsizetype(*it);
}

std::optional<api::CounterItemDto> OfflineIndex::current(QStringView variantId, const CatalogueStore* catalogue) const {
  const std::optional<qsizetype> at = positionOf(variantId);
  if (!at) return std::nullopt;
  // The index may still be the previous catalogue's while the next one's is built: its own item
  // then, a moment behind. No pass over the catalogue to find out: the very store or not.
  if (catalogue && isOf(*catalogue)) return catalogue->at(*at);
  return items_.at(*at);
}

bool OfflineIndex::isOf(const CatalogueStore& items) const {
  return items.size() == items_.size() && items.isSameAs(items_);
}

std::optional<api::CounterItemDto> OfflineIndex::find(QStringView code) const {
  const QString wanted = code.trimmed().toString();
  if (wanted.isEmpty()) return std::nullopt;
  if (const auto i = firstWithBarcode(viewOf(wanted.toUtf8()))) return items_.at(*i);
  if (const auto i = firstWithSku(wanted.toLower())) return items_.at(*i);
  return std::nullopt;
}

QList<api::CounterItemDto> OfflineIndex::search(QStringView query, int limit) const {
  const QString q = query.trimmed().toString().toLower();
  if (limit <= 0) return {};
  QList<api::CounterItemDto> out;
  if (q.isEmpty()) {
    const qsizetype n = std::min<qsizetype>(limit, items_.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) out.append(items_.at(i));
    return out;
  }
  const QByteArray needle = q.toUtf8();
  const Tables& t = *tables_;
  if (!t.exact || needle.contains(kOfflineSeparator)) {
    // Item by item, as the texts cannot be told apart in the buffer.
    for (qsizetype i = 0; i < items_.size() && out.size() < limit; ++i) {
      api::CounterItemDto item = items_.at(i);
      if (offlineMatches(item, q)) out.append(std::move(item));
    }
    return out;
  }

  // Items whose texts contain the query, in stored order, the first `limit` of them.
  std::vector<std::uint32_t> hits;
  hits.reserve(std::size_t(limit));
  const char* base = t.text.data();
  std::size_t from = 0;
  while (hits.size() < std::size_t(limit) && from < t.text.size()) {
    const char* found = offlineFind(base + from, base + t.text.size(), needle, t.counts);
    if (found == nullptr) break;
    const auto offset = std::uint32_t(found - base);
    const auto next = std::upper_bound(t.starts.begin(), t.starts.end(), offset);
    hits.push_back(std::uint32_t(next - t.starts.begin() - 1));
    from = *next;
  }

  // Items whose barcode begins with the query: a range of the sorted barcodes, of which only the
  // first `limit` in stored order count. A wide range ("8" before a catalogue of 890... codes)
  // is dense in the stored order too, so walking the items finds those sooner than sorting it.
  const std::string_view prefix = viewOf(needle);
  std::vector<std::uint32_t> byBarcode;
  const auto first = lowerByText(t.barcodes, items_, StoreText::barcode, prefix);
  const auto last = std::partition_point(first, t.barcodes.cend(), [this, prefix](std::uint32_t i) {
    return items_.text(i, StoreText::barcode).starts_with(prefix);
  });
  const auto range = std::size_t(last - first);
  if (range * range > std::size_t(limit) * std::size_t(items_.size())) {
    for (qsizetype i = 0; i < items_.size() && byBarcode.size() < std::size_t(limit); ++i) {
      if (items_.text(i, StoreText::barcode).starts_with(prefix)) byBarcode.push_back(std::uint32_t(i));
    }
  } else {
    byBarcode.assign(first, last);
    if (byBarcode.size() > std::size_t(limit)) {
      std::nth_element(byBarcode.begin(), byBarcode.begin() + limit, byBarcode.end());
      byBarcode.resize(std::size_t(limit));
    }
  }
  std::sort(byBarcode.begin(), byBarcode.end());

  std::vector<std::uint32_t> merged;
  merged.reserve(hits.size() + byBarcode.size());
  std::set_union(hits.begin(), hits.end(), byBarcode.begin(), byBarcode.end(), std::back_inserter(merged));
  if (merged.size() > std::size_t(limit)) merged.resize(std::size_t(limit));
  out.reserve(qsizetype(merged.size()));
  for (const std::uint32_t i : merged) out.append(items_.at(i));
  return out;
}

std::optional<api::CounterItemDto> findOffline(const OfflineIndex& index, QStringView code) { return index.find(code); }

QList<api::CounterItemDto> searchOffline(const OfflineIndex& index, QStringView query, int limit) {
  return index.search(query, limit);
}

std::shared_ptr<const OfflineIndex> OfflineIndexKeeper::build() {
  // Listened to, not watched: this keeper stays, and with it the index that answers while the
  // next one is built.
  ref().listen(tillProvider, [this](const TillState& till) { follow(till.catalogue); });
  const std::optional<CatalogueStore> catalogue = ref().read(tillProvider).catalogue;
  auto none = std::make_shared<const OfflineIndex>();
  if (catalogue) {
    following_ = true;
    followingData_ = catalogue->identity();
    runDetached(index(++generation_, none, *catalogue));
  }
  return none;
}

void OfflineIndexKeeper::follow(const std::optional<CatalogueStore>& catalogue) {
  if (!catalogue) {
    if (!following_) return;
    following_ = false;
    ++generation_;
    std::shared_ptr<const OfflineIndex> old = state();
    setState(std::make_shared<const OfflineIndex>());
    releaseOffUiThread(std::move(old));
    return;
  }
  if (following_ && followingData_ == catalogue->identity()) return;
  following_ = true;
  followingData_ = catalogue->identity();
  runDetached(index(++generation_, state(), *catalogue));
}

QCoro::Task<> OfflineIndexKeeper::index(int generation, std::shared_ptr<const OfflineIndex> previous,
                                        CatalogueStore catalogue) {
  auto self = retain();
  std::shared_ptr<const OfflineIndex> next;
  {
    // Scoped: the lambda's copies go before the old index is let go.
    auto make = [previous, catalogue]() -> std::shared_ptr<const OfflineIndex> {
      if (previous && previous->indexes(catalogue))
        return std::make_shared<const OfflineIndex>(previous->withItems(catalogue));
      return std::make_shared<const OfflineIndex>(catalogue);
    };
    QFuture<std::shared_ptr<const OfflineIndex>> making = QtConcurrent::run(make);
    next = co_await making;
  }
  catalogue = {};
  // A newer catalogue (or none) since: its own build answers.
  if (!mounted() || generation != generation_) {
    releaseOffUiThread(std::move(next));
    co_return;
  }
  if (!previous || !next->sharesTablesWith(*previous)) ++builds_;
  setState(next);
  releaseOffUiThread(std::move(previous));
}

const NotifierProvider<OfflineIndexKeeper> offlineIndexProvider{"offlineIndexProvider"};

}  // namespace ivrelt
