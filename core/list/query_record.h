#pragma once
// A list's filters as a plain record that lives in the route's query string, so that a link opens
// the list filtered: each field is named once, with its key, and the record reads from and
// writes to a location ("/orders?status=paid&page=2"). Fields left at their defaults are not
// written; a key that is missing or does not read keeps the default.
//
//   const QueryRecord<SalesFilter>& salesQuery() {
//     static const QueryRecord<SalesFilter> record = QueryRecord<SalesFilter>()
//         .date("from", &SalesFilter::from).text("q", &SalesFilter::q).number("page", &SalesFilter::page);
//     return record;
//   }
//   size_t qHash(const SalesFilter& f, size_t seed) noexcept { return salesQuery().hash(f, seed); }
//   filter = withField(filter, &SalesFilter::q, typed);   // back to page 1
#include <QDate>
#include <QHashFunctions>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ivrelt {

namespace list_detail {

// The decoded pairs of a location's query ("+" reads as a blank), in their order.
std::vector<std::pair<QString, QString>> queryPairs(const QString& location);
// "path" or "path?k=v&...", each key and value percent-encoded.
QString locationText(const QString& path, const std::vector<std::pair<QString, QString>>& pairs);
std::optional<QDate> readDay(const QString& text);
std::optional<int> readNumber(const QString& text);

}  // namespace list_detail

template <class R>
class QueryRecord {
 public:
  QueryRecord& text(QString key, QString R::*field) {
    return add(
        std::move(key), [field](const R& r) { return std::optional<QString>(r.*field); },
        [field](R& r, const QString& v) {
          r.*field = v.trimmed();
          return true;
        });
  }
  QueryRecord& optionalText(QString key, std::optional<QString> R::*field) {
    return add(
        std::move(key), [field](const R& r) { return r.*field; },
        [field](R& r, const QString& v) {
          if (v.isEmpty()) return false;
          r.*field = v;
          return true;
        });
  }
  // "yyyy-MM-dd".
  QueryRecord& date(QString key, QDate R::*field) {
    return add(
        std::move(key),
        [field](const R& r) {
          return (r.*field).isValid() ? std::optional<QString>((r.*field).toString(Qt::ISODate)) : std::nullopt;
        },
        [field](R& r, const QString& v) {
          const std::optional<QDate> day = list_detail::readDay(v);
          if (day) r.*field = *day;
          return day.has_value();
        });
  }
  // A whole number of at least `least` (a page is at least 1).
  QueryRecord& number(QString key, int R::*field, int least = 1) {
    return add(
        std::move(key), [field](const R& r) { return std::optional<QString>(QString::number(r.*field)); },
        [field, least](R& r, const QString& v) {
          const std::optional<int> n = list_detail::readNumber(v);
          if (!n || *n < least) return false;
          r.*field = *n;
          return true;
        });
  }
  QueryRecord& flag(QString key, bool R::*field) {
    return add(
        std::move(key), [field](const R& r) { return std::optional<QString>(r.*field ? "1" : "0"); },
        [field](R& r, const QString& v) {
          if (v != u"1" && v != u"0" && v != u"true" && v != u"false") return false;
          r.*field = v == u"1" || v == u"true";
          return true;
        });
  }

  // The record of a location's query over `defaults`.
  R fromUri(const QString& location, R defaults = R()) const {
    for (const auto& [key, value] : list_detail::queryPairs(location)) {
      for (const Field& field : fields_) {
        if (field.key == key) field.read(defaults, value);
      }
    }
    return defaults;
  }
  // `path` with the fields that differ from `defaults`, in the order they were named.
  QString toUri(const QString& path, const R& record, const R& defaults = R()) const {
    std::vector<std::pair<QString, QString>> pairs;
    for (const Field& field : fields_) {
      const std::optional<QString> value = field.write(record);
      if (value && value != field.write(defaults) && !value->isEmpty()) pairs.emplace_back(field.key, *value);
    }
    return list_detail::locationText(path, pairs);
  }
  // Over every field, for the provider family keyed by the record.
  size_t hash(const R& record, size_t seed = 0) const {
    for (const Field& field : fields_) {
      const std::optional<QString> value = field.write(record);
      seed = qHashMulti(seed, value.has_value(), value.value_or(QString()));
    }
    return seed;
  }

 private:
  struct Field {
    QString key;
    std::function<std::optional<QString>(const R&)> write;
    std::function<bool(R&, const QString&)> read;
  };
  QueryRecord& add(QString key, std::function<std::optional<QString>(const R&)> write,
                   std::function<bool(R&, const QString&)> read) {
    fields_.push_back(Field{std::move(key), std::move(write), std::move(read)});
    return *this;
  }
  std::vector<Field> fields_;
};

// A filter changed: the list starts again at its first page.
template <class R, class V, class U>
R withField(R record, V R::*field, U&& value) {
  record.*field = std::forward<U>(value);
  record.page = 1;
  return record;
}

}  // namespace ivrelt
