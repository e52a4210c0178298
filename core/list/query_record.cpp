/*
 * Splits a location's query into decoded pairs, joins pairs back into a location, and reads days
 * and whole numbers, giving nothing when the text does not fit. The header's record template calls
 * these for its fields, so what locationText writes has to come back unchanged through queryPairs.
 */
#include "core/list/query_record.h"

#include <QUrl>
#include <QUrlQuery>

namespace ivrelt::list_detail {

std::vector<std::pair<QString, QString>> queryPairs(const QString& location) {
  const qsizetype mark = location.indexOf(u'?');
  if (mark < 0) return {};
  QString query = location.mid(mark + 1);
  const qsizetype hash = query.indexOf(u'#');
  if (hash >= 0) query.truncate(hash);
  // A blank may come as "+" from a link typed by hand, as the router reads it.
  query.replace(u'+', QStringLiteral("%20"));
  std::vector<std::pair<QString, QString>> out;
  for (const auto& [key, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded)) out.emplace_back(key, value);
  return out;
}

QString locationText(const QString& path, const std::vector<std::pair<QString, QString>>& pairs) {
  if (pairs.empty()) return path;
  QString out = path + u'?';
  bool first = true;
  for (const auto& [key, value] : pairs) {
    if (!first) out += u'&';
    first = false;
    // A plus sign inside a value goes out as %2B, so the reading of "+" as a blank in queryPairs
    // leaves it alone.
    out +=
        QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
  }
  return out;
}

std::optional<QDate> readDay(const QString& text) {
  if (text.size() != 10) return std::nullopt;
  const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
  if (!day.isValid()) return std::nullopt;
  return day;
}

std::optional<int> readNumber(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  if (!ok) return std::nullopt;
  return n;
}

}  // namespace ivrelt::list_detail
