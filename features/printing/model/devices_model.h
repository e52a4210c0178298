#pragma once
// The devices dialog as plain logic: what each control shows and allows, given this computer's
// printer and drawer records, the installed printers, the counter context and the member's
// rights, and the record each control saves. The dialog only wires these to widgets.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/platform/printing.h"
#include "core/time/instant.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/print_settings.h"
#include "l10n/strings.h"

namespace ivrelt {

struct DevicesInputs {
  PrintSettings print;
  DrawerSettings drawer;
  std::vector<platform::PrinterEntry> printers;
  bool printersLoaded = false;
  bool contextLoaded = false;
  std::optional<int> shopPaper = std::nullopt;  // the shop's receipt paper, with a loaded context
  bool canUpdateStore = false;                  // the member's access is loaded and grants it
  bool canDrawer = false;                       // the counter context grants the drawer
  bool posLock = false;
  std::optional<Instant> snapshotSavedAt = std::nullopt;  // the offline snapshot of the context's shop
  Instant now;
};

struct DevicesView {
  bool posModeOn = false;
  bool posModeEnabled = false;
  bool showManagersOnly = false;

  QStringList printerEntries;  // the no-printer entry first
  int printerIndex = 0;
  bool showNoPrinters = false;
  QStringList paperEntries;  // the shop's, 80 mm, 58 mm, A4
  int paperIndex = 0;
  int copiesIndex = 0;  // 1, 2, 3
  bool autoPrint = false;
  bool autoPrintEnabled = false;
  bool testEnabled = false;

  int viaIndex = 0;  // none, printer, network
  bool showRawPrinter = false;
  QStringList rawPrinters;
  int rawPrinterIndex = -1;  // none shown
  bool showNetwork = false;
  bool showDrawerActions = false;
  bool autoOpen = true;
  bool openNowEnabled = false;
  QString drawerProblem;  // why the drawer cannot be opened, when its settings say so

  bool showOffline = false;
  bool offlineReady = false;
  QString offlineText;

  friend bool operator==(const DevicesView&, const DevicesView&) = default;
};

DevicesView devicesView(const DevicesInputs& in, const PosStrings& t);

// An offline start is possible for a snapshot saved at most 7 days before now (exactly 7 counts).
bool offlineReady(const std::optional<Instant>& savedAt, const Instant& now);

// The toast after a test print: "Sent to" only for a direct print that went out, the failure
// text for one the printer refused, nothing after the system dialog.
struct TestPrintToast {
  QString text;
  bool failed = false;
  friend bool operator==(const TestPrintToast&, const TestPrintToast&) = default;
};
std::optional<TestPrintToast> testPrintToast(const PrintOutcome& outcome, const PosStrings& t);

// "A4", "58 mm", "80 mm".
QString paperLabel(int paper);

// What each control saves: a copy of the record shown with only its own fields changed.
PrintSettings withPrinter(const PrintSettings& print, const std::vector<platform::PrinterEntry>& printers, int entry);
PrintSettings withPaper(const PrintSettings& print, int entry);
PrintSettings withCopies(const PrintSettings& print, int entry);
// The drawer's printer defaults to the receipt printer when none is stored.
DrawerSettings withVia(const DrawerSettings& drawer, const PrintSettings& print, int entry);
DrawerSettings withRawPrinter(const DrawerSettings& drawer, const std::vector<platform::PrinterEntry>& printers,
                              int entry);
DrawerSettings withHost(const DrawerSettings& drawer, const QString& typed);
// Digits only; empty or unreadable text is 9100.
DrawerSettings withPort(const DrawerSettings& drawer, const QString& typed);

}  // namespace ivrelt
