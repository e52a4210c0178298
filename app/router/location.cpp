/*
 * Splits a location text into a normalised path and decoded query parameters. Location::parse()
 * cuts at the first question mark; QueryParams::parse() splits the rest before decoding it, so an
 * encoded "&" or "=" stays part of its key or value.
 */
#include "app/router/location.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace ivrelt {

QString percentDecode(QStringView text) {
  if (!text.contains(u'%')) return text.toString();
  return QUrl::fromPercentEncoding(text.toUtf8());
}

QString percentEncodeSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QueryParams QueryParams::parse(QStringView text) {
  QueryParams params;
  for (QStringView piece : text.split(u'&', Qt::SkipEmptyParts)) {
    const auto eq = piece.indexOf(u'=');
    const auto decode = [](QStringView s) {
      QString plain = s.toString();
      // Done before percent-decoding, so an encoded plus survives: "a%2Bb+c" becomes "a+b c".
      plain.replace(u'+', u' ');
      return percentDecode(plain);
    };
    if (eq < 0) {
      params.set(decode(piece), QString());
    } else {
      params.set(decode(piece.left(eq)), decode(piece.mid(eq + 1)));
    }
  }
  return params;
}

// A repeated key keeps its first position and takes the last value: "a=1&b=2&a=3" gives a=3, b=2.
void QueryParams::set(const QString& key, const QString& value) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.first == key; });
  if (it != items_.end()) {
    it->second = value;
  } else {
    items_.emplace_back(key, value);
  }
}

std::optional<QString> QueryParams::value(const QString& key) const {
  for (const auto& [k, v] : items_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

Location Location::parse(const QString& text) {
  Location loc;
  const auto q = text.indexOf(u'?');
  const QString path = q < 0 ? text : text.left(q);
  // Empty segments vanish: "//orders/new/" becomes "/orders/new", and an empty text becomes "/".
  loc.path = u'/' + path.split(u'/', Qt::SkipEmptyParts).join(u'/');
  if (q >= 0) {
    loc.queryText = text.mid(q + 1);
    loc.query = QueryParams::parse(loc.queryText);
  }
  return loc;
}

}  // namespace ivrelt
