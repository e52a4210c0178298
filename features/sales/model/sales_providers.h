#pragma once
// The sales list's pages, the profit of a range and one sale, each dropped when no screen
// watches it and fetched again for a new shop.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/list/shown_rows.h"
#include "core/state/provider_container.h"
#include "features/sales/model/sales_list.h"

namespace ivrelt {

extern const Family<FutureProvider<api::SalePageDto>, SalesFilter> salesPageProvider;

// The ids of the rows the list showed last, in order: a sale's detail steps through them.
using SalesShown = ShownRows;
extern const NotifierProvider<SalesShown> salesShownProvider;
extern const Family<FutureProvider<api::SalesReportDto>, DayRange> salesProfitProvider;
extern const Family<FutureProvider<api::SaleDetailDto>, QString> saleProvider;

}  // namespace ivrelt
