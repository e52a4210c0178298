#pragma once
// The value types and helpers that the generated API models are made of.
//
// Public: JsonNumber, AnyJson, JsonMap<V>, Tristate<T> (with `api::null`), DecimalNumber and
// the decimal conversions. The `detail` namespace holds what generated code calls: one reader,
// one writer, one text-form builder and one hash builder, each overloaded per field type, so a
// generated model is a few plain calls per field and the rules live here once.
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/api/json.h"
#include "core/api/model_read_error.h"
#include "core/time/instant.h"

namespace ivrelt::api {

// A JSON number as received: an integer stays an integer, a real (also 2.0) stays a real.
// Equal by numeric value (2 == 2.0), with a hash that agrees.
class JsonNumber {
 public:
  constexpr JsonNumber() = default;
  constexpr JsonNumber(int v) : i_(v) {}
  constexpr JsonNumber(long v) : i_(v) {}
  constexpr JsonNumber(long long v) : i_(v) {}
  constexpr JsonNumber(unsigned v) : i_(v) {}
  JsonNumber(unsigned long v) { setUnsigned(v); }
  JsonNumber(unsigned long long v) { setUnsigned(v); }
  constexpr JsonNumber(double v) : kind_(Kind::real), d_(v) {}

  // Nothing when the value is not a JSON number.
  static std::optional<JsonNumber> fromJson(const Json& value);

  bool isInteger() const { return kind_ != Kind::real; }
  bool isReal() const { return kind_ == Kind::real; }
  // A real is truncated toward zero and saturates at the int64 range.
  std::int64_t toInt64() const;
  // A count shown as a whole number: truncated toward zero, saturating at the int range.
  int toInt() const;
  double toDouble() const;
  Json toJson() const;
  // Integers in decimal digits, reals as JSON writes them ("2.0", "0.1").
  QString toString() const;

  friend bool operator==(const JsonNumber& a, const JsonNumber& b);
  friend size_t qHash(const JsonNumber& n, size_t seed) noexcept;

 private:
  enum class Kind : std::uint8_t { integer, unsignedInteger, real };
  void setUnsigned(unsigned long long v);

  // One of the three by kind_: a stored catalogue holds four numbers an item, and each field of
  // its own cost 16 bytes more an item.
  Kind kind_ = Kind::integer;
  union {
    std::int64_t i_ = 0;
    std::uint64_t u_;
    double d_;
  };
};
static_assert(sizeof(JsonNumber) == 16);
size_t qHash(const JsonNumber& n, size_t seed = 0) noexcept;

// Any JSON value, kept and written back verbatim. Equality and hash ignore the order of
// object keys; array order matters; numbers compare by value.
class AnyJson {
 public:
  AnyJson() = default;  // JSON null
  AnyJson(Json value) : value_(std::move(value)) {}

  const Json& json() const { return value_; }
  Json toJson() const { return value_; }
  QString toString() const;

  friend bool operator==(const AnyJson& a, const AnyJson& b);

 private:
  Json value_;
};
size_t qHash(const AnyJson& value, size_t seed = 0) noexcept;

// A map from text keys kept in insertion order (JSON objects are written back in the order
// received). Equality and hash ignore the order. V is QString, std::int64_t, JsonNumber or AnyJson.
template <class V>
class JsonMap {
 public:
  using Entry = std::pair<QString, V>;

  JsonMap() = default;
  JsonMap(std::initializer_list<Entry> entries) {
    for (const auto& [k, v] : entries) insert(k, v);
  }

