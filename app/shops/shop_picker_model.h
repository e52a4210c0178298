#pragma once
// What the shop picker shows, with no widgets: its heading, whether there is a shop to choose,
// and each shop as a row of the kit's table (avatar, name over slug, chevron).
#include <QString>

#include <vector>

#include "core/api/generated/models/auth.h"
#include "core/ui/page_state.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

// The avatar's letter: the first user-perceived character of the name, upper-cased; "?" for none.
QString shopInitial(const QString& name);

std::vector<ColumnSpec> shopColumns();
TableRow shopTableRow(const api::TenantSummaryDto& shop);

struct ShopPickerView {
  // Shown over the rows; none without shops, where the empty state says so.
  QString title;
  PageState state = PageState::empty;
  QString emptyTitle;
  QString emptyBody;
};
ShopPickerView shopPickerView(const PosStrings& strings, const std::vector<api::TenantSummaryDto>& shops);

}  // namespace ivrelt
