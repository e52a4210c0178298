/*
 * Turns a link into an app location in two stages: the raw text is refused on its form, then its
 * path segments are compared with each route pattern until one fits. The query takes no part in
 * the matching and is carried over as it came.
 */
#include "core/inbox/notification_link.h"

#include <QStringList>

namespace ivrelt::inbox {
namespace {

bool matches(const QStringList& segments, const QString& pattern) {
  const QStringList wanted = pattern.split(u'/', Qt::SkipEmptyParts);
  // "/orders/:id" has two segments, so "/orders/7/edit" with three cannot match.
  if (wanted.size() != segments.size()) return false;
  for (qsizetype i = 0; i < wanted.size(); ++i) {
    if (!wanted[i].startsWith(u':') && wanted[i] != segments[i]) return false;
  }
  return true;
}

bool unsafe(QChar c) { return c.unicode() <= 0x20 || c == u'\\' || c == u'#' || c.unicode() == 0x7f; }

}  // namespace

std::optional<QString> notificationLocation(const std::optional<QString>& linkPath,
                                            const std::vector<QString>& routePatterns) {
  // Two leading slashes would name a host, not a path.
  if (!linkPath || !linkPath->startsWith(u'/') || linkPath->startsWith(QLatin1String("//"))) return std::nullopt;
  for (const QChar c : *linkPath) {
    if (unsafe(c)) return std::nullopt;
  }
  const qsizetype queryAt = linkPath->indexOf(u'?');
  const QString path = queryAt < 0 ? *linkPath : linkPath->left(queryAt);
  const QString query = queryAt < 0 ? QString() : linkPath->mid(queryAt + 1);
  const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
  for (const QString& s : segments) {
    if (s == u'.' || s == QLatin1String("..")) return std::nullopt;
  }
  for (const QString& pattern : routePatterns) {
    if (matches(segments, pattern)) {
      // Joined again from the segments, so "/orders//7/" becomes "/orders/7"; a lone "?" at the
      // end is dropped.
      const QString location = u'/' + segments.join(u'/');
      return query.isEmpty() ? location : location + u'?' + query;
    }
  }
  return std::nullopt;
}

}  // namespace ivrelt::inbox