  // A key already present keeps its place and takes the new value.
  void insert(const QString& key, V value) {
    for (auto& e : entries_)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    entries_.emplace_back(key, std::move(value));
  }
  const V* find(const QString& key) const {
    for (const auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool contains(const QString& key) const { return find(key) != nullptr; }
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
  bool isEmpty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

  friend bool operator==(const JsonMap& a, const JsonMap& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (const auto& [k, v] : a.entries_) {
      const V* other = b.find(k);
      if (!other || !(*other == v)) return false;
    }
    return true;
  }
  friend size_t qHash(const JsonMap& m, size_t seed = 0) noexcept {
    size_t sum = 0;  // a sum does not depend on the order of the entries
    for (const auto& [k, v] : m.entries_) sum += qHashMulti(0, k, v);
    return qHashMulti(seed, sum, m.entries_.size());
  }

 private:
  std::vector<Entry> entries_;
};

// The explicit JSON null of a Tristate.
struct Null {
  friend constexpr bool operator==(Null, Null) = default;
};
inline constexpr Null null{};

// A request field that a write must be able to clear: absent (not written), explicit null
// (written as JSON null) or a value.
template <class T>
class Tristate {
 public:
  constexpr Tristate() = default;
  constexpr Tristate(Null) : null_(true) {}
  Tristate(T value) : value_(std::move(value)) {}
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Tristate> &&
           !std::is_same_v<std::remove_cvref_t<U>, Null> && !std::is_same_v<std::remove_cvref_t<U>, T>)
      Tristate(U&& value)
      : value_(T(std::forward<U>(value))) {}

  bool isAbsent() const { return !value_ && !null_; }
  bool isNull() const { return null_; }
  bool hasValue() const { return value_.has_value(); }
  // Throws std::bad_optional_access unless hasValue().
  const T& value() const { return value_.value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }

  friend bool operator==(const Tristate&, const Tristate&) = default;

 private:
  std::optional<T> value_;
  bool null_ = false;
};

// A decimal held as its text and sent as a JSON number (request money). Equal by decimal
// value ("1250" == "1250.00"), so a record written and read back stays equal.
class DecimalNumber {
 public:
  DecimalNumber() : text_(QStringLiteral("0")) {}
  DecimalNumber(QString text) : text_(std::move(text)) {}
  DecimalNumber(const char* text) : text_(QString::fromUtf8(text)) {}

  const QString& text() const { return text_; }
  // Plain decimal text: an optional "-", digits, optionally "." and more digits.
  bool isValid() const;
  // Throws std::invalid_argument when the text is not a plain decimal.
  Json toJson(bool wholeAsInteger = false) const;
  QString toString() const { return text_; }

  friend bool operator==(const DecimalNumber& a, const DecimalNumber& b);

 private:
  QString text_;
};
size_t qHash(const DecimalNumber& value, size_t seed = 0) noexcept;

bool isPlainDecimal(QStringView text);
// The JSON number of plain decimal text, made from the text (std::from_chars), never by binary
// arithmetic on the value: a real, or with wholeAsInteger an integer when the value is whole.
// Throws std::invalid_argument for text that is not a plain decimal.
Json decimalTextToJsonNumber(const QString& text, bool wholeAsInteger);
// The text with exactly two decimals, rounded half away from zero ("1250" -> "1250.00",
// "2.345" -> "2.35"). Throws std::invalid_argument for text that is not a plain decimal.
QString decimalTextFixed2(const QString& text);

namespace detail {

enum class TypeKind { model, textEnum, numberEnum, writeOnlyEnum };

template <class T>
concept ApiModel = requires {
  requires T::kApiKind == TypeKind::model;
};
template <class T>
concept TextEnum = requires {
  requires T::kApiKind == TypeKind::textEnum;
};
template <class T>
concept NumberEnum = requires {
  requires T::kApiKind == TypeKind::numberEnum;
};
template <class T>
concept ApiType = requires {
  { T::kApiKind } -> std::convertible_to<TypeKind>;
  T::kApiTypeName;
};

template <class T>
struct QHashAdapter {
  size_t operator()(const T& value) const noexcept { return qHash(value, 0); }
};

// ---- reading -------------------------------------------------------------------------------

// Reads the fields of one JSON object on behalf of one model; every failure names the model
// and the key being read. Missing keys and JSON null both count as null.
class ModelReader {
 public:
  // Fails unless json is an object. The values under secretKeys are masked in the JSON that a
  // read error carries, so an error that is logged or kept never holds a password or key.
  ModelReader(const Json& json, const char* model, std::span<const char* const> secretKeys = {});

