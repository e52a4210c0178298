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

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_counter.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"
#include "features/till/public/catalogue_entry.h"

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
// Holds the store it was built over (shared, not copied). Built on a worker: over 100,000 items
// it takes longer than a frame.
class OfflineIndex {
 public:
  // What a build makes and a stock change keeps.
  struct Tables;

  OfflineIndex();
  explicit OfflineIndex(CatalogueStore items);

  const CatalogueStore& items() const { return items_; }
  // True when this index was built over these very items (the same records).
  bool isOf(const CatalogueStore& items) const;
  // True when `items` are this index's items with nothing the index reads changed: the same texts
  // at the same places, as after a sale lowered some stock figures.
  bool indexes(const CatalogueStore& items) const;
  // This index over such items: its tables shared, nothing built again.
  OfflineIndex withItems(CatalogueStore items) const;
  // True when both were made from one build.
  bool sharesTablesWith(const OfflineIndex& other) const { return tables_ == other.tables_; }

  // The first item whose barcode is the trimmed code (same case), else the first whose SKU
  // equals it ignoring case.
  std::optional<api::CounterItemDto> find(QStringView code) const;
  // The first `limit` items, in stored order, whose name, SKU or label contains the trimmed,
  // lower-cased query, or whose barcode begins with it; all items' first `limit` for none.
  QList<api::CounterItemDto> search(QStringView query, int limit = kOfflineSearchLimit) const;
  // The place of the first item with this variant id.
  std::optional<qsizetype> positionOf(QStringView variantId) const;
  // The item with this variant id as `catalogue` has it when this index is of that very store,
  // else as this index's items have it.
  std::optional<api::CounterItemDto> current(QStringView variantId, const CatalogueStore* catalogue) const;

 private:
  // The first item (lowest index) whose barcode is the code, or whose lower-cased SKU is.
  std::optional<std::uint32_t> firstWithBarcode(std::string_view code) const;
  std::optional<std::uint32_t> firstWithSku(const QString& lowered) const;
  OfflineIndex(std::shared_ptr<const Tables> tables, CatalogueStore items);

  CatalogueStore items_;
  // Read only after the build, shared by the indexes of one catalogue's stock changes.
  std::shared_ptr<const Tables> tables_;
};

// Over the stored items as they are (a scan of all of them): the reference the index's answers are
// checked against. The till looks codes up through the index.
std::optional<api::CounterItemDto> findOffline(const QList<api::CounterItemDto>& items, QStringView code);
QList<api::CounterItemDto> searchOffline(const QList<api::CounterItemDto>& items, QStringView query,
                                         int limit = kOfflineSearchLimit);
std::optional<api::CounterItemDto> findOffline(const CatalogueStore& items, QStringView code);
// Over an index built once.
std::optional<api::CounterItemDto> findOffline(const OfflineIndex& index, QStringView code);
QList<api::CounterItemDto> searchOffline(const OfflineIndex& index, QStringView query, int limit = kOfflineSearchLimit);

// The index of the till's stored catalogue, built on a worker when the catalogue changes while the
// previous index answers; a catalogue changed only in its stock figures (a sale) takes the
// previous index's tables without a build. An empty index while there is none.
class OfflineIndexKeeper : public Notifier<std::shared_ptr<const OfflineIndex>> {
 public:
  std::shared_ptr<const OfflineIndex> build() override;
  // Indexes built from nothing so far (stock changes that kept the tables do not count).
  int builds() const { return builds_; }

 protected:
  bool updateShouldNotify(const std::shared_ptr<const OfflineIndex>& previous,
                          const std::shared_ptr<const OfflineIndex>& next) const override {
    return previous != next;
  }

 private:
  void follow(const std::optional<CatalogueStore>& catalogue);
  QCoro::Task<> index(int generation, std::shared_ptr<const OfflineIndex> previous, CatalogueStore catalogue);

  int generation_ = 0;
  int builds_ = 0;
  // The catalogue last followed (its records), so that a change of the bill costs nothing.
  bool following_ = false;
  const void* followingData_ = nullptr;
};
extern const NotifierProvider<OfflineIndexKeeper> offlineIndexProvider;

}  // namespace ivrelt
