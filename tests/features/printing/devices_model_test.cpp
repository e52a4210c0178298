/*
 * Checks the logic behind the devices dialog without a widget or a database: what the view shows
 * for given inputs, what each control changes in the stored settings, and which message follows a
 * test print. The view cases start from one fully loaded set of inputs, change what they are about
 * and read the view that devicesView makes of it. The functions for the controls take a settings
 * record and return a changed one, so they are compared with the record they started from. The
 * current time is an input too, which keeps the results the same on any day.
 */
#include "features/printing/model/devices_model.h"

#include <gtest/gtest.h>

namespace ivrelt {
namespace {

// Sits outside the tests so that the lambdas in the case table, which capture nothing, can use it.
const PosStrings kDevicesModelEnglish(QStringLiteral("en"));
// The order gives the indexes used below. The receipt printer list has a "none" entry in front, so
// Back office is 2 there; the drawer's printer list has none, so it is 1.
const std::vector<platform::PrinterEntry> kPrinters{{QStringLiteral("q-front"), QStringLiteral("Front desk"), true},
                                                    {QStringLiteral("q-back"), QStringLiteral("Back office"), false}};
// A fixed "now" from which the age of the offline snapshot is counted.
const Instant kNow = Instant::parseIso8601(u"2026-03-12T06:00:00Z").value();

// The common starting point: everything is loaded and every right is given, but no printer, drawer
// or snapshot is stored. A case therefore states just what differs from this.
DevicesInputs loaded() {
  DevicesInputs in;
  in.printers = kPrinters;
  in.printersLoaded = true;
  in.contextLoaded = true;
  in.shopPaper = 58;
  in.canUpdateStore = true;
  in.canDrawer = true;
  in.now = kNow;
  return in;
}

TEST(DevicesModel, WhatEachControlShowsAndAllows) {
  // The first function changes a fresh copy of the inputs, the second looks at the view made from
  // them.
  struct Case {
    const char* name;
    std::function<void(DevicesInputs&)> given;
    std::function<void(const DevicesView&)> check;
  };
  const Case cases[] = {
      {"printers listed with the default starred", [](DevicesInputs&) {},
       [](const DevicesView& v) {
         // The star marks the system's default printer, but it is not chosen for the shop: with
         // nothing stored the index stays at 0, the "none" entry, and auto print is off.
         EXPECT_EQ(v.printerEntries,
                   (QStringList{kDevicesModelEnglish("desk.printer.none"), "Front desk ★", "Back office"}));
         EXPECT_EQ(v.printerIndex, 0);
         EXPECT_FALSE(v.autoPrintEnabled);
         EXPECT_FALSE(v.showNoPrinters);
         EXPECT_TRUE(v.paperEntries.front().contains("58 mm"));
       }},
      {"a stored printer no longer installed shows the no-printer entry, auto print stays switchable",
       [](DevicesInputs& in) { in.print.printerUrl = QStringLiteral("q-gone"); },
       [](const DevicesView& v) {
         EXPECT_EQ(v.printerIndex, 0);
         // Auto print depends on a printer being stored, not on its being found, so it can still
         // be switched while the printer is missing from the list.
         EXPECT_TRUE(v.autoPrintEnabled);
       }},
      {"an installed stored printer is shown",
       [](DevicesInputs& in) { in.print.printerUrl = QStringLiteral("q-back"); },
       [](const DevicesView& v) { EXPECT_EQ(v.printerIndex, 2); }},
      {"no printers after loading", [](DevicesInputs& in) { in.printers.clear(); },
       [](const DevicesView& v) { EXPECT_TRUE(v.showNoPrinters); }},
      {"still loading the printers says nothing yet",
       [](DevicesInputs& in) {
         // An empty list means "no printers" only once loading has finished; until then it may
         // just be early.
         in.printers.clear();
         in.printersLoaded = false;
       },
       [](const DevicesView& v) { EXPECT_FALSE(v.showNoPrinters); }},
      {"no counter context: 80 mm, no test print, no offline line",
       [](DevicesInputs& in) {
         in.contextLoaded = false;
         // Without a context the shop's paper is unknown, and the entry for it falls back to 80
         // mm.
         in.shopPaper.reset();
       },
       [](const DevicesView& v) {
         EXPECT_EQ(v.paperEntries.front(), kDevicesModelEnglish("desk.printer.paperShop", {{"paper", "80 mm"}}));
         EXPECT_FALSE(v.testEnabled);
         EXPECT_FALSE(v.showOffline);
       }},
      {"a shop on A4", [](DevicesInputs& in) { in.shopPaper = 0; },
       [](const DevicesView& v) {
         // A paper of 0 stands for A4 and must not be mistaken for an unknown paper, which would
         // read 80 mm.
         EXPECT_EQ(v.paperEntries.front(), kDevicesModelEnglish("desk.printer.paperShop", {{"paper", "A4"}}));
       }},
      {"paper and copies", [](DevicesInputs& in) { in.print.paper = 0, in.print.copies = 3; },
       [](const DevicesView& v) {
         // Paper 0 sits at index 3, the same pairing withPaper uses in the other direction. Copies
         // count from one and indexes from zero, so 3 copies is index 2.
         EXPECT_EQ(v.paperIndex, 3);
         EXPECT_EQ(v.copiesIndex, 2);
       }},
      {"a member without store.update cannot switch POS mode, also when it is on",
       [](DevicesInputs& in) {
         in.canUpdateStore = false;
         in.posLock = true;
       },
       [](const DevicesView& v) {
         // The switch tells the true state even to someone who may not change it; the right
         // decides only whether it can be used.
         EXPECT_TRUE(v.posModeOn);
         EXPECT_FALSE(v.posModeEnabled);
         EXPECT_TRUE(v.showManagersOnly);
       }},
      {"network drawer without a host: shown, not openable",
       [](DevicesInputs& in) { in.drawer.via = DrawerVia::network; },
       [](const DevicesView& v) {
         EXPECT_TRUE(v.showNetwork);
         EXPECT_TRUE(v.showDrawerActions);
         EXPECT_FALSE(v.openNowEnabled);
         // A host not typed yet keeps the button off but is not reported as a problem, unlike a
         // wrong port.
         EXPECT_TRUE(v.drawerProblem.isEmpty());
       }},
      {"network drawer with a port out of range says so and cannot open",
       [](DevicesInputs& in) {
         in.drawer.via = DrawerVia::network;
         in.drawer.host = QStringLiteral("10.0.0.9");
         in.drawer.port = 70000;
       },
       [](const DevicesView& v) {
         EXPECT_FALSE(v.openNowEnabled);
         EXPECT_EQ(v.drawerProblem, kDevicesModelEnglish("desk.drawer.portRange"));
       }},
      {"a printer drawer opens with the drawer right",
       [](DevicesInputs& in) {
         in.drawer.via = DrawerVia::printer;
         in.drawer.printer = QStringLiteral("Back office");
       },
       [](const DevicesView& v) {
         EXPECT_TRUE(v.showRawPrinter);
         // The drawer's printer is stored by its name, not its queue id, and is looked up by that
         // name.
         EXPECT_EQ(v.rawPrinterIndex, 1);
         EXPECT_TRUE(v.openNowEnabled);
       }},
      {"without the drawer right the button stays off",
       [](DevicesInputs& in) {
         in.drawer.via = DrawerVia::printer;
         in.drawer.printer = QStringLiteral("Back office");
         in.canDrawer = false;
       },
       [](const DevicesView& v) {
         EXPECT_FALSE(v.openNowEnabled);
         // The drawer is set up completely here, so the missing right is the one reason left, and
         // the view names it.
         EXPECT_EQ(v.drawerProblem, kDevicesModelEnglish("desk.drawer.noRight"));
       }},
      {"a drawer printer that is not listed shows nothing",
       [](DevicesInputs& in) {
         in.drawer.via = DrawerVia::printer;
         // Differs from "Front desk" only in its capital, so names are compared with case. An
         // index of -1 leaves the chooser with nothing selected.
         in.drawer.printer = QStringLiteral("front desk");
       },
       [](const DevicesView& v) { EXPECT_EQ(v.rawPrinterIndex, -1); }},
      {"a snapshot of exactly 7 days is ready",
       [](DevicesInputs& in) { in.snapshotSavedAt = Instant::fromUtcMicros(kNow.utcMicros() - 604800LL * 1000000); },
       [](const DevicesView& v) {
         // 604800 seconds are 7 days of 86400, so the limit itself still counts as ready. Seven
         // days before 12 March is 5 March, written day first.
         EXPECT_TRUE(v.offlineReady);
         EXPECT_TRUE(v.offlineText.contains("05/03/2026"));
       }},
      {"one second older is not",
       [](DevicesInputs& in) { in.snapshotSavedAt = Instant::fromUtcMicros(kNow.utcMicros() - 604801LL * 1000000); },
       [](const DevicesView& v) {
         EXPECT_FALSE(v.offlineReady);
         EXPECT_EQ(v.offlineText, kDevicesModelEnglish("desk.offline.notReady"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New inputs for each case, so that no change made by one reaches the next.
    DevicesInputs in = loaded();
    c.given(in);
    c.check(devicesView(in, kDevicesModelEnglish));
  }
}

TEST(DevicesModel, EachControlSavesOnlyItsFields) {
  const PrintSettings print{.printerUrl = QStringLiteral("q-front"),
                            .printerName = QStringLiteral("Front desk"),
                            .paper = 80,
                            .autoPrint = true,
                            .copies = 2};
  // Comparing the whole record shows that paper, auto print and copies came through untouched.
  EXPECT_EQ(withPrinter(print, kPrinters, 2), print.copyWith({.printer = std::optional<QString>("q-back"),
                                                              .printerName = std::optional<QString>("Back office")}));
  // Index 0 is the "none" entry: it clears both the queue and the name.
  const PrintSettings none = withPrinter(print, kPrinters, 0);
  EXPECT_EQ(none.printerUrl, std::nullopt);
  EXPECT_EQ(none.printerName, std::nullopt);
  EXPECT_TRUE(none.autoPrint) << "kept, though the switch is now off";
  // The paper index maps to a stored value: 0 to nothing, which follows the shop, 2 to 58 and 3 to
  // 0 for A4.
  EXPECT_EQ(withPaper(print, 0).paper, std::nullopt) << "as the shop";
  EXPECT_EQ(withPaper(print, 2).paper, 58);
  EXPECT_EQ(withPaper(print, 3).paper, 0);
  EXPECT_EQ(withCopies(print, 2).copies, 3);
  EXPECT_EQ(withCopies(print, 2).printerUrl, print.printerUrl);

  const DrawerSettings empty;
  // Index 1 is the printer drawer. With no drawer printer stored it takes the receipt printer's
  // name, then its queue id if there is no name, and stays empty if there is neither.
  EXPECT_EQ(withVia(empty, print, 1).printer, QStringLiteral("Front desk")) << "the receipt printer's name";
  EXPECT_EQ(withVia(empty, PrintSettings{.printerUrl = QStringLiteral("q-front")}, 1).printer,
            QStringLiteral("q-front"));
  EXPECT_EQ(withVia(empty, PrintSettings{}, 1).printer, std::nullopt);
  const DrawerSettings stored{
      .via = DrawerVia::network, .printer = QStringLiteral("Till"), .host = QStringLiteral("h")};
  EXPECT_EQ(withVia(stored, print, 1), stored.copyWith({.via = DrawerVia::printer})) << "a stored printer stays";
  EXPECT_EQ(withRawPrinter(stored, kPrinters, 1).printer, QStringLiteral("Back office"));
  // Spaces around a typed or pasted host are dropped before it is stored.
  EXPECT_EQ(withHost(stored, QStringLiteral("  10.0.0.9 ")).host, QStringLiteral("10.0.0.9"));

  struct Port {
    const char* typed;
    int port;
  };
  // An empty field gives 9100, and so does text that is not a number. Numbers out of range are
  // kept so the dialog can complain about them, and one too long for an integer becomes 65536, the
  // first value past the range, so it cannot wrap round to a port that looks valid.
  for (const Port& p : {Port{"", 9100}, Port{"9101", 9101}, Port{"0", 0}, Port{"70000", 70000},
                        Port{"99999999999999999999", 65536}, Port{"12a", 9100}}) {
    SCOPED_TRACE(p.typed);
    const DrawerSettings next = withPort(stored, QString::fromLatin1(p.typed));
    EXPECT_EQ(next.port, p.port);
    // The stored record already has a network drawer and a host, so the port alone decides whether
    // it counts as configured.
    EXPECT_EQ(next.configured(), p.port >= 1 && p.port <= 65535) << "never a wrapped port";
  }
}

// An outcome carries a printer name only when the job went straight to a chosen printer. Without a
// name the system dialog was used, and neither printing nor cancelling there brings up a message.
TEST(DevicesModel, TestPrintToastFollowsTheOutcome) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    PrintOutcome outcome;
    std::optional<TestPrintToast> toast;
  };
  const Case cases[] = {
      {"sent to the chosen printer",
       {true, QStringLiteral("Front desk")},
       TestPrintToast{"Sent to Front desk.", false}},
      {"refused by it",
       {false, QStringLiteral("Front desk")},
       TestPrintToast{"Could not print: Front desk did not take the job.", true}},
      {"through the system dialog", {true, std::nullopt}, std::nullopt},
      {"the dialog cancelled", {false, std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag beside the text is set for the refused job, which sets a failure apart from a plain
    // notice.
    EXPECT_EQ(testPrintToast(c.outcome, en), c.toast);
  }
}

}  // namespace
}  // namespace ivrelt
