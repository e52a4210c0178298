// The discount editor's category panel over a tree of 2,000 categories: each keystroke in its
// filter, from the changed text to the list painted, must take at most 16 ms, one frame. The
// slowest and the mean keystroke are printed after the run with their ratio to the floor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/api/generated/models/catalogue.h"
#include "core/state/provider_container.h"
#include "features/discounts/ui/discount_pickers.h"
#include "features/products/public/products_providers.h"
#include "widget_bench_main.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;

constexpr double kKeystrokeFloorMs = 16.0;
// Eight words, alternately Latin and Bengali. The tree picks them by the sum of its indices modulo
// 8, so neighbouring entries differ in script.
const char* const kWords[] = {"Tea", "চাল", "Snacks", "মসলা", "Oil", "পানীয়", "Soap", "ডাল"};

// Makes a node without children; the caller attaches those. The id doubles as the slug, and
// fromStdString reads the name as UTF-8, which the Bengali words need.
api::CategoryTreeDto category(const std::string& id, const std::string& name, int level) {
  api::CategoryTreeDto c;
  c.id = QString::fromStdString(id);
  c.name = QString::fromStdString(name);
  c.slug = c.id;
  c.level = level;
  return c;
}

// 40 roots, each with 7 children of 6 each: 2,000 categories in three levels.
std::vector<api::CategoryTreeDto> tree() {
  std::vector<api::CategoryTreeDto> roots;
  // One counter runs through all levels, parents before their children: the first root is c-0, its
  // first child c-1, that child's children c-2 to c-7, and the next child c-8. Each root uses 1 +
  // 7 + 42 = 50 ids, so the second root is c-50.
  int n = 0;
  for (int r = 0; r < 40; ++r) {
    api::CategoryTreeDto root =
        category("c-" + std::to_string(n++), std::string(kWords[r % 8]) + " " + std::to_string(r), 0);
    for (int c = 0; c < 7; ++c) {
      api::CategoryTreeDto child =
          category("c-" + std::to_string(n++), std::string(kWords[(r + c) % 8]) + " shelf " + std::to_string(c), 1);
      for (int g = 0; g < 6; ++g) {
        child.children.push_back(category("c-" + std::to_string(n++),
                                          std::string(kWords[(r + c + g) % 8]) + " item " + std::to_string(g), 2));
      }
      // Moved only once its own children are in place, since the parent stores the node by value.
      root.children.push_back(std::move(child));
    }
    roots.push_back(std::move(root));
  }
  return roots;
}

// slowestMs stays at -1 until an iteration finishes, which is how main tells that there is
// something to print.
struct Figures {
  double slowestMs = -1;
  double meanMs = -1;
  int categories = 0;
  int keystrokes = 0;
} figures;

void BM_FilterKeystrokesOverTwoThousandCategories(benchmark::State& state) {
  const std::vector<api::CategoryTreeDto> shop = tree();
  // Sixteen texts that narrow the filter, widen it again and clear it, first in Latin and then in
  // Bengali. Neighbouring texts differ, and the first differs from the empty field, so every
  // setText() is a real change. "shelf 3" occurs in 40 names, one under each root.
  const std::vector<QString> typed{
      QStringLiteral("s"),     QStringLiteral("sh"),     QStringLiteral("she"),     QStringLiteral("shel"),
      QStringLiteral("shelf"), QStringLiteral("shelf "), QStringLiteral("shelf 3"), QStringLiteral("shelf "),
      QStringLiteral("shelf"), QStringLiteral("she"),    QStringLiteral("s"),       QString(),
      QStringLiteral("চ"),     QStringLiteral("চা"),     QStringLiteral("চাল"),     QString()};
  for (auto _ : state) {
    state.PauseTiming();
    // Supplies the prepared tree in place of the provider's own value. Each iteration gets a fresh
    // container and picker, so no filter text carries over.
    ProviderContainer container{override(categoriesProvider, shop)};
    QStringList chosen;
    auto* picker = new CategoryPicker(container, [&](const QStringList& ids) { chosen = ids; });
    picker->resize(600, 400);
    picker->follow();
    picker->show();
    QApplication::processEvents();
    // Read before any typing, so it counts the rows listed under an empty filter.
    figures.categories = picker->rows()->rowCount();
    state.ResumeTiming();
    double slowest = 0;
    double sum = 0;
    for (const QString& text : typed) {
      const auto start = Clock::now();
      picker->filterField()->setText(text);
      // Paints at once, so the painting falls inside this keystroke's time instead of waiting for
      // the event loop.
      picker->list()->viewport()->repaint();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      slowest = std::max(slowest, ms);
      sum += ms;
    }
    state.PauseTiming();
    figures.slowestMs = std::max(figures.slowestMs, slowest);
    figures.meanMs = sum / static_cast<double>(typed.size());
    figures.keystrokes = static_cast<int>(typed.size());
    // The picker was built on the container and its callback refers to chosen, so it is deleted
    // while both still exist.
    delete picker;
    state.ResumeTiming();
  }
}
// Five iterations of 16 texts: the slowest is taken over 80 keystrokes, the mean over the last 16.
BENCHMARK(BM_FilterKeystrokesOverTwoThousandCategories)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return ivrelt::runWidgetBenchmarks(argc, argv, [] {
    if (figures.slowestMs < 0) return;
    std::printf("%d categories listed, %d keystrokes in the filter\n", figures.categories, figures.keystrokes);
    std::printf(
        "a keystroke from the changed text to the list painted: slowest %.3f ms, mean %.3f ms, %.2f of the %.0f ms "
        "floor%s\n",
        figures.slowestMs, figures.meanMs, figures.slowestMs / kKeystrokeFloorMs, kKeystrokeFloorMs,
        figures.slowestMs <= kKeystrokeFloorMs ? " (floor met)" : " (FLOOR MISSED)");
  });
}
