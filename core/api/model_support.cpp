/*
 * Carries values between JSON and the fields of API models, with number and decimal rules that
 * both directions share. A ModelReader looks up one key at a time, converts the value it finds and
 * turns a mismatch into a ModelReadError naming the model and key. On the way out, small overloads
 * turn fields back into JSON or into display text, and enumerations are mapped through index
 * tables. Equality and hashing are written as pairs: whatever compares equal, such as 2 and 2.0 or
 * "1250" and "1250.00", must also hash alike, so a change to one side needs the same change to the
 * other.
 */
#include "core/api/model_support.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace ivrelt::api {

namespace {

// Both powers of two are exact as doubles, while the largest int64 and uint64 are not; range
// checks therefore compare against these with a strict upper bound.
constexpr double kTwo63 = 9223372036854775808.0;   // 2^63
constexpr double kTwo64 = 18446744073709551616.0;  // 2^64

// The integral value of a real, when it is one and fits.
std::optional<std::int64_t> wholeSigned(double d) {
  // The range test has to come before the cast, which is undefined for a value that does not fit.
  // The lower bound is included because -2^63 is itself an int64; 2^63 is not. So 2.0 gives 2,
  // while 2.5, infinity and NaN give nothing.
  if (!std::isfinite(d) || std::trunc(d) != d || d < -kTwo63 || d >= kTwo63) return std::nullopt;
  return static_cast<std::int64_t>(d);
}
// Covers only the upper half, 2^63 up to but not including 2^64. Smaller whole values belong to
// wholeSigned, the same split that setUnsigned makes, so a whole number has a single integer form.
std::optional<std::uint64_t> wholeUnsigned(double d) {
  if (!std::isfinite(d) || std::trunc(d) != d || d < kTwo63 || d >= kTwo64) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

// The second argument is a tag that keeps the three number forms apart. A whole real is passed on
// to the integer hashes, so 2.0 hashes as 2 does; the tag 3 is left for the remaining reals.
size_t hashSigned(std::int64_t v, size_t seed) { return qHashMulti(seed, 1, v); }
size_t hashUnsigned(std::uint64_t v, size_t seed) { return qHashMulti(seed, 2, v); }
size_t hashReal(double d, size_t seed) {
  if (auto i = wholeSigned(d)) return hashSigned(*i, seed);
  if (auto u = wholeUnsigned(d)) return hashUnsigned(*u, seed);
  std::uint64_t bits = 0;
  // Only fractions, non-finite values and reals outside both integer ranges get this far. Both
  // zeros were already hashed as the integer 0, so their differing sign bits cannot split two
  // equal values.
  std::memcpy(&bits, &d, sizeof bits);
  return qHashMulti(seed, 3, bits);
}

bool jsonEquals(const Json& a, const Json& b) {
  // Numbers are compared before the types are, because 2 and 2.0 have different JSON types and
  // would otherwise be unequal. The dereferences are sound since fromJson gives a value for each
  // number type.
  if (a.is_number() && b.is_number()) return *JsonNumber::fromJson(a) == *JsonNumber::fromJson(b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    const auto& ao = a.get_ref<const Json::object_t&>();
    const auto& bo = b.get_ref<const Json::object_t&>();
    // With equal sizes and unique keys, finding each key of one object in the other is enough; no
    // second pass in the opposite direction is needed.
    if (ao.size() != bo.size()) return false;
    for (const auto& [k, v] : ao) {
      auto it = bo.find(k);
      if (it == bo.end() || !jsonEquals(v, it->second)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    const auto& aa = a.get_ref<const Json::array_t&>();
    const auto& ba = b.get_ref<const Json::array_t&>();
    if (aa.size() != ba.size()) return false;
    for (size_t i = 0; i < aa.size(); ++i)
      if (!jsonEquals(aa[i], ba[i])) return false;
    return true;
  }
  // Both sides have the same type here and are neither numbers, objects nor arrays, so the
  // library's own comparison fits.
  return a == b;
}

// The counterpart of jsonEquals: it may depend only on what that function compares. It recurses
// once per nesting level, as the comparison does.
size_t jsonHash(const Json& v, size_t seed) {
  switch (v.type()) {
    case Json::value_t::object: {
      size_t sum = 0;  // independent of the key order
      // Each entry is hashed from seed 0 and then added. Passing a running hash from one entry to
      // the next would make the result depend on key order, which jsonEquals ignores.
      for (const auto& [k, e] : v.get_ref<const Json::object_t&>())
        sum += qHashMulti(0, QByteArrayView(k.data(), static_cast<qsizetype>(k.size())), jsonHash(e, 0));
      return qHashMulti(seed, 10, sum, v.size());
    }
    case Json::value_t::array: {
      size_t h = qHashMulti(seed, 11, v.size());
      // Here the running hash is the seed of the next element, so [1,2] and [2,1] hash
      // differently, as they compare.
      for (const auto& e : v.get_ref<const Json::array_t&>()) h = jsonHash(e, h);
      return h;
    }
    case Json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      return qHashMulti(seed, 12, QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    }
    case Json::value_t::boolean:
      return qHashMulti(seed, 13, v.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // All three number types go through JsonNumber, so a tree holding 2 and one holding 2.0 hash
      // alike.
      return qHash(*JsonNumber::fromJson(v), seed);
    default:
      return qHashMulti(seed, static_cast<int>(v.type()));
  }
}

// The two views point into the text that was split, so that text must outlive them.
struct DecimalParts {
  bool negative = false;
  QStringView whole;     // at least one digit
  QStringView fraction;  // possibly empty
};

// Accepts an optional minus, at least one ASCII digit and, after a point, at least one more.
// "-12.50" gives negative, "12" and "50"; "", ".5", "5.", "+5" and "1e3" give nothing.
std::optional<DecimalParts> splitDecimal(QStringView text) {
  DecimalParts p;
  qsizetype i = 0;
  if (i < text.size() && text[i] == u'-') {
    p.negative = true;
    ++i;
  }
  const qsizetype wholeStart = i;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  if (i == wholeStart) return std::nullopt;
  p.whole = text.mid(wholeStart, i - wholeStart);
  if (i < text.size()) {
    if (text[i] != u'.') return std::nullopt;
    const qsizetype fracStart = ++i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    if (i == fracStart || i != text.size()) return std::nullopt;
    p.fraction = text.mid(fracStart);
  }
  return p;
}

// The shortest spelling of a decimal value: no leading or trailing zeros, no "-0".
QString canonicalDecimal(const QString& text) {
  auto parts = splitDecimal(text);
  // Text that is not a decimal comes back unchanged, so two such DecimalNumbers are equal only
  // when their texts are identical.
  if (!parts) return text;
  QStringView whole = parts->whole;
  while (whole.size() > 1 && whole[0] == u'0') whole = whole.mid(1);
  QStringView fraction = parts->fraction;
  while (!fraction.isEmpty() && fraction.back() == u'0') fraction.chop(1);
  // Decided after trimming, so that "-0.00" becomes "0", while "-007.50" becomes "-7.5".
  const bool zero = whole == u"0" && fraction.isEmpty();
  QString out;
  if (parts->negative && !zero) out += QLatin1Char('-');
  out += whole;
  if (!fraction.isEmpty()) {
    out += QLatin1Char('.');
    out += fraction;
  }
  return out;
}

// JSON writes some reals with an exponent ("1e+20"); a DecimalNumber holds plain text.
QString plainFromNumberText(const std::string& text) {
  const auto e = text.find_first_of("eE");
  // Without an exponent the text is already plain and is kept as it is, including a trailing ".0".
  if (e == std::string::npos) return QString::fromStdString(text);
  std::string mantissa = text.substr(0, e);
  const int exponent = std::stoi(text.substr(e + 1));
  bool negative = false;
  if (!mantissa.empty() && mantissa[0] == '-') {
    negative = true;
    mantissa.erase(0, 1);
  }
  std::string digits;
  int pointAt = 0;
  const auto dot = mantissa.find('.');
  if (dot == std::string::npos) {
    digits = mantissa;
    pointAt = static_cast<int>(digits.size());
  } else {
    digits = mantissa.substr(0, dot) + mantissa.substr(dot + 1);
    pointAt = static_cast<int>(dot);
  }
  // pointAt counts the digits that stand before the decimal point, and the exponent shifts it.
  // "1e+20" has digits "1" and pointAt 21, so 20 zeros are appended. "1.5e-07" has digits "15" and
  // pointAt -6, so six zeros go between "0." and "15", giving 0.00000015.
  pointAt += exponent;
  std::string out;
  if (pointAt <= 0) {
    out = "0." + std::string(static_cast<size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= static_cast<int>(digits.size())) {
    out = digits + std::string(static_cast<size_t>(pointAt) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(pointAt)) + "." + digits.substr(static_cast<size_t>(pointAt));
  }
  return canonicalDecimal(QString::fromStdString((negative ? "-" : "") + out));
}

// Being noreturn, it lets callers use the split parts right after their check without an else
// branch.
[[noreturn]] void notDecimal() { throw std::invalid_argument("Not a plain decimal text"); }

}  // namespace

// ---- JsonNumber ----------------------------------------------------------------------------

void JsonNumber::setUnsigned(unsigned long long v) {
  // Anything that fits int64 is stored as Kind::integer, so unsignedInteger holds only values from
  // 2^63 up. Equality relies on this: integers of different kinds are taken as different values
  // without a look at them.
  if (v <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
    kind_ = Kind::integer;
    i_ = static_cast<std::int64_t>(v);
  } else {
    kind_ = Kind::unsignedInteger;
    u_ = v;
  }
}

std::optional<JsonNumber> JsonNumber::fromJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return JsonNumber(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      // This constructor goes through setUnsigned, so a small unsigned JSON value ends up as
      // Kind::integer, equal to the same number built from an int.
      return JsonNumber(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return JsonNumber(value.get<double>());
    default:
      return std::nullopt;
  }
}

std::int64_t JsonNumber::toInt64() const {
  switch (kind_) {
    case Kind::integer:
      return i_;
    case Kind::unsignedInteger:
      return std::numeric_limits<std::int64_t>::max();
    case Kind::real:
      // Written as a negated comparison so that NaN also ends here, yielding the minimum, and does
      // not reach the cast below, which would be undefined for it.
      if (!(d_ > -kTwo63)) return std::numeric_limits<std::int64_t>::min();
      if (!(d_ < kTwo63)) return std::numeric_limits<std::int64_t>::max();
      return static_cast<std::int64_t>(d_);
  }
  return 0;
}

int JsonNumber::toInt() const {
  // toInt64 has already truncated and saturated, so only the narrowing is left: 3000000000 becomes
  // 2147483647 where int has 32 bits.
  return static_cast<int>(
      std::clamp<std::int64_t>(toInt64(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double JsonNumber::toDouble() const {
  switch (kind_) {
    case Kind::integer:
      return static_cast<double>(i_);
    case Kind::unsignedInteger:
      return static_cast<double>(u_);
    case Kind::real:
      return d_;
  }
  return 0;
}

Json JsonNumber::toJson() const {
  switch (kind_) {
    case Kind::integer:
      return Json(i_);
    case Kind::unsignedInteger:
      return Json(u_);
    case Kind::real:
      return Json(d_);
  }
  return Json();
}

QString JsonNumber::toString() const {
  switch (kind_) {
    case Kind::integer:
      return QString::number(i_);
    case Kind::unsignedInteger:
      return QString::number(u_);
    case Kind::real:
      // The JSON writer keeps the ".0" of a whole real, so 2.0 shows as "2.0" and can be told from
      // the integer 2.
      return QString::fromStdString(Json(d_).dump());
  }
  return {};
}

bool operator==(const JsonNumber& a, const JsonNumber& b) {
  using K = JsonNumber::Kind;
  if (a.kind_ == K::real && b.kind_ == K::real) return a.d_ == b.d_;
  // The real is turned into an integer, not the other way round. As doubles, 9007199254740993 and
  // 9007199254740992.0 would collapse into the same value; this way they stay unequal. A real with
  // a fraction converts to nothing, which equals no integer.
  if (a.kind_ == K::real || b.kind_ == K::real) {
    const JsonNumber& r = a.kind_ == K::real ? a : b;
    const JsonNumber& n = a.kind_ == K::real ? b : a;
    if (n.kind_ == K::integer) return wholeSigned(r.d_) == n.i_;
    return wholeUnsigned(r.d_) == n.u_;
  }
  if (a.kind_ != b.kind_) return false;
  return a.kind_ == K::integer ? a.i_ == b.i_ : a.u_ == b.u_;
}

size_t qHash(const JsonNumber& n, size_t seed) noexcept {
  switch (n.kind_) {
    case JsonNumber::Kind::integer:
      return hashSigned(n.i_, seed);
    case JsonNumber::Kind::unsignedInteger:
      return hashUnsigned(n.u_, seed);
    case JsonNumber::Kind::real:
      return hashReal(n.d_, seed);
  }
  return seed;
}

// ---- AnyJson -------------------------------------------------------------------------------

QString AnyJson::toString() const { return QString::fromStdString(value_.dump()); }

bool operator==(const AnyJson& a, const AnyJson& b) { return jsonEquals(a.value_, b.value_); }

size_t qHash(const AnyJson& value, size_t seed) noexcept { return jsonHash(value.json(), seed); }

// ---- decimals ------------------------------------------------------------------------------

bool isPlainDecimal(QStringView text) { return splitDecimal(text).has_value(); }

Json decimalTextToJsonNumber(const QString& text, bool wholeAsInteger) {
  const auto parts = splitDecimal(text);
  if (!parts) notDecimal();
  const std::string latin = text.toStdString();
  const char* first = latin.data();
  const char* last = latin.data() + latin.size();
  // An empty fraction counts as whole too, so "1250" and "1250.00" are treated alike.
  const bool whole = std::all_of(parts->fraction.begin(), parts->fraction.end(), [](QChar c) { return c == u'0'; });
  if (wholeAsInteger && whole) {
    // Parsing stops before the point: the check on ptr demands that the full range was consumed,
    // which ".00" would prevent.
    const char* intLast = parts->fraction.isEmpty() ? last : latin.data() + latin.find('.');
    std::int64_t i = 0;
    auto [ptr, ec] = std::from_chars(first, intLast, i);
    // A whole value too large for int64 is not an error; it falls through and is sent as a real.
    if (ec == std::errc() && ptr == intLast) return Json(i);
  }
  double d = 0;
  auto [ptr, ec] = std::from_chars(first, last, d);
  // The syntax was checked above, so what can still fail is the range: a number with, say, 400
  // digits does not fit a double and throws like malformed text.
  if (ec != std::errc() || ptr != last) notDecimal();
  return Json(d);
}

QString decimalTextFixed2(const QString& text) {
  const auto parts = splitDecimal(text);
  if (!parts) notDecimal();
  // Digits of the value times 100, then rounded on the third decimal, halves away from zero.
  std::string digits = parts->whole.toString().toStdString();
  std::string fraction = parts->fraction.toString().toStdString();
  // The third decimal alone decides, since later digits cannot move a value across the half. It
  // must be read before the resize cuts it off. "2.345" gives digits "234", rounded up to "235"
  // and written as "2.35".
  const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';
  fraction.resize(2, '0');
  digits += fraction;
  if (roundUp) {
    // Carries through trailing nines. "9.995" starts as "999", becomes "000" and, with no digit
    // left to raise, gets a leading 1: "1000", written as "10.00".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<size_t>(i)];
  }
  // Drops leading zeros but keeps at least three digits, one of them before the point: "00750"
  // becomes "750", while "005" stays and is written as "0.05". The subtraction cannot wrap, as
  // there is at least one whole digit plus two decimals.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 3));
  // Tested after rounding, so "-0.004" comes out as "0.00" without a minus.
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (parts->negative && !zero) out += '-';
  out.append(digits, 0, digits.size() - 2);
  out += '.';
  out.append(digits, digits.size() - 2, 2);
  return QString::fromStdString(out);
}

bool DecimalNumber::isValid() const { return isPlainDecimal(text_); }

Json DecimalNumber::toJson(bool wholeAsInteger) const { return decimalTextToJsonNumber(text_, wholeAsInteger); }

bool operator==(const DecimalNumber& a, const DecimalNumber& b) {
  // Identical text settles most cheaply; only differing spellings are brought to canonical form.
  return a.text_ == b.text_ || canonicalDecimal(a.text_) == canonicalDecimal(b.text_);
}

// Hashes the canonical text, not the stored one, because "1250" and "1250.00" are equal and must
// share a hash.
size_t qHash(const DecimalNumber& value, size_t seed) noexcept { return qHash(canonicalDecimal(value.text()), seed); }

namespace detail {

// ---- writing ------------------------------------------------------------------------------

Json toJsonValue(const QString& v) {
  // Most texts are ASCII: skip the UTF-8 encoder's intermediate buffer for them.
  const QChar* data = v.constData();
  const qsizetype n = v.size();
  std::string out;
  out.resize(static_cast<size_t>(n));
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = data[i].unicode();
    // From 0x80 on, a character takes more than one UTF-8 byte and the one-to-one copy no longer
    // holds. The partial result is dropped and the whole text encoded again.
    if (c >= 0x80) return Json(v.toStdString());
    out[static_cast<size_t>(i)] = static_cast<char>(c);
  }
  return Json(std::move(out));
}

Json toJsonValue(const Instant& v) { return toJsonValue(v.toIso8601()); }

void refuseBoth(const char* model, const char* field, const char* other) {
  throw std::logic_error(std::string(model) + ": " + field + " and " + other + " cannot both be sent");
}

// ---- ModelReader ---------------------------------------------------------------------------

NestingGuard::NestingGuard(int& level, int limit, const char* model, const char* key) : level_(level) {
  // Checked before the level is raised: a constructor that throws gets no destructor call, so
  // raising first would leave the count one too high for later reads on the thread. With a limit
  // of 3, three nested guards succeed and the fourth throws.
  if (level_ >= limit) {
    throw ModelReadError(QString::fromUtf8(model), QString::fromUtf8(key),
                         QStringLiteral("nested deeper than %1 levels").arg(limit));
  }
  ++level_;
}

// Only pointers and a span are kept, so the JSON, the model name and the secret keys must outlive
// the reader. A failure in this constructor has no key yet, and the error then names the model
// alone.
ModelReader::ModelReader(const Json& json, const char* model, std::span<const char* const> secretKeys)
    : json_(&json), model_(model), secretKeys_(secretKeys) {
  if (!json.is_object()) fail(QStringLiteral("expected a JSON object"));
}

void ModelReader::fail(const QString& cause) const {
  // Masking works on a copy, because the JSON being read belongs to the caller. A null under a
  // secret key is left visible, so the error still shows that no value was there.
  Json carried = *json_;
  if (carried.is_object()) {
    for (const char* key : secretKeys_) {
      const auto it = carried.find(key);
      if (it != carried.end() && !it->is_null()) *it = "***";
    }
  }
  throw ModelReadError(QString::fromUtf8(model_), QString::fromUtf8(key_), cause, std::move(carried));
}

const Json* ModelReader::findPresent(const char* key) {
  // Set before the search, so that a missing key is reported by its own name. It stays set while
  // the value is converted, which is how the const convert methods report the right key.
  key_ = key;
  const auto& entries = static_cast<const Json::object_t::Container&>(json_->get_ref<const Json::object_t&>());
  const size_t n = entries.size();
  // Starts where the last hit ended and wraps around. When fields are read in the order they were
  // sent, each is found at the first probe; an absent key costs one full round and leaves the
  // cursor in place. An empty object skips the loop, so the modulo never divides by zero.
  for (size_t step = 0; step < n; ++step) {
    const size_t i = (cursor_ + step) % n;
    if (entries[i].first == key) {
      cursor_ = i + 1;
      return &entries[i].second;
    }
  }
  return nullptr;
}

const Json* ModelReader::find(const char* key) {
  const Json* v = findPresent(key);
  return v && !v->is_null() ? v : nullptr;
}

const Json& ModelReader::need(const char* key) {
  const Json* v = find(key);
  if (!v) fail(QStringLiteral("required key missing or null"));
  return *v;
}

void ModelReader::convert(const Json& v, QString& out) const {
  if (!v.is_string()) fail(QStringLiteral("expected text"));
  const auto& s = v.get_ref<const std::string&>();
  // The length is passed along, so text with an embedded NUL is not cut short.
  out = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void ModelReader::convert(const Json& v, bool& out) const {
  if (!v.is_boolean()) fail(QStringLiteral("expected true or false"));
  out = v.get<bool>();
}

void ModelReader::convert(const Json& v, std::int64_t& out) const {
  // This test comes first because is_number_integer is also true for unsigned values, and fetching
  // one above the int64 maximum as signed would wrap to a negative number.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      fail(QStringLiteral("integer out of range"));
    out = static_cast<std::int64_t>(u);
    return;
  }
  // A real is refused even when it is whole: 2.0 fails here, whereas a JsonNumber field takes it.
  if (!v.is_number_integer()) fail(QStringLiteral("expected an integer"));
  out = v.get<std::int64_t>();
}

void ModelReader::convert(const Json& v, JsonNumber& out) const {
  auto n = JsonNumber::fromJson(v);
  if (!n) fail(QStringLiteral("expected a number"));
  out = *n;
}

void ModelReader::convert(const Json& v, DecimalNumber& out) const {
  // The decimal text is made from the parsed number, not from the received spelling: 1250.00 is
  // held as "1250.0", which still compares equal to "1250.00". Only reals can carry an exponent,
  // so integers skip the expansion.
  if (v.is_number_float())
    out = DecimalNumber(plainFromNumberText(v.dump()));
  else if (v.is_number())
    out = DecimalNumber(QString::fromStdString(v.dump()));
  else
    fail(QStringLiteral("expected a number"));
}

void ModelReader::convert(const Json& v, Instant& out) const {
  QString text;
  // Goes through the text overload first, so a number or null fails as "expected text" before any
  // date is parsed.
  convert(v, text);
  Instant::ParseError error;
  auto instant = Instant::parseIso8601(text, &error);
  if (!instant) fail(QStringLiteral("not an ISO-8601 date-time: %1 (offset %2)").arg(error.message).arg(error.offset));
  out = *instant;
}

// Returns its argument, so that a caller can check and use a value in one expression, as the
// JsonMap conversion does.
const Json& ModelReader::object(const Json& v) const {
  if (!v.is_object()) fail(QStringLiteral("expected a JSON object"));
  return v;
}

const Json& ModelReader::array(const Json& v) const {
  if (!v.is_array()) fail(QStringLiteral("expected a list"));
  return v;
}

// ---- text form -----------------------------------------------------------------------------

QString textOf(const QString& v) { return v; }
QString textOf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(std::int64_t v) { return QString::number(v); }
QString textOf(const JsonNumber& v) { return v.toString(); }
QString textOf(const DecimalNumber& v) { return v.text(); }
QString textOf(const Instant& v) { return v.toIso8601(); }
QString textOf(const AnyJson& v) { return v.toString(); }

// The bracket opened here is closed only by take(), which also moves the text out, so a form is
// finished once.
TextForm::TextForm(const char* model) : text_(QString::fromUtf8(model) + QLatin1Char('(')) {}

void TextForm::addText(const char* name, const QString& text) {
  if (!first_) text_ += QStringLiteral(", ");
  first_ = false;
  text_ += QLatin1String(name) + QStringLiteral(": ") + text;
}

// ---- hash ----------------------------------------------------------------------------------

HashBuilder::HashBuilder(size_t seed, const char* model) : h_(qHash(QLatin1String(model), seed)) {}

// ---- enumerations --------------------------------------------------------------------------

int enumIndex(const TextEnumInfo& info, QStringView text) {
  // Returns the position in declared order; the first match wins if two members share a value.
  for (int i = 0; i < info.count; ++i)
    if (info.values[i] == text) return i;
  return -1;
}

int enumIndex(const NumberEnumInfo& info, const JsonNumber& value) {
  for (int i = 0; i < info.count; ++i)
    if (info.values[i] == value) return i;
  return -1;
}

namespace {
[[noreturn]] void nullJsonValue(const char* enumName) {
  throw std::logic_error(std::string("Cannot convert enum value with null JSON representation to String. "
                                     "This usually happens for $unknown entries or entries whose JSON value "
                                     "is null (enumeration ") +
                         enumName + ").");
}
}  // namespace

Json enumToJson(const TextEnumInfo& info, int index, const std::optional<QString>& unknownValue) {
  // An index at or past count stands for the catch-all. It must not be negative: the -1 that
  // enumIndex returns for no match would pass this test and read before the table.
  if (index < info.count) return Json(info.utf8Values[index]);
  if (!unknownValue) nullJsonValue(info.name);
  return toJsonValue(*unknownValue);
}

Json enumToJson(const NumberEnumInfo& info, int index, const std::optional<JsonNumber>& unknownValue) {
  // The same index rule as for text applies. The member's own number is written, so a member
  // matched by 2.0 goes out as the table has it.
  if (index < info.count) return info.values[index].toJson();
  if (!unknownValue) nullJsonValue(info.name);
  return unknownValue->toJson();
}

QString enumToString(const TextEnumInfo& info, int index) {
  // Unlike enumToJson, this does not throw for a catch-all without a value, so it can serve for
  // display in that case too.
  if (index < info.count) return info.values[index].toString();
  return QLatin1String(info.name) + QStringLiteral(".$unknown");
}

QString enumToString(const NumberEnumInfo& info, int index) {
  if (index < info.count) return info.values[index].toString();
  return QLatin1String(info.name) + QStringLiteral(".$unknown");
}

QString enumMemberText(const char* enumName, const char* memberName) {
  return QLatin1String(enumName) + QLatin1Char('.') + QLatin1String(memberName);
}

}  // namespace detail
}  // namespace ivrelt::api
