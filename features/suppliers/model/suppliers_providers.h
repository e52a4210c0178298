#pragma once
// The suppliers list's pages, keyed by the whole filter and dropped when unwatched.
#include "core/api/generated/models/suppliers.h"
#include "core/state/provider_container.h"
#include "features/suppliers/model/suppliers_list.h"

namespace ivrelt {

extern const Family<FutureProvider<api::SupplierPageDto>, SuppliersFilter> suppliersPageProvider;

}  // namespace ivrelt
