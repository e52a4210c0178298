/*
 * Turns the device records into what the dialog shows, and the user's choices back into records.
 * devicesView computes the whole view from its inputs in one pass, and the with... functions take
 * a list entry or typed text and return a changed copy. Both directions must agree on the order
 * and offset of the list entries, because only positions pass between them.
 */
#include "features/printing/model/devices_model.h"

#include <QRegularExpression>

#include "core/format/dates.h"

namespace ivrelt {

namespace {

// Seven days, as in kSnapshotMaxAgeSeconds, but in microseconds: 604,800,000,000. The cast comes
// first because the product does not fit a 32-bit int.
constexpr std::int64_t kOfflineMaxAgeMicros = std::int64_t(7) * 24 * 60 * 60 * 1000000;
// In list order, with 0 for A4. Entry 0 of the list is the shop's paper, so entry n stands for
// kPapers[n - 1] both here and in withPaper.
const int kPapers[] = {80, 58, 0};

}  // namespace

bool offlineReady(const std::optional<Instant>& savedAt, const Instant& now) {
  if (!savedAt) return false;
  return now.utcMicros() - savedAt->utcMicros() <= kOfflineMaxAgeMicros;
}

QString paperLabel(int paper) {
  if (paper == 0) return QStringLiteral("A4");
  return QStringLiteral("%1 mm").arg(paper);
}

DevicesView devicesView(const DevicesInputs& in, const PosStrings& t) {
  DevicesView v;
  v.posModeOn = in.posLock;
  v.posModeEnabled = in.canUpdateStore;
  v.showManagersOnly = !in.canUpdateStore;

  v.printerEntries << t("desk.printer.none");
  for (size_t i = 0; i < in.printers.size(); ++i) {
    const platform::PrinterEntry& p = in.printers[i];
    v.printerEntries << (p.isDefault ? p.name + QStringLiteral(" ★") : p.name);
    // Shifted by one for the no-printer entry. A stored printer that is not installed matches
    // nothing and leaves the index at 0.
    if (in.print.printerUrl && *in.print.printerUrl == p.id) v.printerIndex = static_cast<int>(i) + 1;
  }
  v.showNoPrinters = in.printersLoaded && in.printers.empty();
  // Until the context is loaded, or when the shop has set no paper, the label says 80 mm.
  v.paperEntries << t("desk.printer.paperShop",
                      {{"paper", paperLabel(in.contextLoaded ? in.shopPaper.value_or(80) : 80)}});
  for (int paper : kPapers) v.paperEntries << paperLabel(paper);
  if (in.print.paper) {
    for (int i = 0; i < 3; ++i)
      if (kPapers[i] == *in.print.paper) v.paperIndex = i + 1;
  }
  // A stored count outside the list is pulled into it: 5 copies show as index 2, 0 copies as index
  // 0.
  v.copiesIndex = std::clamp(in.print.copies, 1, 3) - 1;
  v.autoPrint = in.print.autoPrint;
  v.autoPrintEnabled = in.print.printerUrl.has_value();
  v.testEnabled = in.contextLoaded;

  // The enum's value is used as the list position, so its order must match the mapping in withVia.
  v.viaIndex = static_cast<int>(in.drawer.via);
  v.showRawPrinter = in.drawer.via == DrawerVia::printer;
  v.showNetwork = in.drawer.via == DrawerVia::network;
  for (size_t i = 0; i < in.printers.size(); ++i) {
    v.rawPrinters << in.printers[i].name;
    // The drawer's printer is matched by name, unlike the receipt printer above, which is matched
    // by id.
    if (in.drawer.printer && *in.drawer.printer == in.printers[i].name) v.rawPrinterIndex = static_cast<int>(i);
  }
  v.showDrawerActions = in.drawer.via != DrawerVia::none;
  v.autoOpen = in.drawer.autoOpen;
  // Opening the drawer by hand is the drawer right, here as at the till.
  v.openNowEnabled = in.drawer.configured() && in.contextLoaded && in.canDrawer;
  // A bad port is reported ahead of a missing right when both apply.
  if (in.drawer.via == DrawerVia::network && !in.drawer.portInRange())
    v.drawerProblem = t("desk.drawer.portRange");
  else if (v.showDrawerActions && in.contextLoaded && !in.canDrawer)
    v.drawerProblem = t("desk.drawer.noRight");

  v.showOffline = in.contextLoaded;
  if (v.showOffline) {
    v.offlineReady = offlineReady(in.snapshotSavedAt, in.now);
    // savedAt can be dereferenced here because offlineReady is true only when it is set.
    v.offlineText = v.offlineReady ? t("desk.offline.ready", {{"time", shortDateTime(*in.snapshotSavedAt)}})
                                   : t("desk.offline.notReady");
  }
  return v;
}

PrintSettings withPrinter(const PrintSettings& print, const std::vector<platform::PrinterEntry>& printers, int entry) {
  if (entry <= 0 || entry > static_cast<int>(printers.size()))
    return print.copyWith({.printer = std::optional<QString>(), .printerName = std::optional<QString>()});
  // Entry 2 picks printers[1]; the name is stored beside the id, and withVia uses it later.
  const platform::PrinterEntry& chosen = printers[static_cast<size_t>(entry - 1)];
  return print.copyWith(
      {.printer = std::optional<QString>(chosen.id), .printerName = std::optional<QString>(chosen.name)});
}

PrintSettings withPaper(const PrintSettings& print, int entry) {
  if (entry <= 0 || entry > 3) return print.copyWith({.paper = std::optional<int>()});
  return print.copyWith({.paper = std::optional<int>(kPapers[entry - 1])});
}

// The reverse of copiesIndex: entry 2 saves 3 copies.
PrintSettings withCopies(const PrintSettings& print, int entry) { return print.copyWith({.copies = entry + 1}); }

DrawerSettings withVia(const DrawerSettings& drawer, const PrintSettings& print, int entry) {
  const DrawerVia via = entry == 1 ? DrawerVia::printer : entry == 2 ? DrawerVia::network : DrawerVia::none;
  DrawerSettingsChange change{.via = via};
  // The drawer's own printer wins, then the receipt printer's name, then its id. With none of them
  // the change leaves the printer out.
  if (drawer.printer) {
    change.printer = drawer.printer;
  } else if (print.printerName) {
    change.printer = print.printerName;
  } else if (print.printerUrl) {
    change.printer = print.printerUrl;
  }
  return drawer.copyWith(change);
}

DrawerSettings withRawPrinter(const DrawerSettings& drawer, const std::vector<platform::PrinterEntry>& printers,
                              int entry) {
  if (entry < 0 || entry >= static_cast<int>(printers.size())) return drawer;
  return drawer.copyWith({.printer = printers[static_cast<size_t>(entry)].name});
}

DrawerSettings withHost(const DrawerSettings& drawer, const QString& typed) {
  return drawer.copyWith({.host = typed.trimmed()});
}

DrawerSettings withPort(const DrawerSettings& drawer, const QString& typed) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(typed).hasMatch()) return drawer.copyWith({.port = kDrawerDefaultPort});
  bool ok = false;
  const qlonglong value = typed.toLongLong(&ok);
  // A number too long for the field is not a port either: kept out of range, never cut short.
  return drawer.copyWith({.port = ok && value <= (1 << 30) ? static_cast<int>(value) : kDrawerPortMax + 1});
}

std::optional<TestPrintToast> testPrintToast(const PrintOutcome& outcome, const PosStrings& t) {
  if (!outcome.printer) return std::nullopt;
  if (outcome.printed) return TestPrintToast{t("desk.printer.printed", {{"printer", *outcome.printer}}), false};
  const QString why = t("desk.printer.refused", {{"printer", *outcome.printer}});
  return TestPrintToast{t("desk.printer.failed", {{"error", why}}), true};
}

}  // namespace ivrelt
