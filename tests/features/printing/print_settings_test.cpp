/*
 * Checks how print and drawer settings turn stored JSON text into values and back, first on the
 * plain records and then through providers over a database file. The table tests pass each text
 * through stored() to decode() and compare the fields, while the copy tests change one record into
 * another. The fixture tests let successive provider containers share one database, so rows
 * written in one run can be read in the next. There a provider answers with defaults first and
 * with the stored row later, which is why those tests wait before they compare.
 */
#include "features/printing/public/print_settings.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/db/app_database.h"
#include "core/providers.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

// A null text stands for a row that does not exist. It becomes nullopt, which decode() must be
// able to tell from a row with text in it.
std::optional<QString> stored(const char* text) {
  if (text == nullptr) return std::nullopt;
  return QString::fromUtf8(text);
}

// Two kinds of bad input behave differently. A copies number out of range is corrected alone, so a
// printer with copies 7 keeps its printer and gives 3. A value of the wrong JSON type drops the
// whole record to defaults, so printerUrl 5 with copies 2 gives one copy, not two.
TEST(PrintSettingsForm, DecodeReadsWholeNumbersAndFallsBackWhole) {
  PrintSettings chosen;
  chosen.printerUrl = QStringLiteral("counter");
  chosen.printerName = QStringLiteral("Counter printer");
  struct Case {
    const char* name;
    const char* text;
    std::optional<QString> printer;
    // Empty means that no paper was chosen, which is not the same as 0, the value for A4.
    std::optional<int> paper;
    bool autoPrint;
    int copies;
  };
  const std::optional<QString> none;
  const QString url = QStringLiteral("counter");
  // Fractions are cut, not rounded: copies 2.9 gives 2 and paper 58.9 gives 58. Copies end up
  // between 1 and 3. The 1e300 row needs the bound applied while the value is still a double,
  // because converting a double outside the range of int is undefined in C++.
  const Case cases[] = {
      {"no row", nullptr, none, std::nullopt, false, 1},
      {"not JSON", "{printer", none, std::nullopt, false, 1},
      {"not an object", "[1,2]", none, std::nullopt, false, 1},
      {"all set", R"({"printerUrl":"counter","paper":80,"autoPrint":true,"copies":2})", url, 80, true, 2},
      {"copies above 3", R"({"printerUrl":"counter","copies":7})", url, std::nullopt, false, 3},
      {"copies 0", R"({"copies":0})", none, std::nullopt, false, 1},
      {"copies negative", R"({"copies":-4})", none, std::nullopt, false, 1},
      {"copies huge", R"({"copies":1e300})", none, std::nullopt, false, 3},
      {"copies fraction", R"({"copies":2.9})", none, std::nullopt, false, 2},
      {"paper not a size", R"({"paper":76})", none, std::nullopt, false, 1},
      {"paper as 58.0", R"({"paper":58.0})", none, 58, false, 1},
      {"paper 58.9 is 58", R"({"paper":58.9})", none, 58, false, 1},
      {"paper 0 is A4", R"({"paper":0})", none, 0, false, 1},
      {"nulls are defaults", R"({"printerUrl":null,"paper":null,"autoPrint":null,"copies":null})", none, std::nullopt,
       false, 1},
      {"autoPrint as text loses the printer too", R"({"printerUrl":"counter","autoPrint":"yes"})", none, std::nullopt,
       false, 1},
      {"printer as number", R"({"printerUrl":5,"copies":2})", none, std::nullopt, false, 1},
      {"copies as text", R"({"printerUrl":"counter","copies":"2"})", none, std::nullopt, false, 1},
  };
  for (const Case& c : cases) {
    // Adds the row's name to failure messages, since the expectations below are the same for every
    // row. They are EXPECT, not ASSERT, so one wrong field does not hide the others or the later
    // rows.
    SCOPED_TRACE(c.name);
    const PrintSettings s = PrintSettings::decode(stored(c.text));
    EXPECT_EQ(s.printerUrl, c.printer);
    EXPECT_EQ(s.paper, c.paper);
    EXPECT_EQ(s.autoPrint, c.autoPrint);
    EXPECT_EQ(s.copies, c.copies);
  }
}

