#pragma once
// The sales list's pages, the profit of a range and one sale, each dropped when no screen
// watches it and fetched again for a new shop.
#include <QDate>
#include <QString>

#include <functional>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/state/provider_container.h"
#include "features/sales/model/sales_list.h"

namespace ivrelt {

extern const Family<FutureProvider<api::SalePageDto>, SalesFilter> salesPageProvider;
extern const Family<FutureProvider<api::SalesReportDto>, ShopRange> salesProfitProvider;
extern const Family<FutureProvider<api::SaleDetailDto>, QString> saleProvider;

}  // namespace ivrelt
