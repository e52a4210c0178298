/*
 * Turns a location into a settled state and announces it. navigate resolves the text through the
 * redirects and the route table, asks the exit guards of the levels being left if a user started
 * it, and then commits; refresh resolves the current location again and skips the guards.
 * generation_ numbers the attempts, so one that resumes after a newer one has begun finds a
 * different number and gives up.
 */
#include "app/router/router.h"

#include <QPointer>

#include <utility>

namespace ivrelt {

namespace {

bool sameChain(const RouterState& a, const RouterState& b) {
  if (a.kind != b.kind || a.levels.size() != b.levels.size()) return false;
  for (std::size_t i = 0; i < a.levels.size(); ++i) {
    if (!a.levels[i].sameAs(b.levels[i])) return false;
  }
  return true;
}

struct PendingGuard {
  ExitGuard guard;
  RouteMatch leaving;
};

// The guards of the levels the next state leaves, innermost first.
std::vector<PendingGuard> leavingGuards(const RouterState& current, const RouterState& next) {
  // From "/orders/7" to "/orders/8", with the id route nested in "/orders", the outer levels are
  // kept and only the innermost is left. When the next state is no page, kept stays 0 and all
  // levels count as left.
  std::size_t kept = 0;
  if (next.kind == RouterState::Kind::page) {
    while (kept < current.levels.size() && kept < next.levels.size() &&
           current.levels[kept].sameAs(next.levels[kept])) {
      ++kept;
    }
  }
  std::vector<PendingGuard> guards;
  // The index is lowered after the test, so the body sees size - 1 down to kept, and an empty
  // chain never enters it.
  for (std::size_t i = current.levels.size(); i-- > kept;) {
    if (const auto& guard = current.levels[i].route->onExit) guards.push_back({guard, current.match});
  }
  return guards;
}

}  // namespace

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

void Router::start(const QString& platformLocation) {
  const bool none = platformLocation.isEmpty() || platformLocation == QStringLiteral("/");
  go(none ? config_.initialLocation : platformLocation, NavigationKind::forced);
}

void Router::go(const QString& location, NavigationKind kind) { navigate(location, kind); }

QCoro::Task<bool> Router::navigate(QString location, NavigationKind kind) {
  const quint64 generation = ++generation_;
  RouterState next = resolve(location);
  if (kind == NavigationKind::user) {
    // Copies: the guards run on while the table or the router may go away.
    std::vector<PendingGuard> guards = leavingGuards(state_, next);
    QPointer<Router> self(this);
    for (PendingGuard& pending : guards) {
      bool leave = false;
      try {
        leave = co_await pending.guard(pending.leaving);
      } catch (...) {
        leave = false;  // a guard that fails keeps the page rather than dropping its work
      }
      // self is tested first, as generation_ may only be read while the router lives. If attempt 1
      // was waiting when attempt 2 began, it finds 2 here and ends without committing.
      if (!self || generation != generation_) co_return false;
      if (!leave) co_return false;
    }
  }
  commit(std::move(next));
  co_return true;
}

void Router::refresh() {
  if (state_.kind == RouterState::Kind::none) return;
  RouterState next = resolve(state_.location.text());
  // Nothing moved: a navigation waiting for its guard goes on.
  if (next.location == state_.location && sameChain(next, state_)) return;
  ++generation_;
  commit(std::move(next));
}

RouterState Router::resolve(const QString& text) const {
  RouterState next;
  Location target = Location::parse(text);
  for (int redirects = 0; config_.redirect; ++redirects) {
    const std::optional<QString> to = config_.redirect(target);
    if (!to) break;
    Location redirected = Location::parse(*to);
    if (redirected == target) break;
    // With the limit at 5, five redirects are followed and a sixth to yet another place gives the
    // error, which keeps the location first asked for.
    if (redirects == config_.redirectLimit) {
      next.kind = RouterState::Kind::error;
      next.location = Location::parse(text);
      next.error = QStringLiteral("Too many redirects");
      return next;
    }
    target = std::move(redirected);
  }
  next.location = target;
  next.match = RouteMatch{target.text(), target.path, {}, target.query};
  if (auto chain = matchRoutes(config_.routes, target.path)) {
    next.kind = RouterState::Kind::page;
    next.levels = std::move(chain->levels);
    next.match.params = std::move(chain->params);
  } else {
    next.kind = RouterState::Kind::notFound;
  }
  return next;
}

void Router::commit(RouterState next) {
  // Stored first, so that onLocation and the receivers of stateChanged find the new state when
  // they ask the router.
  state_ = std::move(next);
  if (config_.onLocation) config_.onLocation(state_.location.text());
  emit stateChanged();
}

}  // namespace ivrelt

#include "moc_router.cpp"