  // Required: missing or null fails.
  template <class T>
  void read(const char* key, T& out) {
    convert(need(key), out);
  }
  // Optional: missing or null leaves it absent.
  template <class T>
  void read(const char* key, std::optional<T>& out) {
    if (const Json* v = find(key)) {
      out.emplace();
      convert(*v, *out);
    }
  }
  // Missing gives absent, JSON null gives api::null.
  template <class T>
  void read(const char* key, Tristate<T>& out) {
    const Json* v = findPresent(key);
    if (!v) return;
    if (v->is_null()) {
      out = null;
      return;
    }
    T t{};
    convert(*v, t);
    out = std::move(t);
  }
  // With a default: missing or null keeps the value already there.
  template <class T>
  void readOr(const char* key, T& out) {
    if (const Json* v = find(key)) convert(*v, out);
  }

  void convert(const Json& v, QString& out) const;
  void convert(const Json& v, bool& out) const;
  void convert(const Json& v, std::int64_t& out) const;
  void convert(const Json& v, JsonNumber& out) const;
  void convert(const Json& v, DecimalNumber& out) const;
  void convert(const Json& v, Instant& out) const;
  void convert(const Json& v, AnyJson& out) const { out = AnyJson(v); }
  template <class V>
  void convert(const Json& v, JsonMap<V>& out) const {
    out = JsonMap<V>();
    for (const auto& [k, e] : object(v).template get_ref<const Json::object_t&>()) {
      V value{};
      convert(e, value);
      out.insert(QString::fromStdString(k), std::move(value));
    }
  }
  template <class T>
  void convert(const Json& v, std::vector<T>& out) const {
    const Json& a = array(v);
    out.clear();
    out.reserve(a.size());
    for (const Json& e : a) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        convert(e, b);
        out.push_back(b);
      } else {
        out.emplace_back();
        convert(e, out.back());
      }
    }
  }
  template <ApiModel T>
  void convert(const Json& v, T& out) const {
    out = T::fromJson(object(v));
  }
  template <TextEnum T>
  void convert(const Json& v, T& out) const {
    QString text;
    convert(v, text);
    out = T::fromJson(text);
  }
  template <NumberEnum T>
  void convert(const Json& v, T& out) const {
    JsonNumber n;
    convert(v, n);
    out = T::fromJson(n);
  }

  const Json& object(const Json& v) const;
  const Json& array(const Json& v) const;
  [[noreturn]] void fail(const QString& cause) const;

 private:
  // The value under key, or nullptr when missing or null; remembers the key for errors.
  const Json* find(const char* key);
  // Like find, but JSON null is returned rather than treated as missing.
  const Json* findPresent(const char* key);
  const Json& need(const char* key);

  const Json* json_;
  const char* model_;
  std::span<const char* const> secretKeys_;
  const char* key_ = "";
  size_t cursor_ = 0;  // where the next key is looked for first: objects mostly come in order
};

// Counts how deep a read nests through one self-nesting field (`level`, one per field and
// thread) and fails past `limit` levels with an error that names the model and key and carries
// no JSON: copying a deep value would recurse as deeply as reading it.
class NestingGuard {
 public:
  NestingGuard(int& level, int limit, const char* model, const char* key);
  ~NestingGuard() { --level_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& level_;
};

// ---- writing -------------------------------------------------------------------------------

// Throws std::logic_error: a write holds two fields that may not go out together.
[[noreturn]] void refuseBoth(const char* model, const char* field, const char* other);

Json toJsonValue(const QString& v);
inline Json toJsonValue(bool v) { return Json(v); }
inline Json toJsonValue(std::int64_t v) { return Json(v); }
inline Json toJsonValue(const JsonNumber& v) { return v.toJson(); }
inline Json toJsonValue(const DecimalNumber& v) { return v.toJson(false); }
Json toJsonValue(const Instant& v);
inline Json toJsonValue(const AnyJson& v) { return v.json(); }
template <class T>
requires requires(const T& t) { t.toJson(); }
Json toJsonValue(const T& v);
template <class V>
Json toJsonValue(const JsonMap<V>& m);
template <class T>
Json toJsonValue(const std::vector<T>& list);

template <class T>
requires requires(const T& t) { t.toJson(); }
Json toJsonValue(const T& v) { return v.toJson(); }
template <class V>
Json toJsonValue(const JsonMap<V>& m) {
  Json o = Json::object();
  auto& entries = o.get_ref<Json::object_t&>();
  for (const auto& [k, v] : m) entries.Json::object_t::Container::emplace_back(k.toStdString(), toJsonValue(v));
  return o;
}
template <class T>
Json toJsonValue(const std::vector<T>& list) {
  Json a = Json::array();
  auto& items = a.get_ref<Json::array_t&>();
  items.reserve(list.size());
  for (const auto& e : list) {
    if constexpr (std::is_same_v<T, bool>)
      items.emplace_back(static_cast<bool>(e));
    else
      items.push_back(toJsonValue(e));
  }
  return a;
}

// Builds one JSON object, keys in the order written (a model never writes a key twice).
class ObjectWriter {
 public:
  explicit ObjectWriter(size_t fields = 0) : json_(Json::object()) { json_.get_ref<Json::object_t&>().reserve(fields); }

