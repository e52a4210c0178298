#pragma once
// The dues list's pages and a customer's due ledger. Both are kept while nothing watches them, so
// going back to the list or the ledger shows the last answer at once; a write invalidates them
// and a new shop's client drops them.
#include <QHashFunctions>
#include <QString>

#include "core/api/generated/models/pos_counter.h"
#include "core/state/provider_container.h"
#include "features/dues/model/dues_list.h"

namespace ivrelt {

struct DueLedgerKey {
  QString customerId;
  int page = 1;
  friend bool operator==(const DueLedgerKey&, const DueLedgerKey&) = default;
};
size_t qHash(const DueLedgerKey& key, size_t seed = 0) noexcept;

extern const Family<FutureProvider<api::DuePageDto>, DuesFilter> duesProvider;
extern const Family<FutureProvider<api::DueLedgerDto>, DueLedgerKey> dueLedgerProvider;

}  // namespace ivrelt
