#pragma once
// The records of the local database: one row record per table, one write record (companion)
// per table, and CachedJson. Times are QDateTime: whole seconds on disk, local time on reading.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

#include "core/api/json.h"

namespace ivrelt {

// One stored JSON (or plain) text with the time it was saved.
struct CachedJson {
  QString json;
  QDateTime savedAt;
  friend bool operator==(const CachedJson&, const CachedJson&) = default;
};

// ---- Row records: one field per column, in column order ----

struct CacheEntry {
  QString scope;
  QString entryKey;
  QString json;
  QDateTime savedAt;

  friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
  QString toString() const;
  Json toJson() const;
};

struct Pref {
  QString prefKey;
  QString value;

  friend bool operator==(const Pref&, const Pref&) = default;
  QString toString() const;
  Json toJson() const;
};

struct TillEntry {
  QString tenantId;
  QString entryKey;
  QString json;
  QDateTime savedAt;

  friend bool operator==(const TillEntry&, const TillEntry&) = default;
  QString toString() const;
  Json toJson() const;
};

struct QueuedSale {
  QString id;
  QString tenantId;
  QString registerId;
  QString payload;
  QDateTime createdAt;
  QString total;
  QString label;
  QString status;  // "pending" or "failed"
  std::optional<QString> error;

  friend bool operator==(const QueuedSale&, const QueuedSale&) = default;
  QString toString() const;
  Json toJson() const;
};

// ---- Write records: every field present (with a value) or absent ----
// An insert writes the present fields; an update changes only those.

struct CacheEntriesCompanion {
  std::optional<QString> scope;
  std::optional<QString> entryKey;
  std::optional<QString> json;
  std::optional<QDateTime> savedAt;
  std::optional<std::int64_t> rowId;

  friend bool operator==(const CacheEntriesCompanion&, const CacheEntriesCompanion&) = default;
  QString toString() const;
  Json toJson() const;
};

struct PrefsCompanion {
  std::optional<QString> prefKey;
  std::optional<QString> value;
  std::optional<std::int64_t> rowId;

  friend bool operator==(const PrefsCompanion&, const PrefsCompanion&) = default;
  QString toString() const;
  Json toJson() const;
};

struct TillEntriesCompanion {
  std::optional<QString> tenantId;
  std::optional<QString> entryKey;
  std::optional<QString> json;
  std::optional<QDateTime> savedAt;
  std::optional<std::int64_t> rowId;

  friend bool operator==(const TillEntriesCompanion&, const TillEntriesCompanion&) = default;
  QString toString() const;
  Json toJson() const;
};

struct QueuedSalesCompanion {
  std::optional<QString> id;
  std::optional<QString> tenantId;
  std::optional<QString> registerId;
  std::optional<QString> payload;
  std::optional<QDateTime> createdAt;
  std::optional<QString> total;
  std::optional<QString> label;
  std::optional<QString> status;
  std::optional<std::optional<QString>> error;  // absent, or present with a text or null
  std::optional<std::int64_t> rowId;

  // Every column but error, which stays absent.
  static QueuedSalesCompanion insert(QString id, QString tenantId, QString registerId, QString payload,
                                     QDateTime createdAt, QString total, QString label, QString status);

  friend bool operator==(const QueuedSalesCompanion&, const QueuedSalesCompanion&) = default;
  QString toString() const;
  Json toJson() const;
};

size_t qHash(const CacheEntry& r, size_t seed = 0) noexcept;
size_t qHash(const Pref& r, size_t seed = 0) noexcept;
size_t qHash(const TillEntry& r, size_t seed = 0) noexcept;
size_t qHash(const QueuedSale& r, size_t seed = 0) noexcept;
size_t qHash(const CacheEntriesCompanion& r, size_t seed = 0) noexcept;
size_t qHash(const PrefsCompanion& r, size_t seed = 0) noexcept;
size_t qHash(const TillEntriesCompanion& r, size_t seed = 0) noexcept;
size_t qHash(const QueuedSalesCompanion& r, size_t seed = 0) noexcept;

// The stored form of a time: whole seconds since the epoch, the fraction dropped.
std::int64_t toEpochSeconds(const QDateTime& time);
// A stored time as a local time.
QDateTime fromEpochSeconds(std::int64_t seconds);

}  // namespace ivrelt
