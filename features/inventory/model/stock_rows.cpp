/*
 * Turns stock levels, summary totals and movements into the texts, tones and states a stock list
 * and its side panel show. inventoryListView builds the frame and takes its cards from
 * summaryCards; stockTableRow fills one row whose cells follow the order of stockColumns.
 * stockRowKey gives a row its id, and panelLevel uses the same key to find the picked level again
 * in the page now held. Nothing is stored here: each function works from its arguments, and the
 * only way back to the caller is the choose callback kept in the cards.
 */
#include "features/inventory/model/stock_rows.h"

#include <QStringList>

#include <algorithm>

#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "features/inventory/model/inventory_providers.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

// Not an ASCII character, so it is read with fromUtf8 wherever it is used.
constexpr char kDash[] = "—";

QString wholeText(const api::JsonNumber& n) { return QString::number(n.toInt64()); }

// The member pointer picks the figure, so one function serves several cards. Without a summary the
// card shows a dash, since a 0 would claim that there is no stock.
QString countText(const api::InventorySummaryDto* summary, api::JsonNumber api::InventorySummaryDto::*field) {
  return summary ? wholeText(summary->*field) : QString::fromUtf8(kDash);
}

}  // namespace

// The variant id alone would repeat when a variant is stocked at several locations.
QString stockRowKey(const api::StockLevelDto& level) { return level.variantId + u'@' + level.locationId; }

// The order of the tests matters. Tracking comes first, so an untracked variant with 0 available
// does not read as out of stock. Zero or less comes before the low flag, so a level that is both
// shows as out.
StockBadge availableBadge(const PosStrings& strings, const api::StockLevelDto& level) {
  if (!level.trackInventory) return {strings("m.noStockTracking"), Tone::neutral};
  if (level.available.toInt64() <= 0) return {strings("m.stockOut"), Tone::bad};
  if (level.isLowStock) return {wholeText(level.available), Tone::warn};
  return {wholeText(level.available), Tone::good};
}

// Grades the number alone, in the same order as availableBadge but without its tracking test.
Tone availableTone(const api::StockLevelDto& level) {
  if (level.available.toInt64() <= 0) return Tone::bad;
  if (level.isLowStock) return Tone::warn;
  return Tone::good;
}

// Cells are matched to these columns by position, so a column added, moved or removed here needs
// the same change in stockTableRow.
std::vector<ColumnSpec> stockColumns() {
  return {
      {"desk.products.colProduct", {.flex = 5, .picture = 36, .link = true}},
      {"desk.inventory.location", {.flex = 2}},
      {"desk.inventory.buyPrice", {.width = 84, .numeric = true, .fromWidth = kBuyPriceFromWidth}},
      {"m.onHand", {.width = 84, .numeric = true}},
      {"m.reserved", {.width = 84, .numeric = true}},
      {"m.available", {.width = 110, .badge = true}},
      {"desk.inventory.alertAt", {.width = 84, .numeric = true}},
      {"", {.width = 48, .iconButton = true}},
  };
}

TableRow stockTableRow(const PosStrings& strings, const api::StockLevelDto& level, bool mayAdjust) {
  TableRow row;
  row.id = stockRowKey(level);
  TableCell product{.text = stockRowTitle(level), .sub = level.sku};
  product.picture = level.imageUrl;
  row.cells.push_back(product);
  row.cells.push_back({.text = level.locationName});
  row.cells.push_back({.text = level.costPrice ? money(*level.costPrice, level.currency) : QString::fromUtf8(kDash)});
  row.cells.push_back({.text = wholeText(level.quantity)});
  // Nothing reserved shows as a dash, while an on-hand quantity of 0 is written as 0.
  row.cells.push_back({.text = level.reserved.toInt64() > 0 ? wholeText(level.reserved) : QString::fromUtf8(kDash)});
  const StockBadge badge = availableBadge(strings, level);
  row.cells.push_back({.text = badge.text, .tone = badge.tone});
  row.cells.push_back({.text = wholeText(level.lowStockThreshold)});
  // The cell is added even when the user may not adjust stock; it is then empty, and the row still
  // has one cell per column.
  TableCell adjust;
  if (mayAdjust) {
    adjust.marks = {{Glyph::tune, Tone::neutral}};
    adjust.tip = strings("m.adjustStock");
  }
  row.cells.push_back(adjust);
  return row;
}

