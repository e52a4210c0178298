#pragma once
// The counter's reads of the service for its screens, each with the client of the session as it
// is when called; each fails with an ApiProblem.
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"

namespace ivrelt {

class ProviderContainer;

// The service's pricing of a bill.
QCoro::Task<api::SaleQuoteDto> quoteBill(ProviderContainer& container, api::SaleQuoteInputDto body);
// A product's serials in stock at the register.
QCoro::Task<std::vector<api::CounterSerialDto>> serialsInStock(ProviderContainer& container, QString variantId,
                                                               QString registerId);
// The item of a scanned or typed code; kind notFound for a code nobody has.
QCoro::Task<api::CounterItemDto> lookupCode(ProviderContainer& container, QString code, QString registerId);
// At most `limit` products matching the query.
QCoro::Task<std::vector<api::CounterItemDto>> searchProducts(ProviderContainer& container, QString registerId,
                                                             int limit, api::AppPosProductsQuery query);
QCoro::Task<std::vector<api::CounterCategoryDto>> counterCategories(ProviderContainer& container);
QCoro::Task<std::vector<api::CounterBrandDto>> counterBrands(ProviderContainer& container, QString categoryId);

}  // namespace ivrelt