// The exact text is compared, so key names, key order and written nulls all belong to the stored
// form. Absent values are written as null, and decode() reads null as the default, which is what
// lets an empty record come back equal.
TEST(PrintSettingsForm, EncodeWritesEveryKeyInOrderAndReadsBackEqual) {
  EXPECT_EQ(PrintSettings{}.encode(),
            QStringLiteral(R"({"printerUrl":null,"printerName":null,"paper":null,"autoPrint":false,"copies":1})"));
  EXPECT_EQ(PrintSettings::decode(PrintSettings{}.encode()), PrintSettings{});
  // The quote mark needs JSON escaping and the Bengali name must survive encoding. Paper 58 and
  // copies 3 are values decode() leaves unchanged, so the record can compare equal; copies 4 would
  // come back as 3.
  PrintSettings full{.printerUrl = QStringLiteral("q\"1"),
                     .printerName = QStringLiteral("কাউন্টার"),
                     .paper = 58,
                     .autoPrint = true,
                     .copies = 3};
  EXPECT_EQ(PrintSettings::decode(full.encode()), full);

  EXPECT_EQ(DrawerSettings{}.encode(),
            QStringLiteral(R"({"via":"none","printer":null,"host":null,"port":9100,"autoOpen":true})"));
  EXPECT_EQ(DrawerSettings::decode(DrawerSettings{}.encode()), DrawerSettings{});
  // Port and autoOpen differ from their defaults, 9100 and true, so a key lost on the way would
  // come back as the default and break the equality.
  DrawerSettings net{.via = DrawerVia::network, .host = QStringLiteral("10.0.0.9"), .port = 9101, .autoOpen = false};
  EXPECT_EQ(DrawerSettings::decode(net.encode()), net);
}

TEST(PrintSettingsForm, CopyWithKeepsClearsAndBoundsCopies) {
  const PrintSettings base{.printerUrl = QStringLiteral("q"), .printerName = QStringLiteral("Q"), .paper = 80};
  // An empty optional that is passed clears its field, while an argument left out keeps it. Here
  // the printer and paper go, and the name stays.
  const PrintSettings cleared = base.copyWith({.printer = std::optional<QString>(), .paper = std::optional<int>()});
  EXPECT_EQ(cleared.printerUrl, std::nullopt);
  EXPECT_EQ(cleared.printerName, QStringLiteral("Q")) << "omitted: kept";
  EXPECT_EQ(cleared.paper, std::nullopt);
  // The upper bound of 3 holds here as well as in decode(), so a copy cannot carry a number that
  // would change when stored and read again.
  EXPECT_EQ(base.copyWith({.copies = 9}).copies, 3);
  EXPECT_EQ(base.copyWith({.autoPrint = true}).printerUrl, QStringLiteral("q"));
  // The reported name: the display name, else the identifier (also for an empty stored name).
  EXPECT_EQ(base.shownName(), QStringLiteral("Q"));
  EXPECT_EQ(base.copyWith({.printerName = std::optional<QString>()}).shownName(), QStringLiteral("q"));
  EXPECT_EQ(base.copyWith({.printerName = QString()}).shownName(), QStringLiteral("q"));

  const DrawerSettings drawer{.via = DrawerVia::printer, .printer = QStringLiteral("till")};
  // Changing the way to the drawer leaves the printer name in place although the network way does
  // not use it, so changing back needs no new choice.
  const DrawerSettings moved = drawer.copyWith({.via = DrawerVia::network, .port = 9200});
  EXPECT_EQ(moved.printer, QStringLiteral("till"));
  EXPECT_EQ(moved.port, 9200);
  EXPECT_TRUE(moved.autoOpen);
}

