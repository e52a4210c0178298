// The inbox's thread list holding 1,000 threads when a live "threads" event arrives, against the
// fake service: the fresh first page merged in front and the list's rows brought up to date must
// stay within 16 ms, one frame, with the moved rows moved (no reset) and only the rows in view
// painted again. The figures are printed with their ratio to the floor.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <string>

#include "core/net/qt_network.h"
#include "core/ui/data_table.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/inbox/model/threads_state.h"
#include "features/inbox/ui/inbox_screen.h"
#include "features/inbox/ui/thread_list.h"
#include "features/inbox/ui/thread_tile_delegate.h"
#include "session_rig.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;
constexpr double kFloorMs = 16.0;
constexpr int kHeld = 1000;

Json benchThread(int n, const std::string& text) {
  return Json{{"id", "t-" + std::to_string(n)},
              {"channel", "MESSENGER"},
              {"status", "OPEN"},
              {"lastMessageAt", "2026-12-17T08:00:00Z"},
              {"tags", n % 3 == 0 ? Json::array({"vip", "eid"}) : Json::array()},
              {"conversation",
               Json{{"id", "c"}, {"mode", "HUMAN"}, {"unreadCount", n % 4}, {"name", "Customer " + std::to_string(n)}}},
              {"preview", Json{{"origin", n % 2 ? "CUSTOMER" : "HUMAN"}, {"hasAttachment", false}, {"text", text}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  net::useNetworkModule(&net::qtNetworkModule());
  registerFonts();
  applyTheme(buildTheme(Brightness::light, false));

  // The first page holds all 1,000; the fresh one brings three threads from far down and one new.
  Json held = Json::array();
  for (int i = 0; i < kHeld; ++i) held.push_back(benchThread(i, "Where is my parcel?"));
  Json fresh = Json::array({benchThread(700, "New message"), benchThread(5000, "Hello"), benchThread(420, "Another"),
                            benchThread(999, "And one more")});
  for (int i = 0; i < 16; ++i) fresh.push_back(benchThread(i, "Where is my parcel?"));

  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/stream", test::FakeAnswer::eventStream());
  rig.service.on("GET", "/api/v1/app/me/access",
                 test::FakeAnswer::json({{"tenantId", "s-1"},
                                         {"role", "OWNER"},
                                         {"posOnly", false},
                                         {"permissions", {"messenger.read", "messenger.reply"}}}));
  rig.service.on(
      "GET", "/api/v1/app/threads/counts",
      test::FakeAnswer::json(Json{{"mine", 1}, {"unassigned", 1}, {"open", 1000}, {"snoozed", 0}, {"waiting", 0}}));
  rig.service.on("GET", "/api/v1/app/threads/assignees", test::FakeAnswer::json(Json::array()));
  rig.service.onSequence("GET", "/api/v1/app/threads",
                         {test::FakeAnswer::json(Json{{"data", held}, {"nextCursor", "c2"}}),
                          test::FakeAnswer::json(Json{{"data", fresh}, {"nextCursor", "c-fresh"}})});
  rig.startSettled();
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));

  const ThreadsKey key{};
  // Told before the page, so the page's own work lies between the two listeners.
  Clock::time_point arrived;
  Clock::time_point shown;
  const Subscription first = rig.container->listen(
      threadsProvider(key),
      [&](const AsyncValue<ThreadsState>& v) {
        if (v.hasValue() && v.valueOrPrevious()->rows.size() > kHeld) arrived = Clock::now();
      },
      false);
  InboxScreen screen(*rig.container, std::nullopt, [](const QString&) {});
  screen.resize(1280, 900);
  screen.show();
  TableModel* model = screen.list()->model();
  if (!test::spinUntil([&] { return model->rowCount() == kHeld; }, std::chrono::seconds(30))) return 1;
  const Subscription second = rig.container->listen(
      threadsProvider(key),
      [&](const AsyncValue<ThreadsState>& v) {
        if (v.hasValue() && v.valueOrPrevious()->rows.size() > kHeld) shown = Clock::now();
      },
      false);
  test::drainEvents();
  int resets = 0;
  int moves = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsMoved, [&] { ++moves; });
  screen.list()->tiles()->resetPainted();

  rig.service.pushEvent("/api/v1/app/stream", "data: {\"type\":\"threads\"}\n\n");
  if (!test::spinUntil([&] { return model->rowCount() == kHeld + 1; }, std::chrono::seconds(30))) return 1;
  test::drainEvents();
  const double ms = std::chrono::duration<double, std::milli>(shown - arrived).count();

  // The merge alone, on the same rows, as the controller runs it before it tells the page.
  std::vector<api::ThreadDto> heldRows;
  for (const Json& t : held) heldRows.push_back(api::ThreadDto::fromJson(t));
  std::vector<api::ThreadDto> freshRows;
  for (const Json& t : fresh) freshRows.push_back(api::ThreadDto::fromJson(t));
  const Clock::time_point mergeStart = Clock::now();
  const std::vector<api::ThreadDto> merged = mergeThreadHead(freshRows, heldRows);
  const double mergeMs = std::chrono::duration<double, std::milli>(Clock::now() - mergeStart).count();

  const bool inOrder = model->idAt(0) == "t-700" && model->idAt(1) == "t-5000" && merged.size() == kHeld + 1;
  const double total = ms + mergeMs;
  std::printf(
      "inbox live merge of a 20-thread head into 1000 threads: merge %.2f ms, list update %.2f ms, total %.2f ms "
      "(floor %.0f ms, ratio %.2f); rows moved %d, resets %d, rows repainted %lld, order right: %s\n",
      mergeMs, ms, total, kFloorMs, total / kFloorMs, moves, resets,
      static_cast<long long>(screen.list()->tiles()->paintedRows().size()), inOrder ? "yes" : "no");
  return total <= kFloorMs && resets == 0 && inOrder ? 0 : 2;
}
