/*
 * Turns the database records into text, JSON and hash values, and times into the whole seconds
 * kept on disk. Row and write records share one set of small overloads: TextForm collects labelled
 * parts for toString, jsonValue and putIfPresent fill toJson, and hashAll folds the fields for
 * qHash. A write record's absent field is spelled out in the text, left out of the JSON and given
 * its own hash. The field lists are written by hand, so a new record field has to be added to them
 * one by one.
 */
#include "core/db/records.h"

#include <QHashFunctions>
#include <QStringList>

namespace ivrelt {

namespace {

// Builds "Name(field: value, ...)".
class TextForm {
 public:
  explicit TextForm(const char* name) : name_(QString::fromLatin1(name)) {}

  TextForm& add(const char* field, const QString& value) {
    parts_ << QString::fromLatin1(field) + QStringLiteral(": ") + value;
    return *this;
  }
  TextForm& add(const char* field, const QDateTime& value) { return add(field, value.toString(Qt::ISODateWithMs)); }
  TextForm& add(const char* field, std::int64_t value) { return add(field, QString::number(value)); }
  TextForm& add(const char* field, const std::optional<QString>& value) {
    return add(field, value ? *value : QStringLiteral("null"));
  }
  // A write record's field: its value, or "absent".
  template <typename T>
  TextForm& field(const char* name, const std::optional<T>& value) {
    // For a twice-optional field only the outer layer is tested here. A present null goes on to
    // the std::optional overload of add and prints null, so the text tells absent from null.
    if (!value) return add(name, QStringLiteral("absent"));
    return add(name, *value);
  }

  QString done() const { return name_ + QLatin1Char('(') + parts_.join(QStringLiteral(", ")) + QLatin1Char(')'); }

