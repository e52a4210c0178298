#pragma once
// A router location: a path and its query, "path?query".
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace ivrelt {

// Query parameters in the order they first appear, decoded; a repeated key keeps its first
// position and takes the last value.
class QueryParams {
 public:
  using Item = std::pair<QString, QString>;

  QueryParams() = default;

  // Decodes "a=1&b=x%20y" ("+" reads as a blank).
  static QueryParams parse(QStringView text);

  void set(const QString& key, const QString& value);
  std::optional<QString> value(const QString& key) const;
  bool contains(const QString& key) const { return value(key).has_value(); }
  const std::vector<Item>& items() const { return items_; }
  bool isEmpty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  friend bool operator==(const QueryParams&, const QueryParams&) = default;

 private:
  std::vector<Item> items_;
};

struct Location {
  // Still percent-encoded, so that an encoded "/" stays inside its segment; always begins with
  // "/" and has no empty segments ("/orders/" reads as "/orders").
  QString path;
  // The query as written, without "?".
  QString queryText;
  QueryParams query;

  static Location parse(const QString& text);
  QString text() const { return queryText.isEmpty() ? path : path + u'?' + queryText; }

  friend bool operator==(const Location& a, const Location& b) { return a.text() == b.text(); }
};

// "a%2Fb" -> "a/b"; the UTF-8 bytes of the escapes make the text.
QString percentDecode(QStringView text);
// Everything but letters, digits and "-._~" escaped, so the result is one path segment.
QString percentEncodeSegment(const QString& text);

}  // namespace ivrelt
