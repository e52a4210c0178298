#pragma once
// The quotations the screens and the picker show, each dropped when nothing watches it and
// fetched again for a new shop.
#include <QString>

#include <functional>
#include <vector>

#include "core/api/generated/models/pos_quotations.h"
#include "core/format/dates.h"
#include "core/list/shown_rows.h"
#include "core/state/provider_container.h"
#include "features/quotations/model/quotation_rules.h"

namespace ivrelt {

// The shop's date and time now; tests fix it.
extern const Provider<std::function<ShopDateTime()>> quotationClockProvider;

extern const Family<FutureProvider<api::QuotationPageDto>, QuotationsFilter> quotationsPageProvider;
extern const Family<FutureProvider<api::QuotationDto>, QString> quotationProvider;
// The rows the list showed last: a quotation's detail steps through them.
extern const NotifierProvider<ShownRows> quotationsShownProvider;
// The picker's list for a search text: the open quotations, then the expired ones. Both pages
// are asked for at once; either failing fails the list.
extern const Family<FutureProvider<std::vector<api::QuotationDto>>, QString> openQuotationsProvider;

// After a cancel or an edit: the quotation again, and every page of the list when next shown.
void invalidateQuotation(ProviderContainer& container, const QString& id);

}  // namespace ivrelt
