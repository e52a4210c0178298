#pragma once
// This computer's receipt printer and cash drawer: two small records kept in the local
// preferences as JSON ("printer", "drawer"), each held by a notifier that loads it on first read.
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/state/provider_container.h"

namespace ivrelt {

// The fields a copy changes: an outer none keeps the value; the three optional fields can be
// replaced by none to clear them.
struct PrintSettingsChange {
  std::optional<std::optional<QString>> printer = std::nullopt;  // the identifier
  std::optional<std::optional<QString>> printerName = std::nullopt;
  std::optional<std::optional<int>> paper = std::nullopt;
  std::optional<bool> autoPrint = std::nullopt;
  std::optional<int> copies = std::nullopt;
};

struct PrintSettings {
  static constexpr const char* kPrefKey = "printer";

  std::optional<QString> printerUrl = std::nullopt;   // the print service's identifier; none: the system dialog
  std::optional<QString> printerName = std::nullopt;  // its display name, kept beside it
  std::optional<int> paper = std::nullopt;            // 0 (A4), 58 or 80; none: the shop's receipt paper
  bool autoPrint = false;
  int copies = 1;  // 1 to 3

  // Compact JSON with all five keys in this order, absent values as null.
  QString encode() const;
  // Unreadable text, a non-object or a key of the wrong JSON type gives the whole default record.
  static PrintSettings decode(const std::optional<QString>& text);
  PrintSettings copyWith(const PrintSettingsChange& change) const;
  // What a direct print reports: the display name, else the identifier.
  QString shownName() const;

  friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

enum class DrawerVia { none, printer, network };

// "none", "printer", "network": the stored form.
QString drawerViaName(DrawerVia via);
// "DrawerVia.none" and so on: its text form.
QString drawerViaText(DrawerVia via);

inline constexpr int kDrawerPortMin = 1;
inline constexpr int kDrawerPortMax = 65535;
inline constexpr int kDrawerDefaultPort = 9100;

struct DrawerSettingsChange {
  std::optional<DrawerVia> via = std::nullopt;
  std::optional<QString> printer = std::nullopt;
  std::optional<QString> host = std::nullopt;
  std::optional<int> port = std::nullopt;
  std::optional<bool> autoOpen = std::nullopt;
};

struct DrawerSettings {
  static constexpr const char* kPrefKey = "drawer";

  DrawerVia via = DrawerVia::none;
  std::optional<QString> printer = std::nullopt;  // installed printer (queue) the drawer hangs on
  std::optional<QString> host = std::nullopt;     // network printer
  int port = kDrawerDefaultPort;
  bool autoOpen = true;

  // A printer name for `printer`, a host and a TCP port (1 to 65535) for `network`; emptiness is
  // length zero, nothing trimmed. A stored port outside that range is kept as read, never
  // wrapped into another port.
  bool configured() const;
  bool portInRange() const { return port >= kDrawerPortMin && port <= kDrawerPortMax; }
  QString encode() const;
  // An unknown "via" reads as none with the rest kept; unreadable text, a non-object or a wrongly
  // typed "printer", "host", "port" or "autoOpen" gives the whole default record.
  static DrawerSettings decode(const std::optional<QString>& text);
  DrawerSettings copyWith(const DrawerSettingsChange& change) const;

  friend bool operator==(const DrawerSettings&, const DrawerSettings&) = default;
};

// The barcode the till's scanner read last; none until the first, never stored.
struct ScanRecord {
  QDateTime at;  // local time
  QString code;
  friend bool operator==(const ScanRecord&, const ScanRecord&) = default;
};

class LastScan final : public Notifier<std::optional<ScanRecord>> {
 public:
  std::optional<ScanRecord> build() override { return std::nullopt; }
  void seen(const QString& code);
};

extern const NotifierProvider<LastScan> lastScanProvider;

namespace printing_detail {

// Holds one record: the defaults at once, then the stored record once read (unless a save came
// first: a choice made while the load runs is not lost to it). save() replaces the state at once,
// then writes; its task fails with a failed write, the new record staying in memory.
template <class Record>
class StoredRecord : public Notifier<Record> {
 public:
  Record build() override;
  QCoro::Task<> save(Record record);

 private:
  QCoro::Task<> load();
  bool saved_ = false;
};

}  // namespace printing_detail

class PrintSettingsController final : public printing_detail::StoredRecord<PrintSettings> {};
class DrawerSettingsController final : public printing_detail::StoredRecord<DrawerSettings> {};

extern const NotifierProvider<PrintSettingsController> printSettingsProvider;
extern const NotifierProvider<DrawerSettingsController> drawerSettingsProvider;

}  // namespace ivrelt