  template <class T>
  void put(const char* key, const T& value) {
    putJson(key, toJsonValue(value));
  }
  template <class T>
  void put(const char* key, const std::optional<T>& value) {
    if (value) put(key, *value);
  }
  template <class T>
  void put(const char* key, const Tristate<T>& value) {
    if (value.hasValue())
      put(key, *value);
    else if (value.isNull())
      putJson(key, Json(nullptr));
  }
  // Decimal sent as a JSON number, whole amounts as integers when asked.
  void putDecimal(const char* key, const DecimalNumber& value, bool wholeAsInteger) {
    putJson(key, value.toJson(wholeAsInteger));
  }
  void putDecimal(const char* key, const std::optional<DecimalNumber>& value, bool wholeAsInteger) {
    if (value) putDecimal(key, *value, wholeAsInteger);
  }
  void putDecimal(const char* key, const Tristate<DecimalNumber>& value, bool wholeAsInteger) {
    if (value.hasValue())
      putDecimal(key, *value, wholeAsInteger);
    else if (value.isNull())
      putJson(key, Json(nullptr));
  }
  // Decimal sent as text with exactly two decimals.
  void putFixed2(const char* key, const QString& value) { putJson(key, toJsonValue(decimalTextFixed2(value))); }
  void putFixed2(const char* key, const std::optional<QString>& value) {
    if (value) putFixed2(key, *value);
  }
  void putFixed2(const char* key, const Tristate<QString>& value) {
    if (value.hasValue())
      putFixed2(key, *value);
    else if (value.isNull())
      putJson(key, Json(nullptr));
  }
  void putJson(const char* key, Json value) {
    json_.get_ref<Json::object_t&>().Json::object_t::Container::emplace_back(key, std::move(value));
  }
  Json take() { return std::move(json_); }

 private:
  Json json_;
};

// ---- text form -----------------------------------------------------------------------------

QString textOf(const QString& v);
QString textOf(bool v);
QString textOf(std::int64_t v);
QString textOf(const JsonNumber& v);
QString textOf(const DecimalNumber& v);
QString textOf(const Instant& v);
QString textOf(const AnyJson& v);
template <class T>
requires requires(const T& t) { t.toString(); }
QString textOf(const T& v);
template <class T>
QString textOf(const std::optional<T>& v);
template <class T>
QString textOf(const Tristate<T>& v);
template <class T>
QString textOf(const std::vector<T>& list);
template <class V>
QString textOf(const JsonMap<V>& m);

template <class T>
requires requires(const T& t) { t.toString(); }
QString textOf(const T& v) { return v.toString(); }
template <class T>
QString textOf(const std::optional<T>& v) {
  return v ? textOf(*v) : QStringLiteral("null");
}
template <class T>
QString textOf(const Tristate<T>& v) {
  return v.hasValue() ? textOf(*v) : QStringLiteral("null");
}
template <class T>
QString textOf(const std::vector<T>& list) {
  QString s = QStringLiteral("[");
  bool first = true;
  for (const auto& e : list) {
    if (!first) s += QStringLiteral(", ");
    first = false;
    if constexpr (std::is_same_v<T, bool>)
      s += textOf(static_cast<bool>(e));
    else
      s += textOf(e);
  }
  return s + QLatin1Char(']');
}
template <class V>
QString textOf(const JsonMap<V>& m) {
  QString s = QStringLiteral("{");
  bool first = true;
  for (const auto& [k, v] : m) {
    if (!first) s += QStringLiteral(", ");
    first = false;
    s += k + QStringLiteral(": ") + textOf(v);
  }
  return s + QLatin1Char('}');
}

// "Name(a: 1, b: x)".
class TextForm {
 public:
  explicit TextForm(const char* model);
  template <class T>
  void add(const char* name, const T& value) {
    addText(name, textOf(value));
  }
  // A secret shows masked; an absent one as null.
  void secret(const char* name, bool present) {
    addText(name, present ? QStringLiteral("***") : QStringLiteral("null"));
  }
  void addText(const char* name, const QString& text);
  QString take() { return std::move(text_) + QLatin1Char(')'); }

