#pragma once
// The route table: patterns with literal and ":param" segments, page and frame builders, exit
// guards, and the first-match rule.
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/router/location.h"

class QWidget;

namespace ivrelt {

// What a page is built from: the whole location it stands for.
struct RouteMatch {
  QString location;               // "path?query" as the router settled on it
  QString path;                   // still percent-encoded
  QMap<QString, QString> params;  // every ":param" of the matched chain, decoded
  QueryParams query;

  QString param(const QString& name) const { return params.value(name); }
  friend bool operator==(const RouteMatch&, const RouteMatch&) = default;
};

// Builds a page: a new widget, which the router's host owns from then on. A builder that takes
// the slot the page will stand in may make the page its child at once: a page built inside its
// parent is styled as it is built, not again as a whole when it joins the window.
class PageBuilder {
 public:
  PageBuilder() = default;
  template <class F>
    requires std::is_invocable_r_v<QWidget*, F&, const RouteMatch&, QWidget*>
  PageBuilder(F build) : build_(std::move(build)) {}
  template <class F>
    requires(std::is_invocable_r_v<QWidget*, F&, const RouteMatch&> &&
             !std::is_invocable_r_v<QWidget*, F&, const RouteMatch&, QWidget*>)
  PageBuilder(F build)
      : build_([build = std::move(build)](const RouteMatch& match, QWidget*) mutable { return build(match); }) {}

  QWidget* operator()(const RouteMatch& match, QWidget* slot = nullptr) const { return build_(match, slot); }
  explicit operator bool() const { return bool(build_); }

 private:
  std::function<QWidget*(const RouteMatch&, QWidget*)> build_;
};
// A frame (or a parent page that shows its child inside itself) places childArea in its layout;
// the router shows the child page there.
using FrameBuilder = std::function<QWidget*(const RouteMatch& match, QWidget* childArea)>;
// Asked before a page is left by a user's navigation; false keeps the user on the page.
using ExitGuard = std::function<QCoro::Task<bool>(const RouteMatch& leaving)>;

struct Route {
  // Absolute ("/orders"), or relative to the parent (":id" under "/orders" is "/orders/:id");
  // empty for a shell, which takes no segment of its own.
  QString path;
  PageBuilder build;
  FrameBuilder buildFrame;
  ExitGuard onExit;
  std::vector<Route> routes;

  bool isShell() const { return path.isEmpty(); }

  // A page; its children, if any, cover it while it stays alive underneath.
  static Route page(QString path, PageBuilder build, std::vector<Route> routes = {}, ExitGuard onExit = {});
  // A parent page that shows its child inside itself.
  static Route framed(QString path, FrameBuilder build, std::vector<Route> routes, ExitGuard onExit = {});
  // A frame around its child routes that stays while only the child changes.
  static Route shell(FrameBuilder build, std::vector<Route> routes);
};

// One level of a matched chain, outermost first.
struct MatchedLevel {
  const Route* route = nullptr;
  QString pattern;      // the full pattern, "/orders/:id"; a shell's is its parent's
  QString matchedPath;  // the part of the path this level covers
  // A level is kept alive across navigations while its route and covered path stay the same.
  bool sameAs(const MatchedLevel& o) const { return route == o.route && matchedPath == o.matchedPath; }
};

struct RouteChain {
  std::vector<MatchedLevel> levels;
  QMap<QString, QString> params;
};

// The first route, in table order, whose chain matches the whole path; a shell matches only
// through one of its children.
std::optional<RouteChain> matchRoutes(const std::vector<Route>& table, const QString& path);

}  // namespace ivrelt
