/*
 * Keeps the printing and cash drawer settings as JSON text in the database and publishes them to
 * the rest of the program. Each record encodes itself with a fixed key order and decodes
 * leniently, falling back to defaults when the text can't be used. StoredRecord runs both
 * controllers: build answers at once with defaults, load replaces them when the database has
 * replied, and save publishes a new record before writing it. The saved_ flag is shared by load
 * and save, so that a late load cannot undo a choice just made.
 */
#include "features/printing/public/print_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// One JSON value as compact text (QJsonObject would sort the keys; the stored form keeps ours).
QString jsonText(const QJsonValue& value) {
  // The value is wrapped in an array to make it a document, and the brackets are then cut off:
  // [58] becomes 58.
  const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Absent text is written as null, which readText leaves alone, so it decodes as absent again.
QJsonValue optionalText(const std::optional<QString>& text) { return text ? QJsonValue(*text) : QJsonValue(); }

QString objectText(std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
  QString out = QStringLiteral("{");
  for (const auto& [key, value] : fields) {
    // The text starts as a single brace, so a longer one already holds a field and needs a comma.
    if (out.size() > 1) out += u',';
    out += jsonText(QString::fromLatin1(key)) + u':' + jsonText(value);
  }
  return out + u'}';
}

std::optional<QJsonObject> parseObject(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  // Valid JSON with another root, such as [1], is refused like broken text.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

// Each reader leaves `out` alone for null or a missing key and reports a wrong type.
bool readText(const QJsonObject& object, const char* key, std::optional<QString>& out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isNull() || value.isUndefined()) return true;
  if (!value.isString()) return false;
  out = value.toString();
  return true;
}

bool readBool(const QJsonObject& object, const char* key, bool& out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isNull() || value.isUndefined()) return true;
  if (!value.isBool()) return false;
  out = value.toBool();
  return true;
}

// The whole part, towards zero, kept inside int so that 1e300 cannot overflow.
bool readWhole(const QJsonObject& object, const char* key, std::optional<double>& out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isNull() || value.isUndefined()) return true;
  if (!value.isDouble()) return false;
  // The result stays within int, so the callers' casts are well defined: 58.9 gives 58 and 1e300
  // gives 2147483647.
  out = std::trunc(std::clamp(value.toDouble(), -2147483648.0, 2147483647.0));
  return true;
}

}  // namespace

// ---- PrintSettings

QString PrintSettings::encode() const {
  return objectText({{"printerUrl", optionalText(printerUrl)},
                     {"printerName", optionalText(printerName)},
                     {"paper", paper ? QJsonValue(*paper) : QJsonValue()},
                     {"autoPrint", autoPrint},
                     {"copies", copies}});
}

// A field of the wrong type discards the whole record, including fields already read into out. A
// number of the right type but outside its range affects only its own field.
PrintSettings PrintSettings::decode(const std::optional<QString>& text) {
  const std::optional<QJsonObject> object = parseObject(text);
  if (!object) return {};
  PrintSettings out;
  std::optional<double> paper;
  std::optional<double> copies;
  if (!readText(*object, "printerUrl", out.printerUrl) || !readText(*object, "printerName", out.printerName) ||
      !readWhole(*object, "paper", paper) || !readBool(*object, "autoPrint", out.autoPrint) ||
      !readWhole(*object, "copies", copies)) {
    return {};
  }
  // Another width, such as 72, is ignored and leaves paper at its default, whereas copies is
  // pulled into range: 0 becomes 1 and 9 becomes 3.
  if (paper && (*paper == 0 || *paper == 58 || *paper == 80)) out.paper = static_cast<int>(*paper);
  if (copies) out.copies = static_cast<int>(std::clamp(*copies, 1.0, 3.0));
  return out;
}

// Only the fields set in the change are taken over. Copies get the same limits of 1 to 3 as in
// decode.
PrintSettings PrintSettings::copyWith(const PrintSettingsChange& change) const {
  PrintSettings next = *this;
  if (change.printer) next.printerUrl = *change.printer;
  if (change.printerName) next.printerName = *change.printerName;
  if (change.paper) next.paper = *change.paper;
  if (change.autoPrint) next.autoPrint = *change.autoPrint;
  if (change.copies) next.copies = std::clamp(*change.copies, 1, 3);
  return next;
}

QString PrintSettings::shownName() const {
  // An empty stored name names nothing either.
  return printerName && !printerName->isEmpty() ? *printerName : printerUrl.value_or(QString());
}

// ---- DrawerSettings

