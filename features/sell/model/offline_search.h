#pragma once
// The till's products grouped for the grid (one tile per product, its price, stock and buy
// price), and the two searches of the stored catalogue the till uses while offline: the code
// lookup of a scan and the text search of the search field.
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kOfflineSearchLimit = 40;

// The variants of one product, in the order they came.
struct ProductGroup {
  QString productId;
  QList<api::CounterItemDto> variants;
  // Stands for the product (its name and picture).
  const api::CounterItemDto& first() const { return variants.front(); }
  friend bool operator==(const ProductGroup&, const ProductGroup&) = default;
};

// One group per product, placed where the product first occurs.
QList<ProductGroup> groupByProduct(const QList<api::CounterItemDto>& items);

struct StockSummary {
  int count = 0;
  bool notHere = false;
  bool out = false;
  bool tracked = false;
  friend bool operator==(const StockSummary&, const StockSummary&) = default;
};
StockSummary stockOf(const ProductGroup& group);

// The lowest price of the group and whether another variant costs more.
struct GroupPrice {
  Decimal lowest;
  bool from = false;
  friend bool operator==(const GroupPrice&, const GroupPrice&) = default;
};
GroupPrice priceOf(const ProductGroup& group);
// "from ৳120.00" when the variants' prices differ, else "৳120.00".
QString priceText(const ProductGroup& group, QStringView currency, const PosStrings& strings);

// The lowest and highest buy price of the items that carry one (unreadable text counts as 0);
// none when no item carries one.
std::optional<std::pair<Decimal, Decimal>> costRange(const QList<api::CounterItemDto>& items);
// "—", "৳12.50" or "৳0.00 – ৳12.50".
QString costText(const QList<api::CounterItemDto>& items, QStringView currency);

// The catalogue read once for searching: lower-cased texts laid out in one buffer and the
// barcodes sorted, so that a keystroke costs a scan of bytes, not 100,000 lower-casings.
// Holds a copy of the items (shared, not duplicated: QList is implicitly shared).
class OfflineIndex {
 public:
  OfflineIndex() = default;
  explicit OfflineIndex(QList<api::CounterItemDto> items);

  const QList<api::CounterItemDto>& items() const { return items_; }
  // True when this index was built over these very items (the same shared list).
  bool isOf(const QList<api::CounterItemDto>& items) const;

  // The first item whose barcode is the trimmed code (same case), else the first whose SKU
  // equals it ignoring case.
  std::optional<api::CounterItemDto> find(QStringView code) const;
  // The first `limit` items, in stored order, whose name, SKU or label contains the trimmed,
  // lower-cased query, or whose barcode begins with it; all items' first `limit` for none.
  QList<api::CounterItemDto> search(QStringView query, int limit = kOfflineSearchLimit) const;

 private:
  // The first item (lowest index) whose barcode is the code, or whose lower-cased SKU is.
  std::optional<std::uint32_t> firstWithBarcode(const QString& code) const;
  std::optional<std::uint32_t> firstWithSku(const QString& lowered) const;
  std::string_view skuOf(const auto& at) const { return std::string_view(text_.data() + at.offset, at.length); }

  QList<api::CounterItemDto> items_;
  std::string text_;                   // per item: name \n sku \n label \n, lower-cased UTF-8
  std::vector<std::uint32_t> starts_;  // item i's text begins at starts_[i]; one more at the end
  // No texts of their own: the barcodes are views of the items' (which items_ holds unchanged),
  // the lower-cased SKUs are places in text_.
  struct SkuAt {
    std::uint64_t head = 0;    // its first 8 bytes, zero-padded, big-endian: most comparisons end here
    std::uint32_t offset = 0;  // of the lower-cased SKU in text_
    std::uint32_t length = 0;
    std::uint32_t item = 0;
  };
  std::vector<std::pair<QStringView, std::uint32_t>> barcodes_;  // sorted by barcode, then index
  std::vector<SkuAt> skus_;                                      // sorted by the lower-cased SKU, then index
  std::array<std::uint32_t, 256> counts_{};                      // how often each byte occurs in text_
  bool exact_ = true;  // false when a text holds the separator: searched item by item
};

// Over the stored items as they are (a scan of all of them).
std::optional<api::CounterItemDto> findOffline(const QList<api::CounterItemDto>& items, QStringView code);
QList<api::CounterItemDto> searchOffline(const QList<api::CounterItemDto>& items, QStringView query,
                                         int limit = kOfflineSearchLimit);
// Over an index built once.
std::optional<api::CounterItemDto> findOffline(const OfflineIndex& index, QStringView code);
QList<api::CounterItemDto> searchOffline(const OfflineIndex& index, QStringView query, int limit = kOfflineSearchLimit);

// The index of the till's stored catalogue, built again only when the catalogue changes (an
// empty index while there is none).
extern const Provider<std::shared_ptr<const OfflineIndex>> offlineIndexProvider;

}  // namespace ivrelt
