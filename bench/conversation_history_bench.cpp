// A conversation grown to 2,000 messages through 40 pages of 50, a tenth of them with a picture:
// each older page, from its answer's text to the history painted, must take at most 16 ms and
// leave the message on screen where it was; a scroll of one screen must be painted within 4 ms.
// The slowest and the mean of each are printed after the run with their ratio to the floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/api/generated/models/threads.h"
#include "features/inbox/model/conversation.h"
#include "features/inbox/ui/message_list.h"
#include "l10n/strings.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kPageFloorMs = 16.0;
constexpr double kScrollFloorMs = 4.0;
constexpr int kPages = 40;
constexpr int kPageSize = 50;

const char* const kSaid[] = {"Is the blue kurta in size M still there?", "আমার অর্ডার কবে আসবে?",
                             "Yes, we deliver to Chattogram in three to five days. Cash on delivery is fine.",
                             "Thank you, got it!",
                             "সাইজ চার্টটা পাঠাবেন? আমি দুটো লাল রঙেরটা নিতে চাই, একটা M আর একটা L।"};

std::string isoAt(int minutesAgo) {
  const QDateTime at = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC).addSecs(-60LL * minutesAgo);
  return at.toString(Qt::ISODateWithMs).toStdString();
}

// Page p (0 the newest) of the history, newest first, as the service sends it.
std::string pageText(int p) {
  Json data = Json::array();
  for (int i = 0; i < kPageSize; ++i) {
    const int n = p * kPageSize + i;
    const bool inbound = n % 3 != 1;
    Json m{{"id", "m-" + std::to_string(n)},
           {"origin", inbound ? "CUSTOMER" : (n % 7 == 0 ? "AI" : "HUMAN")},
           {"direction", inbound ? "INBOUND" : "OUTBOUND"},
           {"images", Json::array()},
           {"otherAttachment", n % 23 == 0},
           {"createdAt", isoAt(n * 7)},
           {"text", kSaid[n % 5]}};
    if (n % 10 == 0) m["images"] = Json::array({"https://cdn.example.invalid/p/" + std::to_string(n) + ".jpg"});
    if (!inbound) {
      m["sentByUserId"] = "u-1";
      m["deliveredAt"] = isoAt(n * 7 - 1);
    }
    data.push_back(m);
  }
  return Json{{"data", data}, {"hasMore", p + 1 < kPages}}.dump();
}

struct Figures {
  double pageSlowestMs = -1;
  double pageMeanMs = -1;
  double scrollSlowestMs = -1;
  double scrollMeanMs = -1;
  int moved = -1;  // pages after which the message on screen moved
  int rows = 0;
} figures;

void BM_OlderPagesAboveAndScrolling(benchmark::State& state) {
  const PosStrings strings(QStringLiteral("en"));
  const Instant now = Instant::nowUtc();
  std::vector<std::string> texts;
  for (int p = 0; p < kPages; ++p) texts.push_back(pageText(p));
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<MessageList>();
    new PosStringsScope(list.get(), strings);
    list->resize(760, 640);
    list->show();
    QApplication::processEvents();
    // What the chat does with the messages it holds: the bubbles, oldest first.
    BubbleCache bubbles;
    const QHash<QString, QString> names{{QStringLiteral("u-1"), QStringLiteral("Karim")}};
    std::vector<api::ThreadMessageDto> held;
    for (const api::ThreadMessageDto& m : api::ThreadMessagePageDto::fromJson(Json::parse(texts[0])).data) {
      held.push_back(m);
    }
    list->setMessages(bubbles.rows(strings, held, names, now), MessageModel::Earlier::button);
    list->viewport()->repaint();
    state.ResumeTiming();
    double slowest = 0;
    double sum = 0;
    int moved = 0;
    for (int p = 1; p < kPages; ++p) {
      // Scrolled up to the oldest message, where the next page is asked for.
      state.PauseTiming();
      list->verticalScrollBar()->setValue(0);
      QApplication::processEvents();
      const QModelIndex top = list->indexAt(QPoint(10, 60));
      const QString topId =
          top.isValid() && list->messages()->rowAt(top.row()) ? list->messages()->rowAt(top.row())->id : QString();
      const int topY = list->visualRect(top).top();
      state.ResumeTiming();
      const auto start = Clock::now();
      const api::ThreadMessagePageDto page = api::ThreadMessagePageDto::fromJson(Json::parse(texts[size_t(p)]));
      held.insert(held.end(), page.data.begin(), page.data.end());
      list->setMessages(bubbles.rows(strings, held, names, now),
                        page.hasMore ? MessageModel::Earlier::button : MessageModel::Earlier::none);
      list->viewport()->repaint();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      slowest = std::max(slowest, ms);
      sum += ms;
      state.PauseTiming();
      const QModelIndex after = list->indexAt(QPoint(10, 60));
      const QString afterId = after.isValid() && list->messages()->rowAt(after.row())
                                  ? list->messages()->rowAt(after.row())->id
                                  : QString();
      // The earlier entry above the oldest message goes on the last page: 40 px, not a move.
      const int shift = std::abs(list->visualRect(after).top() - topY);
      if (afterId != topId || (page.hasMore && shift > 1)) ++moved;
      state.ResumeTiming();
    }
    // One screen at a time from the newest down to the oldest.
    double scrollSlowest = 0;
    double scrollSum = 0;
    int scrolls = 0;
    state.PauseTiming();
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    state.ResumeTiming();
    while (bar->value() > 0 && scrolls < 400) {
      const auto start = Clock::now();
      bar->setValue(bar->value() - list->viewport()->height());
      list->viewport()->repaint();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      scrollSlowest = std::max(scrollSlowest, ms);
      scrollSum += ms;
      ++scrolls;
    }
    state.PauseTiming();
    figures.pageSlowestMs = std::max(figures.pageSlowestMs, slowest);
    figures.pageMeanMs = sum / (kPages - 1);
    figures.scrollSlowestMs = std::max(figures.scrollSlowestMs, scrollSlowest);
    figures.scrollMeanMs = scrolls ? scrollSum / scrolls : 0;
    figures.moved = std::max(figures.moved, moved);
    figures.rows = list->messages()->messageCount();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OlderPagesAboveAndScrolling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.moved < 0) return;
    std::printf(
        "%d messages in %d pages of %d, a tenth with a picture; the message on screen moved after %d pages "
        "(floor 0)%s\n",
        figures.rows, kPages, kPageSize, figures.moved, figures.moved == 0 ? " (floor met)" : " (FLOOR MISSED)");
    std::printf(
        "an older page from its answer to the history painted: slowest %.3f ms, mean %.3f ms, %.2f of the %.0f ms "
        "floor%s\n",
        figures.pageSlowestMs, figures.pageMeanMs, figures.pageSlowestMs / kPageFloorMs, kPageFloorMs,
        figures.pageSlowestMs <= kPageFloorMs ? " (floor met)" : " (FLOOR MISSED)");
    std::printf("a scroll of one screen painted: slowest %.3f ms, mean %.3f ms, %.2f of the %.0f ms floor%s\n",
                figures.scrollSlowestMs, figures.scrollMeanMs, figures.scrollSlowestMs / kScrollFloorMs, kScrollFloorMs,
                figures.scrollSlowestMs <= kScrollFloorMs ? " (floor met)" : " (FLOOR MISSED)");
  });
}
