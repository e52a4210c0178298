// The products page as the screen builds it (the six stat cards, the filters, the category and
// sort menus, the list with its thumbnails) against the fake service: the time from a page's
// answer reaching the page to its rows laid out and painted, beside a plain QTableView given the
// same 25 rows and painted at the same size. The page must stay within 16 ms, one frame, and its
// ratio to the plain table is printed; a picture that arrives afterwards must repaint its own
// row alone.
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/net/qt_network.h"
#include "core/ui/data_table.h"
#include "core/ui/image_loader.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/products/model/products_list.h"
#include "features/products/model/products_providers.h"
#include "features/products/ui/products_screen.h"
#include "session_rig.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;
constexpr double kFloorMs = 16.0;
constexpr int kTotal = 400;
constexpr int kTurns = 15;  // pages 2 to 16, each answered afresh

Json productRow(int n) {
  const bool bengali = n % 2 == 0;
  return {{"id", "p-" + std::to_string(n)},
          {"name", bengali ? "ভোল্ট্রা পাওয়ার ব্যাংক ১০০০০ mAh (Power Bank " + std::to_string(n) + ")"
                           : "Cotton panjabi, size L " + std::to_string(n)},
          {"status", n % 5 == 0 ? "DRAFT" : "ACTIVE"},
          {"priceMin", "1850.00"},
          {"priceMax", n % 3 == 0 ? "2450.00" : "1850.00"},
          {"currency", "BDT"},
          {"variantCount", n % 3 == 0 ? 3 : 1},
          // Never answered: the loader is asked, as the page asks it, and draws placeholders.
          {"thumbUrl", "http://127.0.0.1:9/p/" + std::to_string(n) + ".jpg"},
          {"stock", n % 4 == 0 ? Json(nullptr) : Json(n % 40)},
          {"unitsSold", n * 3}};
}

test::FakeAnswer pageOf(const test::FakeRequest& r) {
  const int page =
      std::max(1, QUrlQuery(QString::fromStdString(r.query)).queryItemValue(QStringLiteral("page")).toInt());
  Json data = Json::array();
  for (int i = (page - 1) * kProductsPageSize; i < std::min(kTotal, page * kProductsPageSize); ++i) {
    data.push_back(productRow(i + 1));
  }
  const int pages = (kTotal + kProductsPageSize - 1) / kProductsPageSize;
  return test::FakeAnswer::json({{"data", data},
                                 {"meta",
                                  {{"page", page},
                                   {"limit", kProductsPageSize},
                                   {"total", kTotal},
                                   {"totalPages", pages},
                                   {"hasNextPage", page < pages},
                                   {"hasPreviousPage", page > 1}}}});
}

Json categoriesJson() {
  Json out = Json::array();
  for (int i = 0; i < 12; ++i) {
    out.push_back({{"id", "c-" + std::to_string(i)},
                   {"name", "Category " + std::to_string(i)},
                   {"slug", "c" + std::to_string(i)},
                   {"position", i},
                   {"isActive", true},
                   {"level", 0},
                   {"productCount", 30},
                   {"source", "LOCAL"},
                   {"seoKeywords", Json::array()},
                   {"isRenamed", false},
                   {"isRetiredCentrally", false},
                   {"children", Json::array()}});
  }
  return out;
}