 private:
  QString name_;
  QStringList parts_;
};

Json jsonValue(const QString& v) { return v.toStdString(); }
// JSON carries milliseconds since the epoch, not the seconds used on disk: 1.5 s after the epoch
// gives 1500 here and 1 from toEpochSeconds.
Json jsonValue(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
Json jsonValue(const std::optional<QString>& v) { return v ? jsonValue(*v) : Json(nullptr); }

// A write record's field goes into its JSON form only when present.
template <typename T>
void putIfPresent(Json& out, const char* name, const std::optional<T>& value) {
  // A present null error still writes its key with JSON null, while an absent one writes no key,
  // so the two stay distinct in the output.
  if (value) out[name] = jsonValue(*value);
}

// Qt's own qHash overloads live in the global namespace, hidden here by ours.
size_t hashOf(const QString& v, size_t seed) { return ::qHash(v, seed); }
size_t hashOf(const QDateTime& v, size_t seed) { return ::qHash(v, seed); }
size_t hashOf(std::int64_t v, size_t seed) { return ::qHash(static_cast<qint64>(v), seed); }
// Absent (or null) and present hash apart.
template <typename T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
  // The XOR marks presence, once per optional layer. For the twice-optional error, a present null
  // is thus the hash of -1 with the XOR, and an absent one is that hash without it.
  return v ? hashOf(*v, seed) ^ 0x9e3779b9u : ::qHash(-1, seed);
}

// The comma fold runs left to right and each step mixes in the shifted seed reached so far, so the
// order of the fields counts: the same texts swapped between two fields normally hash differently.
// Each field is hashed from seed 0; the caller's seed enters through the folding.
template <typename... Fields>
size_t hashAll(size_t seed, const Fields&... fields) {
  ((seed ^= hashOf(fields, 0) + 0x9e3779b9u + (seed << 6) + (seed >> 2)), ...);
  return seed;
}

}  // namespace

std::int64_t toEpochSeconds(const QDateTime& time) {
  // Plain integer division rounds towards zero, which would put -1 ms at second 0. Adding 999 to
  // the magnitude first corrects that: -1 gives -(1000 / 1000) = -1, -1000 gives -(1999 / 1000) =
  // -1 and -1001 gives -2, while 1999 gives 1.
  const qint64 ms = time.toMSecsSinceEpoch();
  // Floor, so a time before the epoch also loses its fraction downwards.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// A fraction does not survive the round trip: 1999 ms is stored as 1 and comes back as 1000 ms, so
// a record read back can compare unequal to the one written.
QDateTime fromEpochSeconds(std::int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(); }

// ---- text forms ----

QString CacheEntry::toString() const {
  return TextForm("CacheEntry")
      .add("scope", scope)
      .add("entryKey", entryKey)
      .add("json", json)
      .add("savedAt", savedAt)
      .done();
}

QString Pref::toString() const { return TextForm("Pref").add("prefKey", prefKey).add("value", value).done(); }

QString TillEntry::toString() const {
  return TextForm("TillEntry")
      .add("tenantId", tenantId)
      .add("entryKey", entryKey)
      .add("json", json)
      .add("savedAt", savedAt)
      .done();
}

QString QueuedSale::toString() const {
  return TextForm("QueuedSale")
      .add("id", id)
      .add("tenantId", tenantId)
      .add("registerId", registerId)
      .add("payload", payload)
      .add("createdAt", createdAt)
      .add("total", total)
      .add("label", label)
      .add("status", status)
      .add("error", error)
      .done();
}

// The text of a write record includes rowId, under the label rowid, while its toJson leaves it
// out.
QString CacheEntriesCompanion::toString() const {
  return TextForm("CacheEntriesCompanion")
      .field("scope", scope)
      .field("entryKey", entryKey)
      .field("json", json)
      .field("savedAt", savedAt)
      .field("rowid", rowId)
      .done();
}

QString PrefsCompanion::toString() const {
  return TextForm("PrefsCompanion").field("prefKey", prefKey).field("value", value).field("rowid", rowId).done();
}

QString TillEntriesCompanion::toString() const {
  return TextForm("TillEntriesCompanion")
      .field("tenantId", tenantId)
      .field("entryKey", entryKey)
      .field("json", json)
      .field("savedAt", savedAt)
      .field("rowid", rowId)
      .done();
}

QString QueuedSalesCompanion::toString() const {
  return TextForm("QueuedSalesCompanion")
      .field("id", id)
      .field("tenantId", tenantId)
      .field("registerId", registerId)
      .field("payload", payload)
      .field("createdAt", createdAt)
      .field("total", total)
      .field("label", label)
      .field("status", status)
      .field("error", error)
      .field("rowid", rowId)
      .done();
}

// ---- JSON forms ----

Json CacheEntry::toJson() const {
  // Each inner pair begins with a text, which makes the Json library build an object rather than
  // an array.
  return Json{{"scope", jsonValue(scope)},
              {"entryKey", jsonValue(entryKey)},
              {"json", jsonValue(json)},
              {"savedAt", jsonValue(savedAt)}};
}

Json Pref::toJson() const { return Json{{"prefKey", jsonValue(prefKey)}, {"value", jsonValue(value)}}; }

Json TillEntry::toJson() const {
  return Json{{"tenantId", jsonValue(tenantId)},
              {"entryKey", jsonValue(entryKey)},
              {"json", jsonValue(json)},
              {"savedAt", jsonValue(savedAt)}};
}

Json QueuedSale::toJson() const {
  return Json{
      {"id", jsonValue(id)},           {"tenantId", jsonValue(tenantId)},   {"registerId", jsonValue(registerId)},
      {"payload", jsonValue(payload)}, {"createdAt", jsonValue(createdAt)}, {"total", jsonValue(total)},
      {"label", jsonValue(label)},     {"status", jsonValue(status)},       {"error", jsonValue(error)}};
}

Json CacheEntriesCompanion::toJson() const {
  // Starting from an empty object makes a record with nothing present come out as {} and not as
  // null.
  Json out = Json::object();
  putIfPresent(out, "scope", scope);
  putIfPresent(out, "entryKey", entryKey);
  putIfPresent(out, "json", json);
  putIfPresent(out, "savedAt", savedAt);
  return out;
}

Json PrefsCompanion::toJson() const {
  Json out = Json::object();
  putIfPresent(out, "prefKey", prefKey);
  putIfPresent(out, "value", value);
  return out;
}

Json TillEntriesCompanion::toJson() const {
  Json out = Json::object();
  putIfPresent(out, "tenantId", tenantId);
  putIfPresent(out, "entryKey", entryKey);
  putIfPresent(out, "json", json);
  putIfPresent(out, "savedAt", savedAt);
  return out;
}

Json QueuedSalesCompanion::toJson() const {
  Json out = Json::object();
  putIfPresent(out, "id", id);
  putIfPresent(out, "tenantId", tenantId);
  putIfPresent(out, "registerId", registerId);
  putIfPresent(out, "payload", payload);
  putIfPresent(out, "createdAt", createdAt);
  putIfPresent(out, "total", total);
  putIfPresent(out, "label", label);
  putIfPresent(out, "status", status);
  putIfPresent(out, "error", error);
  return out;
}

// Both error and rowId are left unset. To write a null error later, assign an empty
// std::optional<QString>; assigning std::nullopt makes the field absent instead.
QueuedSalesCompanion QueuedSalesCompanion::insert(QString id, QString tenantId, QString registerId, QString payload,
                                                  QDateTime createdAt, QString total, QString label, QString status) {
  QueuedSalesCompanion c;
  c.id = std::move(id);
  c.tenantId = std::move(tenantId);
  c.registerId = std::move(registerId);
  c.payload = std::move(payload);
  c.createdAt = std::move(createdAt);
  c.total = std::move(total);
  c.label = std::move(label);
  c.status = std::move(status);
  return c;
}

// ---- hashes ----

size_t qHash(const CacheEntry& r, size_t seed) noexcept {
  // Covers the same fields as the defaulted ==, so equal records hash alike. Leaving a field out
  // would keep that rule and only cost collisions, but hashing something that == ignores would
  // break it.
  return hashAll(seed, r.scope, r.entryKey, r.json, r.savedAt);
}
size_t qHash(const Pref& r, size_t seed) noexcept { return hashAll(seed, r.prefKey, r.value); }
size_t qHash(const TillEntry& r, size_t seed) noexcept {
  return hashAll(seed, r.tenantId, r.entryKey, r.json, r.savedAt);
}
size_t qHash(const QueuedSale& r, size_t seed) noexcept {
  return hashAll(seed, r.id, r.tenantId, r.registerId, r.payload, r.createdAt, r.total, r.label, r.status, r.error);
}
size_t qHash(const CacheEntriesCompanion& r, size_t seed) noexcept {
  return hashAll(seed, r.scope, r.entryKey, r.json, r.savedAt, r.rowId);
}
size_t qHash(const PrefsCompanion& r, size_t seed) noexcept { return hashAll(seed, r.prefKey, r.value, r.rowId); }
size_t qHash(const TillEntriesCompanion& r, size_t seed) noexcept {
  return hashAll(seed, r.tenantId, r.entryKey, r.json, r.savedAt, r.rowId);
}
size_t qHash(const QueuedSalesCompanion& r, size_t seed) noexcept {
  return hashAll(seed, r.id, r.tenantId, r.registerId, r.payload, r.createdAt, r.total, r.label, r.status, r.error,
                 r.rowId);
}

}  // namespace ivrelt
