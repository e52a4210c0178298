#pragma once
// What the counter guard shows for a state of the counter context.
#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

#include "core/state/async_value.h"
#include "features/pos/public/pos_context.h"
#include "l10n/strings.h"

namespace ivrelt {

// The guard's pages stand in this order.
enum class PosGateBranch {
  loading,       // a spinner
  notAvailable,  // no counter for this member in this shop
  error,         // the shared error state with retry
  forbidden,     // the member lacks "shop.read"
  child,         // the route's own screen
};

struct PosGateView {
  PosGateBranch branch = PosGateBranch::loading;
  // For the error branch.
  std::exception_ptr error;
  // When the context was read from the offline snapshot: its saved time, shown in the strip.
  std::optional<QDateTime> offlineSince;

  friend bool operator==(const PosGateView&, const PosGateView&) = default;
};

// An invalidation keeps what was shown (the previous value or error) until the new result; a
// reload for a changed session shows the spinner.
PosGateView posGateView(const AsyncValue<PosContext>& state);

// The offline strip's text: the title, a dash, then the body with the saved time on the shop's
// clock.
QString offlineStripText(const PosStrings& strings, const QDateTime& savedAt);

}  // namespace ivrelt
