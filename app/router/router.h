#pragma once
// The router: one current location, replaced by every navigation (there is no stack), matched
// against the route table after the redirect function had its say.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "app/router/location.h"
#include "app/router/route.h"

namespace ivrelt {

// Given the target, the location to go to instead, or nothing to allow it.
using RedirectFunction = std::function<std::optional<QString>(const Location& target)>;

// Every member has an initializer, so callers may name only the ones they set.
struct RouterConfig {
  std::vector<Route> routes{};
  // Where start() goes when the platform gives "/" or nothing.
  QString initialLocation = QStringLiteral("/splash");
  RedirectFunction redirect{};
  int redirectLimit = 5;
  // Every location the router settles on.
  std::function<void(const QString& location)> onLocation{};
};

struct RouterState {
  enum class Kind { none, page, notFound, error };
  Kind kind = Kind::none;
  Location location;
  RouteMatch match;
  std::vector<MatchedLevel> levels;  // empty unless kind is page
  QString error;                     // set for kind error
};

enum class NavigationKind {
  user,
  // Never held back by an exit guard: redirects of the session, the gate and the counter lock.
  forced,
};

class Router : public QObject {
  Q_OBJECT

 public:
  explicit Router(RouterConfig config, QObject* parent = nullptr);

  const RouterState& state() const { return state_; }
  QString location() const { return state_.location.text(); }
  const std::vector<Route>& routes() const { return config_.routes; }

  void start(const QString& platformLocation = {});
  // Replaces the current location. The last navigation wins: one still waiting for an exit
  // guard is dropped when another starts.
  void go(const QString& location, NavigationKind kind = NavigationKind::user);
  // As go(); true when the router settled (on the target or where the redirect sent it), false
  // when a guard kept the page or a later navigation took over.
  QCoro::Task<bool> navigate(QString location, NavigationKind kind = NavigationKind::user);

 public slots:
  // Asks the redirect function again for the current location; a change it makes is forced.
  void refresh();

 signals:
  void stateChanged();

 private:
  RouterState resolve(const QString& text) const;
  void commit(RouterState next);

  RouterConfig config_;
  RouterState state_;
  quint64 generation_ = 0;
};

}  // namespace ivrelt
