#pragma once
// The items of a phone order: the lines in the order they were added, the operations that change
// them within what the shop can still sell, the product search, the figures under the lines and
// the delivery quote the service works out for them.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class PosStrings;

// The search waits for two characters before it asks the service.
inline constexpr int kPickSearchMinChars = 2;

struct OrderLine {
  api::AppVariantPickDto pick;
  qint64 quantity = 0;  // at least 1 while the line exists
  friend bool operator==(const OrderLine&, const OrderLine&) = default;
};

// A variant occurs once; a changed quantity keeps the line's place, a new variant goes last.
class OrderLines {
 public:
  const std::vector<OrderLine>& lines() const { return lines_; }
  bool empty() const { return lines_.empty(); }
  // 0 without a line.
  qint64 quantityOf(const QString& variantId) const;

  // One more unit; false (and nothing changed) when the line already holds all that is available.
  bool add(const api::AppVariantPickDto& pick);
  // n more units, clamped to what is available; a result of 0 or less stores nothing.
  void addQuantity(const api::AppVariantPickDto& pick, qint64 n);
  // n above 0 stores it as given; otherwise the line goes.
  void setQuantity(const api::AppVariantPickDto& pick, qint64 n);

 private:
  std::vector<OrderLine>::iterator find(const QString& variantId);
  std::vector<OrderLine> lines_;
};

// Sum of price times quantity, exact.
Decimal linesSubtotal(const std::vector<OrderLine>& lines);
// A line's price read after trimming (0 when it does not read) times its quantity.
Decimal lineTotal(const OrderLine& line);
// The currency of the first line, "BDT" without lines.
QString linesCurrency(const std::vector<OrderLine>& lines);

// An extracted item's candidate as a search result.
api::AppVariantPickDto toPick(const api::OrderVariantPickDto& candidate);
// The units a pick may still be sold in, whole; none for no limit.
std::optional<qint64> availableUnits(const api::AppVariantPickDto& pick);
bool pickSellable(const api::AppVariantPickDto& pick);
// What Enter in the search adds: the first result in stock or without limit.
std::optional<api::AppVariantPickDto> firstSellable(const std::vector<api::AppVariantPickDto>& results);

using DeliveryZone = api::ShippingAddressDtoDeliveryArea;

// Everything the quote depends on, as the text compared between redraws: the lines, the zone and
// the city and area as typed.
QString quoteKey(const std::vector<OrderLine>& lines, const std::optional<DeliveryZone>& zone, const QString& cityTyped,
                 const QString& areaTyped);
api::AppPhoneQuoteDto quoteBody(const std::vector<OrderLine>& lines, const std::optional<DeliveryZone>& zone,
                                const QString& cityTyped, const QString& areaTyped);

// Sellable variants matching the text; an empty text sends no "q". Dropped once nothing shows it.
extern const Family<FutureProvider<std::vector<api::AppVariantPickDto>>, QString> variantSearchProvider;

// What a search result or a line shows.
// "Product — Variant", or the product alone.
QString pickTitle(const api::AppVariantPickDto& pick);
// The SKU, and what is left in stock when the variant is counted.
QString pickResultSubtitle(const PosStrings& strings, const api::AppVariantPickDto& pick);
// The SKU and the unit price.
QString pickLineSubtitle(const api::AppVariantPickDto& pick);
QString pickPrice(const api::AppVariantPickDto& pick);

// A label and value under the lines.
struct ItemsFigure {
  QString label;
  QString value;
  bool emphasised = false;
  friend bool operator==(const ItemsFigure&, const ItemsFigure&) = default;
};
struct ItemsFigures {
  std::vector<ItemsFigure> rows;  // empty without lines
  bool zoneMissing = false;       // the warning under the figures
  bool notCurrent = false;        // the quote's figures are of an earlier state: its re-quote failed
};
ItemsFigures itemsFigures(const PosStrings& strings, const std::vector<OrderLine>& lines,
                          const std::optional<api::AppPhoneQuoteResultDto>& quote, bool zoneMissing,
                          bool quoteCurrent = true);

}  // namespace ivrelt
