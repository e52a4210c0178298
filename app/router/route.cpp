/*
 * Builds route nodes and matches an encoded path against them, depth first. matchRoutes splits the
 * path into segments; matchIn tries siblings in order, and matchOne extends the parent's pattern,
 * binds it and descends until a pattern covers the whole path. On the way back up each level is
 * put in front of the chain, so it reads outermost first. The levels point into the table, which
 * must stay in place while a chain is in use.
 */
#include "app/router/route.h"

#include <QStringList>

namespace ivrelt {

Route Route::page(QString path, PageBuilder build, std::vector<Route> routes, ExitGuard onExit) {
  Route r;
  r.path = std::move(path);
  r.build = std::move(build);
  r.routes = std::move(routes);
  r.onExit = std::move(onExit);
  return r;
}

Route Route::framed(QString path, FrameBuilder build, std::vector<Route> routes, ExitGuard onExit) {
  Route r;
  r.path = std::move(path);
  r.buildFrame = std::move(build);
  r.routes = std::move(routes);
  r.onExit = std::move(onExit);
  return r;
}

Route Route::shell(FrameBuilder build, std::vector<Route> routes) {
  Route r;
  r.buildFrame = std::move(build);
  r.routes = std::move(routes);
  return r;
}

namespace {

QStringList segmentsOf(const QString& path) { return path.split(u'/', Qt::SkipEmptyParts); }

QString joinPath(const QStringList& segments, qsizetype count) { return u'/' + segments.mid(0, count).join(u'/'); }

// A page would take it for an id and send it on, where it names the parent resource.
bool isDotSegment(const QString& value) { return value == u"." || value == u".."; }

// Binds the pattern to the first segments of the path; nullopt when they differ.
std::optional<QMap<QString, QString>> bindPrefix(const QStringList& pattern, const QStringList& path) {
  // A pattern shorter than the path still binds, because it may belong to a parent; matchOne then
  // leaves the remaining segments to the children.
  if (pattern.size() > path.size()) return std::nullopt;
  QMap<QString, QString> params;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    // Decoded one segment at a time, so "%2F" stays inside its parameter.
    const QString value = percentDecode(path[i]);
    if (pattern[i].startsWith(u':')) {
      if (value.isEmpty() || isDotSegment(value)) return std::nullopt;
      params.insert(pattern[i].mid(1), value);
    } else if (pattern[i] != value) {
      return std::nullopt;
    }
  }
  return params;
}

std::optional<RouteChain> matchIn(const std::vector<Route>& routes, const QStringList& base, const QStringList& path);

std::optional<RouteChain> matchOne(const Route& route, const QStringList& base, const QStringList& path) {
  QStringList pattern = base;
  // A leading slash drops the base, so "/orders" means the same at any depth, while ":id" below it
  // extends the pattern to "/orders/:id".
  if (route.path.startsWith(u'/')) {
    pattern = segmentsOf(route.path);
  } else {
    pattern += segmentsOf(route.path);
  }
  const MatchedLevel level{&route, u'/' + pattern.join(u'/'), joinPath(path, pattern.size())};

  // A shell adds no segment. At the root its covered path is "/" whichever child matches, which
  // lets its frame stay while the pages change.
  if (route.isShell()) {
    auto inner = matchIn(route.routes, pattern, path);
    if (!inner) return std::nullopt;
    inner->levels.insert(inner->levels.begin(), level);
    return inner;
  }
  auto bound = bindPrefix(pattern, path);
  if (!bound) return std::nullopt;
  if (pattern.size() == path.size()) return RouteChain{{level}, *bound};
  auto inner = matchIn(route.routes, pattern, path);
  if (!inner) return std::nullopt;
  inner->levels.insert(inner->levels.begin(), level);
  // The child's bindings win. A child with an absolute pattern need not repeat the parent's
  // parameters, so those it lacks are filled in here.
  for (auto it = bound->cbegin(); it != bound->cend(); ++it) {
    if (!inner->params.contains(it.key())) inner->params.insert(it.key(), it.value());
  }
  return inner;
}

std::optional<RouteChain> matchIn(const std::vector<Route>& routes, const QStringList& base, const QStringList& path) {
  for (const Route& route : routes) {
    if (auto chain = matchOne(route, base, path)) return chain;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RouteChain> matchRoutes(const std::vector<Route>& table, const QString& path) {
  return matchIn(table, {}, segmentsOf(path));
}

}  // namespace ivrelt