// The same rows as plain strings in a plain view of the same size: the floor a table can reach.
double plainTableMs(const PosStrings& strings, const std::vector<api::AppProductRowDto>& rows) {
  QStandardItemModel model(0, 6);
  QTableView view;
  view.verticalHeader()->setDefaultSectionSize(60);
  view.resize(1366, 860);
  view.setModel(&model);
  view.show();
  QApplication::processEvents();
  double total = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    const auto start = Clock::now();
    model.removeRows(0, model.rowCount());
    for (const api::AppProductRowDto& row : rows) {
      const TableRow shown = productTableRow(strings, row);
      QList<QStandardItem*> items;
      for (const TableCell& cell : shown.cells) items.append(new QStandardItem(cell.text));
      items.resize(6);
      for (auto& item : items) {
        if (item == nullptr) item = new QStandardItem;
      }
      model.appendRow(items);
    }
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view.repaint();
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  return total / kTurns;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  net::useNetworkModule(&net::qtNetworkModule());
  registerFonts();
  applyTheme(buildTheme(Brightness::light, false));

  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/stream", test::FakeAnswer::eventStream());
  rig.service.on("GET", "/api/v1/app/me/access",
                 test::FakeAnswer::json({{"tenantId", "s-1"},
                                         {"role", "OWNER"},
                                         {"posOnly", false},
                                         {"permissions", {"products.read", "products.create", "products.update"}}}));
  rig.service.on("GET", "/api/v1/app/products", [](const test::FakeRequest& r) { return pageOf(r); });
  rig.service.on("GET", "/api/v1/app/products/stats",
                 test::FakeAnswer::json({{"total", kTotal},
                                         {"active", 320},
                                         {"draft", 80},
                                         {"archived", 3},
                                         {"featured", 2},
                                         {"outOfStock", 100},
                                         {"lowStock", 25},
                                         {"valuedVariants", 300},
                                         {"trackedVariants", 350},
                                         {"stockValue", "1285000.00"}}));
  rig.service.on("GET", "/api/v1/app/categories", test::FakeAnswer::json(categoriesJson()));
  rig.startSettled();
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));

  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.resize(1366, 860);
  auto* screen = new ProductsScreen(*rig.container, {}, {}, &window);
  screen->resize(window.size());
  window.show();
  const auto settledAt = [&](int page) {
    const QString firstId = QStringLiteral("p-%1").arg((page - 1) * kProductsPageSize + 1);
    return test::spinUntil([&] { return screen->rows()->rowCount() > 0 && screen->rows()->idAt(0) == firstId; });
  };
  if (!settledAt(1)) {
    const AsyncValue<api::AppProductPageDto>& v = rig.container->read(productsPageProvider(screen->query()));
    std::fprintf(stderr, "the first page never showed (rows %d, loading %d, error %d, requests %zu)\n",
                 screen->rows()->rowCount(), int(v.isLoading()), int(v.hasError()), rig.service.requests().size());
    return 1;
  }
  test::drainEvents();

  std::vector<double> figures;
  for (int turn = 0; turn < kTurns; ++turn) {
    const ProductsQuery next = screen->query().atPage(turn + 2);
    Clock::time_point arrived;
    bool told = false;
    double ms = -1;
    // Listened to before the page's own watch and after it, so that one of the two is told
    // before the page takes the answer, whichever order the listeners are told in. After that
    // turn of the event loop the answer is laid out and painted, as the loop would show it.
    const auto onAnswer = [&](const AsyncValue<api::AppProductPageDto>& v) {
      if (!v.hasValue() || v.isLoading() || told) return;
      told = true;
      arrived = Clock::now();
      QTimer::singleShot(0, &window, [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        ms = std::chrono::duration<double, std::milli>(Clock::now() - arrived).count();
      });
    };
    const Subscription first = rig.container->listen(productsPageProvider(next), onAnswer, false);
    screen->setQuery(next);
    const Subscription second = rig.container->listen(productsPageProvider(next), onAnswer, false);
    if (!test::spinUntil([&] { return ms >= 0; })) {
      std::fprintf(stderr, "page %d never showed (rows %d, first id %s)\n", next.page(), screen->rows()->rowCount(),
                   qPrintable(screen->rows()->idAt(0)));
      return 1;
    }
    test::drainEvents();
    figures.push_back(ms);
    if (std::getenv("IVRELT_BENCH_TRACE")) std::fprintf(stderr, "page %d: %.2f ms\n", next.page(), ms);
  }
  std::sort(figures.begin(), figures.end());
  double sum = 0;
  for (double f : figures) sum += f;
  const double mean = sum / double(figures.size());

  const AsyncValue<api::AppProductPageDto>& shown = rig.container->read(productsPageProvider(screen->query()));
  const double plain = plainTableMs(t(&window), shown.value().data);

  // A picture arriving: only the rows that show it are painted again.
  test::drainEvents();
  screen->table()->painter()->resetPainted();
  emit screen->pictures()->arrived(shown.value().data[7].thumbUrl.value());
  QApplication::processEvents();
  const int repainted = int(screen->table()->painter()->paintedRows().size());

  std::printf(
      "products page of %d rows (stat cards, filters, list) shown from its answer: mean %.2f ms, median %.2f ms, "
      "worst %.2f ms over %d pages; %.2f of the %.0f ms floor%s\n",
      kProductsPageSize, mean, figures[figures.size() / 2], figures.back(), kTurns, mean / kFloorMs, kFloorMs,
      mean <= kFloorMs ? " (floor met)" : " (FLOOR MISSED)");
  std::printf("a plain QTableView of the same rows: %.2f ms; the page takes %.2f times the plain table\n", plain,
              mean / plain);
  std::printf("a picture arriving: %d row(s) painted, %.0f of the 1 allowed%s\n", repainted, double(repainted),
              repainted == 1 ? " (floor met)" : " (FLOOR MISSED)");
  return 0;
}
