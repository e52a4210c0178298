/*
 * Turns the user's shops into table columns, rows and a view of plain values that the picker
 * screen copies into its widgets.
 */
#include "app/shops/shop_picker_model.h"

#include "app/shell/shell_model.h"

namespace ivrelt {

QString shopInitial(const QString& name) { return initialOf(name, QStringLiteral("?")); }

// The three columns match the three cells of shopTableRow() by position: initial, name over slug,
// and an empty cell under the chevron.
std::vector<ColumnSpec> shopColumns() {
  return {{"", {.width = 56, .mark = true}}, {"", {.flex = 1}}, {"", {.width = 44, .chevron = true}}};
}

TableRow shopTableRow(const api::TenantSummaryDto& shop) {
  return {shop.id, {TableCell{shopInitial(shop.name)}, TableCell{shop.name, shop.slug}, TableCell{}}};
}

ShopPickerView shopPickerView(const PosStrings& strings, const std::vector<api::TenantSummaryDto>& shops) {
  ShopPickerView view;
  view.state = shops.empty() ? PageState::empty : PageState::content;
  if (!shops.empty()) view.title = strings(u"desk.shops.title");
  view.emptyTitle = strings(u"desk.shops.none");
  view.emptyBody = strings(u"desk.shops.noneBody");
  return view;
}

}  // namespace ivrelt
