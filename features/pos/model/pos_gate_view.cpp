/*
 * Maps the state of the counter context to the page the guard shows, and builds the text of the
 * offline strip. Both are plain functions of their arguments, with no state kept between calls.
 * The order of the tests in posGateView() decides which page wins when a state fits several.
 */
#include "features/pos/model/pos_gate_view.h"

#include "core/format/dates.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

// A context from the snapshot passes the same test, with the permissions saved in it. offlineSince
// stays empty for one loaded from the service.
PosGateView showContext(const PosContext& context) {
  PosGateView view;
  view.branch = context.can(QStringLiteral("shop.read")) ? PosGateBranch::child : PosGateBranch::forbidden;
  view.offlineSince = context.snapshotAt;
  return view;
}

// PosNotAvailable has its own page, so view.error stays null there and is set for other failures
// only.
PosGateView showError(const AsyncValue<PosContext>& state) {
  PosGateView view;
  if (state.errorAs<PosNotAvailable>()) {
    view.branch = PosGateBranch::notAvailable;
  } else {
    view.branch = PosGateBranch::error;
    view.error = state.error();
  }
  return view;
}

}  // namespace

PosGateView posGateView(const AsyncValue<PosContext>& state) {
  // A refresh falls through to the tests below, which keep the earlier error or value on screen.
  if (state.isLoading() && !state.isRefreshing()) return PosGateView{};
  // Tested before the value, so a state that holds both shows the error.
  if (state.hasError()) return showError(state);
  if (state.hasValue()) return showContext(state.value());
  return PosGateView{};
}

QString offlineStripText(const PosStrings& strings, const QDateTime& savedAt) {
  // A time that can't be converted leaves the body's time blank, and the strip still appears.
  const std::optional<Instant> saved = Instant::fromQDateTime(savedAt);
  const QString time = saved ? shortDateTime(*saved) : QString();
  return strings("off.title") + QStringLiteral(" \u2014 ") +
         strings("off.body", StringArgs{{QStringLiteral("time"), time}});
}

}  // namespace ivrelt