std::vector<ListStat> summaryCards(const PosStrings& strings, const api::InventorySummaryDto* summary,
                                   const QString& currency, const InventoryQuery& query,
                                   const std::function<void(const InventoryQuery&)>& choose) {
  // Without a choose callback the result is an empty function, leaving the card with no action.
  // Otherwise the callback and the new query are captured by value, because the tap comes after
  // this function has returned and references to its arguments could dangle.
  const auto viewTap = [&](StockView view) -> std::function<void()> {
    if (!choose) return {};
    return [choose, next = query.copyWith({.view = view})] { choose(next); };
  };
  std::vector<ListStat> cards;
  cards.push_back({strings("desk.inventory.tracked"), countText(summary, &api::InventorySummaryDto::trackedVariants),
                   std::nullopt, viewTap(StockView::all)});
  cards.push_back({strings("m.stockLow"), countText(summary, &api::InventorySummaryDto::lowStock), std::nullopt,
                   viewTap(StockView::low)});
  cards.push_back({strings("m.stockOut"), countText(summary, &api::InventorySummaryDto::outOfStock), std::nullopt,
                   viewTap(StockView::out)});
  // This card and the two after it get no tap, as no view is chosen through them.
  cards.push_back({strings("m.onHand"), countText(summary, &api::InventorySummaryDto::totalOnHand), std::nullopt});
  cards.push_back({strings("m.reserved"), countText(summary, &api::InventorySummaryDto::totalReserved), std::nullopt});
  ListStat value{strings("m.stockValue"), QString::fromUtf8(kDash), std::nullopt};
  if (summary && summary->stockValue) {
    value.value = money(*summary->stockValue, currency);
    // The hint sets the variants with a value against those tracked, say 40 and 50, so a sum over
    // part of the stock is not taken for the whole.
    value.hint = strings("desk.products.valuedOf", {{QStringLiteral("valued"), summary->valuedVariants.toInt()},
                                                    {QStringLiteral("tracked"), summary->trackedVariants.toInt()}});
  }
  cards.push_back(value);
  return cards;
}

ListFrameView inventoryListView(const PosStrings& strings, const InventoryQuery& query,
                                const InventoryListInput& input) {
  ListFrameView view;
  view.title = strings("desk.inventory.title");
  view.exportLabel = strings("desk.export");
  view.stats = summaryCards(strings, input.summary, input.currency, query, input.choose);
  view.page = query.page;
  // Without a page the state keeps the default of ListFrameView.
  if (input.page != nullptr) {
    // A held value, even a previous one, is looked at before the error. Rows already loaded
    // therefore stay on screen when a reload fails, and the failed and loading states appear only
    // when there is nothing to show.
    const api::GetApiV1AppInventoryResponse* held = input.page->valueOrPrevious();
    if (held != nullptr) {
      const std::size_t rows = held->data ? held->data->size() : 0;
      view.state = rows == 0 ? PageState::empty : PageState::content;
      // Clamped while still 64 bits wide, so the cast to int cannot cut off a large number. A
      // reply with 0 total pages gives 1, which keeps the page count valid for an empty list.
      view.page = held->meta ? int(std::clamp<std::int64_t>(held->meta->page.toInt64(), 1, kMaxListPages)) : 1;
      view.pages = held->meta ? int(std::clamp<std::int64_t>(held->meta->totalPages.toInt64(), 1, kMaxListPages)) : 1;
      if (rows > 0) {
        // Without meta the total falls back to the rows of this page.
        const std::int64_t total = held->meta ? held->meta->total.toInt64() : std::int64_t(rows);
        view.footer = strings("desk.inventory.lines", {{QStringLiteral("count"), qint64(total)}});
      }
    } else if (input.page->hasError()) {
      view.state = PageState::failed;
      view.error = input.page->error();
    } else {
      view.state = PageState::loading;
    }
  }
  // The empty texts are set whatever the state is. Under a filter only a title is given, since an
  // empty result then does not mean that there is no stock.
  if (query.filtered()) {
    view.emptyTitle = strings("m.noMatches");
  } else {
    view.emptyTitle = strings("desk.inventory.emptyTitle");
    view.emptyBody = strings("desk.inventory.emptyBody");
  }
  return view;
}

