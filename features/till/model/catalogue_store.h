#pragma once
// The till's catalogue as it is held: one packed record an item and every distinct text once, in
// one UTF-8 buffer. An item becomes a CounterItemDto only when it leaves the store (a tile, a
// search hit, a scan). Immutable: a sale's stock change copies the records and shares the texts.
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/api/generated/models/pos_counter.h"

namespace ivrelt {

class CatalogueStore {
 public:
  // The texts of an item (the visibility as its JSON text).
  enum class Text : std::uint8_t {
    variantId,
    productId,
    name,
    sku,
    price,
    currency,
    onlineVisibility,
    label,
    barcode,
    compareAtPrice,
    imageUrl,
    matchedSerial,
    costPrice,
  };
  static constexpr int kTexts = 13;

  // Fills a store item by item; used once.
  class Builder {
   public:
    explicit Builder(qsizetype expected = 0);
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();
    void add(const api::CounterItemDto& item);
    CatalogueStore take();

   private:
    struct State;
    std::unique_ptr<State> state_;
  };

  CatalogueStore();
  explicit CatalogueStore(const QList<api::CounterItemDto>& items);

  qsizetype size() const;
  bool isEmpty() const { return size() == 0; }
  // Item i as the service sent it: equal to what CounterItemDto::fromJson read.
  api::CounterItemDto at(qsizetype i) const;
  QList<api::CounterItemDto> toList() const;

  // A text of item i in UTF-8, a view of the shared buffer (it stays while a store sharing these
  // texts lives); empty when the item has none.
  std::string_view text(qsizetype i, Text field) const;
  bool has(qsizetype i, Text field) const;
  std::optional<api::JsonNumber> stockHere(qsizetype i) const;

  // The items with the sold quantities (by variant id) taken off the stock here, never below
  // zero; untracked items and items without a stock figure stay as they are. The records are
  // copied, the texts shared.
  CatalogueStore withSold(const std::map<QString, int>& sold) const;

  // The very records (this store or a copy of it).
  bool isSameAs(const CatalogueStore& other) const { return records_ == other.records_; }
  const void* identity() const { return records_.get(); }
  // True when both hold the same texts at the same places, as after a stock change: whatever was
  // read from one's texts holds for the other's.
  bool sameTextsAs(const CatalogueStore& other) const;
  // What the store holds on the heap: its records and its texts.
  std::size_t bytes() const;

  // By value, item by item.
  friend bool operator==(const CatalogueStore& a, const CatalogueStore& b);

 private:
  struct Record;
  struct Records;
  CatalogueStore(std::shared_ptr<const Records> records, std::shared_ptr<const std::string> texts);

  std::shared_ptr<const Records> records_;
  std::shared_ptr<const std::string> texts_;
};

}  // namespace ivrelt
