#pragma once
// One page of a customer's or supplier's statement for a period, dropped when no screen watches
// it. Writes that change a statement (a payment, an adjustment, a remark) invalidate the family.
#include <QHashFunctions>
#include <QString>

#include "core/api/generated/models/ledgers.h"
#include "core/state/provider_container.h"
#include "features/ledgers/public/ledger_common.h"

namespace ivrelt {

inline constexpr int kPartyLedgerLimit = 100;

struct PartyLedgerKey {
  QString partyId;
  int page = 1;
  LedgerParty party = LedgerParty::customer;
  LedgerPeriod period;
  friend bool operator==(const PartyLedgerKey&, const PartyLedgerKey&) = default;
};
size_t qHash(const PartyLedgerKey& key, size_t seed = 0) noexcept;

extern const Family<FutureProvider<api::PartyLedgerDto>, PartyLedgerKey> partyLedgerProvider;

}  // namespace ivrelt