QString drawerViaName(DrawerVia via) {
  // These names are also the stored form that DrawerSettings::decode compares against, so changing
  // one makes records already saved with it fall back to the default.
  switch (via) {
    case DrawerVia::none:
      return QStringLiteral("none");
    case DrawerVia::printer:
      return QStringLiteral("printer");
    case DrawerVia::network:
      return QStringLiteral("network");
  }
  return QStringLiteral("none");
}

QString drawerViaText(DrawerVia via) { return QStringLiteral("DrawerVia.") + drawerViaName(via); }

// An empty printer or host counts as missing. The port matters only for a network drawer; decode
// keeps whatever number was stored, and the range is judged here.
bool DrawerSettings::configured() const {
  switch (via) {
    case DrawerVia::none:
      return false;
    case DrawerVia::printer:
      return printer && !printer->isEmpty();
    case DrawerVia::network:
      return host && !host->isEmpty() && portInRange();
  }
  return false;
}

QString DrawerSettings::encode() const {
  return objectText({{"via", drawerViaName(via)},
                     {"printer", optionalText(printer)},
                     {"host", optionalText(host)},
                     {"port", port},
                     {"autoOpen", autoOpen}});
}

DrawerSettings DrawerSettings::decode(const std::optional<QString>& text) {
  const std::optional<QJsonObject> object = parseObject(text);
  if (!object) return {};
  DrawerSettings out;
  std::optional<double> port;
  if (!readText(*object, "printer", out.printer) || !readText(*object, "host", out.host) ||
      !readWhole(*object, "port", port) || !readBool(*object, "autoOpen", out.autoOpen)) {
    return {};
  }
  if (port) out.port = static_cast<int>(*port);
  const QJsonValue via = object->value(QLatin1String("via"));
  // Unlike the other fields, an unknown name or a wrong type here leaves via at its default
  // without discarding the record.
  for (DrawerVia candidate : {DrawerVia::none, DrawerVia::printer, DrawerVia::network}) {
    if (via.isString() && via.toString() == drawerViaName(candidate)) out.via = candidate;
  }
  return out;
}

DrawerSettings DrawerSettings::copyWith(const DrawerSettingsChange& change) const {
  DrawerSettings next = *this;
  if (change.via) next.via = *change.via;
  if (change.printer) next.printer = *change.printer;
  if (change.host) next.host = *change.host;
  if (change.port) next.port = *change.port;
  if (change.autoOpen) next.autoOpen = *change.autoOpen;
  return next;
}

// ---- The controllers

namespace printing_detail {

// The load is started but not awaited. Its first step is a zero-length sleep, so build returns the
// defaults before any stored record can arrive.
template <class Record>
Record StoredRecord<Record>::build() {
  load();
  return Record{};
}

template <class Record>
QCoro::Task<> StoredRecord<Record>::load() {
  auto self = this->retain();
  // The state is set once build() has returned; a result delivered during it would be lost.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  // The controller may have been disposed of during the sleep, so this is checked before ref() is
  // used.
  if (!this->mounted()) co_return;
  Record stored;
  try {
    const std::shared_ptr<AppDatabase> db = this->ref().read(databaseProvider);
    stored = Record::decode(co_await db->pref(QString::fromLatin1(Record::kPrefKey)));
  } catch (...) {
    // An unreadable database reads as no choice made: the defaults stand.
    co_return;
  }
  // A save made while the database was being read has already set a newer state, which the older
  // stored record must not replace.
  if (!this->mounted() || saved_) co_return;
  this->setState(std::move(stored));
}

// The flag is set and the state published before the write is awaited, so listeners see the choice
// at once. A failing write is not caught here and reaches whoever awaits the task.
template <class Record>
QCoro::Task<> StoredRecord<Record>::save(Record record) {
  auto self = this->retain();
  saved_ = true;
  this->setState(record);
  const std::shared_ptr<AppDatabase> db = this->ref().read(databaseProvider);
  co_await db->setPref(QString::fromLatin1(Record::kPrefKey), record.encode());
}

// The member bodies live in this source file, so each record type used with the template needs its
// own instantiation here.
template class StoredRecord<PrintSettings>;
template class StoredRecord<DrawerSettings>;

}  // namespace printing_detail

void LastScan::seen(const QString& code) { setState(ScanRecord{QDateTime::currentDateTime(), code}); }

const NotifierProvider<LastScan> lastScanProvider{"lastScanProvider"};
const NotifierProvider<PrintSettingsController> printSettingsProvider{"printSettingsProvider"};
const NotifierProvider<DrawerSettingsController> drawerSettingsProvider{"drawerSettingsProvider"};

}  // namespace ivrelt