// Prefers the level from the page, so the panel follows a reload instead of keeping the figures
// from the moment of picking. When the row is no longer on the page, the picked copy is used. The
// result is a copy and does not depend on the page staying alive.
api::StockLevelDto panelLevel(const api::StockLevelDto& picked, const api::GetApiV1AppInventoryResponse* page) {
  if (page != nullptr && page->data) {
    const QString key = stockRowKey(picked);
    for (const api::StockLevelDto& level : *page->data) {
      if (stockRowKey(level) == key) return level;
    }
  }
  return picked;
}

QString movementLabel(const PosStrings& strings, const QString& type) {
  struct Known {
    const char* code;
    const char* key;
  };
  static constexpr Known kKnown[] = {
      {"PURCHASE", "m.typePURCHASE"},
      {"RETURN", "m.typeRETURN"},
      {"DAMAGE", "m.typeDAMAGE"},
      {"ADJUSTMENT", "m.typeADJUSTMENT"},
      {"SALE", "m.moveSale"},
      {"TRANSFER_IN", "m.moveTransferIn"},
      {"TRANSFER_OUT", "m.moveTransferOut"},
      {"RESERVATION", "m.moveReserved"},
      {"RELEASE", "m.moveReleased"},
  };
  for (const Known& known : kKnown) {
    // The comparison is case-sensitive, so a code in another case takes the fallback below.
    if (type == QLatin1String(known.code)) return strings(known.key);
  }
  QString words = type;
  // An unlisted type such as STOCK_TAKE reads "stock take", with no capital added.
  return words.replace(u'_', u' ').toLower();
}

MovementLine movementLine(const PosStrings& strings, const api::MovementDto& movement, const QString& currency) {
  MovementLine line;
  line.title = movementLabel(strings, movement.type);
  if (movement.unitCost) {
    line.boughtAt =
        strings("desk.inventory.boughtAt", {{QStringLiteral("price"), money(*movement.unitCost, currency)}});
  }
  // The time comes first; name and reason are added only when present, so no separator is left
  // hanging.
  QStringList meta{shortDateTime(movement.createdAt)};
  if (movement.createdByName) meta.push_back(*movement.createdByName);
  if (movement.reason) meta.push_back(*movement.reason);
  line.meta = meta.join(QStringLiteral(" · "));
  const std::int64_t quantity = movement.quantity.toInt64();
  // QString::number writes a minus but no plus: 5 becomes "+5", -3 stays "-3" and 0 stays "0",
  // neither signed nor marked negative.
  line.quantity = quantity > 0 ? u'+' + QString::number(quantity) : QString::number(quantity);
  line.negative = quantity < 0;
  line.after = QStringLiteral("→ ") + wholeText(movement.quantityAfter);
  return line;
}

// Alert level and price are there for each level; the other lines appear only when they have
// something to tell, such as incoming stock above zero. Amounts use the level's own currency,
// whereas movementLine is handed one.
std::vector<InfoLine> panelInfo(const PosStrings& strings, const api::StockLevelDto& level) {
  std::vector<InfoLine> lines;
  lines.push_back({strings("m.lowStockAlert"),
                   strings("m.alertBelow", {{QStringLiteral("count"), qint64(level.lowStockThreshold.toInt64())}})});
  if (level.incoming.toInt64() > 0) lines.push_back({strings("desk.inventory.incoming"), wholeText(level.incoming)});
  if (level.binLocation && !level.binLocation->isEmpty()) {
    lines.push_back({strings("desk.inventory.bin"), *level.binLocation});
  }
  lines.push_back({strings("m.priceLabel"), money(level.price, level.currency)});
  if (level.costPrice) lines.push_back({strings("m.costLabel"), money(*level.costPrice, level.currency)});
  if (level.stockValue) lines.push_back({strings("m.stockValue"), money(*level.stockValue, level.currency)});
  if (!level.trackInventory) lines.push_back({strings("desk.inventory.tracking"), strings("m.noStockTracking")});
  return lines;
}

}  // namespace ivrelt::inventory
