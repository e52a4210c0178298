/*
 * Maps a link to an in-app route by its first path segment. The rest of the link adds only an id
 * of the right form or a choice between fixed routes, so its text is not copied into a route
 * unchecked. Unusable links go home, while a readable link with no matching section gives nothing,
 * which the caller reports as a page for the web.
 */
#include "features/inbox/model/notification_link.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "app/router/routes.h"

namespace ivrelt {

namespace {

// The service's ids: 36 lower-case hexadecimal digits and dashes.
bool isId(const QString& text) {
  // Form only: an id in capitals is refused, and its link then opens the list instead of the item.
  if (text.size() != 36) return false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || u == '-')) return false;
  }
  return true;
}

}  // namespace

std::optional<QString> appPathForLink(const std::optional<QString>& linkPath) {
  const QString home = QStringLiteral("/home");
  if (!linkPath || linkPath->isEmpty()) return home;
  const QUrl url(*linkPath, QUrl::StrictMode);
  if (!url.isValid()) return home;

  // Split before decoding so that an escaped slash stays inside its segment.
  QString encodedPath = url.path(QUrl::FullyEncoded);
  // With the slash left in, the split would start with an empty segment and "/orders" would go
  // home.
  if (encodedPath.startsWith(u'/')) encodedPath.remove(0, 1);
  QStringList segments;
  if (!encodedPath.isEmpty()) {
    for (const QString& part : encodedPath.split(u'/')) segments.push_back(QUrl::fromPercentEncoding(part.toUtf8()));
  }
  if (segments.isEmpty() || segments.front().isEmpty()) return home;

  const QUrlQuery query(url);
  const QString first = segments.front();
  // A missing or malformed id is no error: the sections below then open their list.
  const std::optional<QString> id =
      segments.size() >= 2 && isId(segments[1]) ? std::optional<QString>(segments[1]) : std::nullopt;

  if (first == u"orders") return id ? Routes::order(*id) : QStringLiteral("/orders");
  if (first == u"inbox") {
    // The thread is named in the query, not in a second segment as for orders.
    const QString thread = query.queryItemValue(QStringLiteral("thread"), QUrl::FullyDecoded);
    return isId(thread) ? Routes::thread(thread) : QStringLiteral("/inbox");
  }
  if (first == u"customers") return id ? Routes::customer(*id) : QStringLiteral("/customers");
  if (first == u"products") return id ? Routes::product(*id) : QStringLiteral("/products");
  if (first == u"inventory") {
    // No status, or one other than "out", opens the low-stock list.
    const bool out = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded) == u"out";
    return out ? QStringLiteral("/products?stock=out") : QStringLiteral("/products?stock=low");
  }
  if (first == u"discounts") return QStringLiteral("/discounts");
  if (first == u"shipping" || first == u"shipments") return QStringLiteral("/shipments");
  if (first == u"payments") return QStringLiteral("/transactions");
  if (first == u"team") return QStringLiteral("/settings/team");
  if (first == u"notifications") return QStringLiteral("/notifications");
  if (first == u"store") {
    // Other store pages fall through to nothing.
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1String("/store/general")) || path.startsWith(QLatin1String("store/general")))
      return QStringLiteral("/settings/store");
  }
  return std::nullopt;
}

}  // namespace ivrelt