 private:
  QString text_;
  bool first_ = true;
};

template <class T>
bool isPresent(const std::optional<T>& v) {
  return v.has_value();
}
template <class T>
bool isPresent(const Tristate<T>& v) {
  return v.hasValue();
}
template <class T>
bool isPresent(const T&) {
  return true;
}

// ---- copyWith ------------------------------------------------------------------------------

template <class T>
void applyChange(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}
template <class T>
void applyChange(std::optional<T>& field, const Tristate<T>& change) {
  if (change.hasValue())
    field = *change;
  else if (change.isNull())
    field.reset();
}

// ---- hash ----------------------------------------------------------------------------------

class HashBuilder {
 public:
  HashBuilder(size_t seed, const char* model);

  void add(const QString& v) { mix(qHash(v)); }
  void add(bool v) { mix(v ? 0x51ed27u : 0x2b9f3u); }
  void add(std::int64_t v) { mix(qHash(v)); }
  void add(const JsonNumber& v) { mix(qHash(v)); }
  void add(const DecimalNumber& v) { mix(qHash(v)); }
  void add(const Instant& v) { mix(qHash(v)); }
  void add(const AnyJson& v) { mix(qHash(v)); }
  template <class V>
  void add(const JsonMap<V>& m) {
    mix(qHash(m));
  }
  template <ApiType T>
  void add(const T& v) {
    mix(qHash(v, 0));
  }
  template <class T>
  void add(const std::optional<T>& v) {
    mix(v ? 1 : 0);
    if (v) add(*v);
  }
  template <class T>
  void add(const Tristate<T>& v) {
    mix(v.hasValue() ? 2 : v.isNull() ? 1 : 0);
    if (v.hasValue()) add(*v);
  }
  template <class T>
  void add(const std::vector<T>& list) {
    mix(list.size());
    for (const auto& e : list) {
      if constexpr (std::is_same_v<T, bool>)
        add(static_cast<bool>(e));
      else
        add(e);
    }
  }
  size_t value() const { return h_; }

 private:
  void mix(size_t v) { h_ ^= v + 0x9e3779b97f4a7c15ULL + (h_ << 6) + (h_ >> 2); }
  size_t h_;
};

// ---- enumerations --------------------------------------------------------------------------

// The members of one generated enumeration, in declared order, without the catch-all.
struct TextEnumInfo {
  const char* name;
  const char* const* memberNames;
  const QStringView* values;
  const char* const* utf8Values;
  int count;
};
struct NumberEnumInfo {
  const char* name;
  const char* const* memberNames;
  const JsonNumber* values;
  int count;
};

// The index of the member whose JSON value equals the text exactly, or -1.
int enumIndex(const TextEnumInfo& info, QStringView text);
int enumIndex(const NumberEnumInfo& info, const JsonNumber& value);
// Writes a member, or the value a catch-all was read from; a catch-all without one throws
// std::logic_error.
Json enumToJson(const TextEnumInfo& info, int index, const std::optional<QString>& unknownValue);
Json enumToJson(const NumberEnumInfo& info, int index, const std::optional<JsonNumber>& unknownValue);
// A member's JSON value as text; "Name.$unknown" for the catch-all.
QString enumToString(const TextEnumInfo& info, int index);
QString enumToString(const NumberEnumInfo& info, int index);
// "Name.member", the text form of request-only enumerations.
QString enumMemberText(const char* enumName, const char* memberName);

}  // namespace detail
}  // namespace ivrelt::api