// An unusable via becomes none and the other fields stay, but a wrong type in another field resets
// the whole record. configured() then asks whether the chosen way has what it needs: a non-empty
// printer name, or a non-empty host with a port from 1 to 65535. With via none it is false.
TEST(DrawerSettingsForm, DecodeAndConfigured) {
  struct Case {
    const char* name;
    const char* text;
    DrawerVia via;
    std::optional<QString> printer;
    std::optional<QString> host;
    int port;
    bool autoOpen;
    bool configured;
  };
  const std::optional<QString> none;
  const QString till = QStringLiteral("till");
  const QString host = QStringLiteral("10.0.0.9");
  // Unlike copies, the port is not bounded on reading: 9101.8 is cut to 9101, but -5 and 65536
  // stay as they are and only configured() turns them down. QString() in a row means present but
  // empty, as opposed to none; Qt treats null and empty strings as equal, so it matches a stored
  // "".
  const Case cases[] = {
      {"no row", nullptr, DrawerVia::none, none, none, 9100, true, false},
      {"printer", R"({"via":"printer","printer":"till"})", DrawerVia::printer, till, none, 9100, true, true},
      {"printer without a name", R"({"via":"printer","host":"10.0.0.9"})", DrawerVia::printer, none, host, 9100, true,
       false},
      {"printer with an empty name", R"({"via":"printer","printer":""})", DrawerVia::printer, QString(), none, 9100,
       true, false},
      {"printer name of blanks counts", R"({"via":"printer","printer":" "})", DrawerVia::printer, QStringLiteral(" "),
       none, 9100, true, true},
      {"network", R"({"via":"network","host":"10.0.0.9","port":9101.8})", DrawerVia::network, none, host, 9101, true,
       true},
      {"network with an empty host", R"({"via":"network","host":""})", DrawerVia::network, none, QString(), 9100, true,
       false},
      {"unknown via keeps the rest", R"({"via":"usb","printer":"till","autoOpen":false})", DrawerVia::none, till, none,
       9100, false, false},
      {"via in another case", R"({"via":"Printer","printer":"till"})", DrawerVia::none, till, none, 9100, true, false},
      {"via as number", R"({"via":1,"printer":"till"})", DrawerVia::none, till, none, 9100, true, false},
      {"via missing", R"({"printer":"till"})", DrawerVia::none, till, none, 9100, true, false},
      {"port as text", R"({"via":"network","host":"10.0.0.9","port":"9100"})", DrawerVia::none, none, none, 9100, true,
       false},
      {"autoOpen as number", R"({"via":"printer","printer":"till","autoOpen":1})", DrawerVia::none, none, none, 9100,
       true, false},
      {"a port below 1 is kept as read but not configured", R"({"via":"network","host":"h","port":-5})",
       DrawerVia::network, none, QStringLiteral("h"), -5, true, false},
      {"port 0 is not configured", R"({"via":"network","host":"h","port":0})", DrawerVia::network, none,
       QStringLiteral("h"), 0, true, false},
      {"port 65535 is", R"({"via":"network","host":"h","port":65535})", DrawerVia::network, none, QStringLiteral("h"),
       65535, true, true},
      {"port 65536 is not wrapped to 0", R"({"via":"network","host":"h","port":65536})", DrawerVia::network, none,
       QStringLiteral("h"), 65536, true, false},
      {"the port does not matter to a printer drawer", R"({"via":"printer","printer":"till","port":0})",
       DrawerVia::printer, till, none, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawerSettings s = DrawerSettings::decode(stored(c.text));
    EXPECT_EQ(s.via, c.via);
    EXPECT_EQ(s.printer, c.printer);
    EXPECT_EQ(s.host, c.host);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.autoOpen, c.autoOpen);
    EXPECT_EQ(s.configured(), c.configured);
  }
}

// This text carries the type name and differs from the stored form, where encode() writes just the
// word, such as "none".
TEST(DrawerSettingsForm, TextFormOfVia) {
  EXPECT_EQ(drawerViaText(DrawerVia::none), QStringLiteral("DrawerVia.none"));
  EXPECT_EQ(drawerViaText(DrawerVia::printer), QStringLiteral("DrawerVia.printer"));
  EXPECT_EQ(drawerViaText(DrawerVia::network), QStringLiteral("DrawerVia.network"));
}

TEST(LastScanState, NoneUntilSeenThenTheNewest) {
  ProviderContainer container;
  EXPECT_EQ(container.read(lastScanProvider), std::nullopt);
  // Taken before both scans, so a record stamped at the time of the scan cannot be earlier. The
  // comparison allows equality because the clock may not have moved on.
  const QDateTime before = QDateTime::currentDateTime();
  container.notifier(lastScanProvider).seen(QStringLiteral("8901234567890"));
  container.notifier(lastScanProvider).seen(QStringLiteral("SN-42"));
  const std::optional<ScanRecord> last = container.read(lastScanProvider);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->code, QStringLiteral("SN-42"));
  EXPECT_GE(last->at, before);
  // Checked separately because QDateTime compares moments in time, so a UTC stamp would pass the
  // check above too.
  EXPECT_EQ(last->at.timeSpec(), Qt::LocalTime);
}

// One run of the program over the same database file.
class StoredSettingsTest : public ::testing::Test {
 protected:
  StoredSettingsTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {}
  // Stands for starting the program again: provider state is new, while the database object stays.
  // The new container is built before the old one is destroyed.
  void start() {
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{override(databaseProvider, db_)});
  }
  // Events are drained first so that work already queued can run before the row is read.
  std::optional<QString> pref(const char* key) {
    test::drainEvents();
    return run(db_->pref(QString::fromLatin1(key)));
  }

  // The order of these members matters. The database path comes from the directory, so that is
  // built first; destruction runs backwards, so the container goes before the database and the
  // directory goes last.
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(StoredSettingsTest, StoredRecordsLoadAndSavesWriteTheirForm) {
  run(db_->setPref(QStringLiteral("printer"), QStringLiteral(R"({"printerUrl":"counter","copies":2})")));
  run(db_->setPref(QStringLiteral("drawer"), QStringLiteral(R"({"via":"network","host":"10.0.0.9"})")));
  start();
  // The defaults at once, the stored records once read.
  EXPECT_EQ(container_->read(printSettingsProvider), PrintSettings{});
  // The condition reads the provider afresh on each try. Waiting for copies to become 2 works
  // because the default is 1.
  ASSERT_TRUE(spinUntil([&] { return container_->read(printSettingsProvider).copies == 2; }));
  ASSERT_TRUE(spinUntil([&] { return container_->read(drawerSettingsProvider).via == DrawerVia::network; }));
  EXPECT_EQ(container_->read(printSettingsProvider).printerUrl, QStringLiteral("counter"));

  // Built from the loaded record, so it holds the printer "counter", 2 copies and paper 58. Built
  // before the load had finished, it would start from the defaults.
  const PrintSettings next = container_->read(printSettingsProvider).copyWith({.paper = 58});
  // The task is kept instead of being run at once, so that the state can be checked between the
  // call and the end of the write.
  auto saving = container_->notifier(printSettingsProvider).save(next);
  EXPECT_EQ(container_->read(printSettingsProvider), next) << "in memory before the write ends";
  run(std::move(saving));
  EXPECT_EQ(pref("printer"), next.encode());

  // A new container has nothing in memory, so equality here shows that the record came back from
  // the database.
  start();
  ASSERT_TRUE(spinUntil([&] { return container_->read(printSettingsProvider) == next; }));
}

TEST_F(StoredSettingsTest, AChoiceSavedWhileTheLoadRunsIsNotLostToIt) {
  run(db_->setPref(QStringLiteral("drawer"), QStringLiteral(R"({"via":"printer","printer":"old"})")));
  start();
  const DrawerSettings chosen{.via = DrawerVia::network, .host = QStringLiteral("10.0.0.9")};
  // The load has asked for the stored row; the save comes before its answer.
  EXPECT_EQ(container_->read(drawerSettingsProvider), DrawerSettings{});
  // Lets the load get as far as its database request before the save starts. Without this step the
  // two might not overlap and the test would miss the case it is about.
  QCoreApplication::processEvents();
  run(container_->notifier(drawerSettingsProvider).save(chosen));
  test::drainEvents();
  // The row itself is not needed. The extra round trip and the drains around it give a late answer
  // to the load time to arrive; checking sooner could pass before the old record had a chance to
  // overwrite the choice.
  run(db_->pref(QStringLiteral("drawer")));
  test::drainEvents();
  EXPECT_EQ(container_->read(drawerSettingsProvider), chosen);
  EXPECT_EQ(pref("drawer"), chosen.encode());
}

}  // namespace
}  // namespace ivrelt
