#pragma once
// The till screen as the app runs it, in a window of its own: a real database file and real HTTP
// to a fake shop service with one register (its shift open or closed) and three products.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "core/ui/feedback.h"
#include "features/sell/model/product_search.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/till_screen.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

namespace ivrelt::test {

inline constexpr char kScreenRegistersPath[] = "/api/v1/app/pos/registers";
inline constexpr char kLookupPath[] = "/api/v1/app/pos/lookup";

inline Json screenRegisterJson(bool open) {
  Json r{{"id", "reg-1"},    {"name", "Front till"}, {"locationId", "l1"}, {"locationName", "Main shop"},
         {"isActive", true}, {"todaySales", "0"},    {"todayCount", 0}};
  if (open) {
    r["openSession"] = Json{{"id", "shift-1"},
                            {"registerId", "reg-1"},
                            {"registerName", "Front till"},
                            {"status", "OPEN"},
                            {"openingFloat", "2000"},
                            {"openedAt", "2026-12-15T03:15:00.000Z"},
                            {"openedBy", Json{{"id", "p1"}, {"name", "Rina"}}}};
  }
  return r;
}

inline Json screenItems(const std::vector<api::CounterItemDto>& items) {
  Json out = Json::array();
  for (const api::CounterItemDto& item : items) out.push_back(item.toJson());
  return out;
}

inline api::CounterItemDto namedItem(const char* variant, const char* name, const char* price, const char* barcode) {
  api::CounterItemDto item = itemOf(QString::fromLatin1(variant), QString::fromLatin1(price));
  item.name = QString::fromUtf8(name);
  item.barcode = QString::fromLatin1(barcode);
  return item;
}

// The shop's service: one register whose shift is closed until the open-shift request comes.
struct ShopService {
  FakeService service;
  std::atomic<bool> open{false};
  // How long the lookup of a code is held before it is answered.
  std::mutex delaysMutex;
  std::map<std::string, std::chrono::milliseconds> lookupDelays;
  std::vector<api::CounterItemDto> items = {namedItem("v1", "Clay tea cup", "120", "8901001"),
                                            namedItem("v2", "Jute shopping bag", "250", "8901002"),
                                            namedItem("v3", "Brass candle holder", "900", "12345")};
  ShopService() {
    service.on("GET", kCataloguePath, FakeAnswer::json(screenItems(items)));
    service.on("GET", kProductsPath, [this](const FakeRequest& r) {
      std::vector<api::CounterItemDto> found;
      for (const api::CounterItemDto& item : items)
        if (r.query.find("q=") == std::string::npos ||
            (r.query.find("q=cup") != std::string::npos && item.variantId == u"v1"))
          found.push_back(item);
      return FakeAnswer::json(screenItems(found));
    });
    service.on("GET", kLookupPath, [this](const FakeRequest& r) {
      FakeAnswer answer = FakeAnswer::json(Json{{"message", "No product has this code"}}, 404);
      for (const api::CounterItemDto& item : items)
        if (r.query.find("code=" + item.barcode->toStdString()) != std::string::npos)
          answer = FakeAnswer::json(item.toJson());
      std::lock_guard lock(delaysMutex);
      for (const auto& [code, delay] : lookupDelays)
        if (r.query.find("code=" + code) != std::string::npos) answer.delay = delay;
      return answer;
    });
    service.on("GET", "/api/v1/app/pos/categories", FakeAnswer::json(Json::array()));
    service.on("GET", kScreenRegistersPath,
               [this](const FakeRequest&) { return FakeAnswer::json(Json::array({screenRegisterJson(open)})); });
    service.on("POST", "/api/v1/app/pos/registers/reg-1/open", [this](const FakeRequest&) {
      open = true;
      Json detail = screenRegisterJson(true)["openSession"];
      detail["cash"] = Json{{"openingFloat", "2000"}, {"cashSales", "0"}, {"payIns", "0"},
                            {"duesCollected", "0"},   {"payOuts", "0"},   {"drops", "0"},
                            {"refunds", "0"},         {"expenses", "0"},  {"expected", "2000"}};
      detail["tenders"] = Json::array();
      detail["movements"] = Json::array();
      detail["salesCount"] = 0;
      detail["salesTotal"] = "0";
      detail["discountTotal"] = "0";
      detail["returnsCount"] = 0;
      detail["locationId"] = "l1";
      return FakeAnswer::json(detail);
    });
  }
  // The answers read the members below the service, which go first: a request still being
  // answered must end before they do.
  ~ShopService() { service.stop(); }
  int requestsTo(const std::string& path) const {
    int n = 0;
    for (const FakeRequest& r : service.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
};

inline PosContext screenShopContext(bool open) {
  PosContext c = contextFor(QStringLiteral("shop-t"), {api::PosRegisterDto::fromJson(screenRegisterJson(open))});
  c.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")};
  c.store.name = QStringLiteral("Dhanmondi Crafts");
  c.posOnly = true;  // no invoice design to fetch
  // The context is written to the offline snapshot after a register reload.
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  return c;
}

struct ScreenRig {
  ShopService shop;
  QTemporaryDir data;
  TillWorld world{shop.service.baseUrl(), data.filePath(QStringLiteral("till.sqlite"))};
  QWidget window;
  TillScreen* screen = nullptr;
  QStringList opened;

  explicit ScreenRig(bool open, bool editOnAdd = false, const char* locale = "en") {
    shop.open = open;
    // The till's world, and the signed-in shop the register reload checks the context against.
    const std::shared_ptr<ContextHolder> holder = world.holder;
    world.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        override(databaseProvider, world.db), override(posApiProvider, world.pos), override(apiProvider, world.app),
        override(tillSchedulerProvider, std::shared_ptr<Scheduler>(world.scheduler)),
        override(clockSkewProvider, std::chrono::milliseconds(0)),
        override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-t"))),
        overrideWith(posContextProvider, [holder] { return std::make_shared<FixedContextController>(holder); })});
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(locale)));
    PosContext context = screenShopContext(open);
    context.settings.editItemOnAdd = editOnAdd;
    EXPECT_TRUE(world.open(context));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new TillScreen(
        *world.container, [this](const QString& to) { opened << to; }, &window);
    layout->addWidget(screen);
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
  }
  // The keys of `text` as a scanner types them into the window: `gapMs` apart from `startMs`,
  // then Enter. Returns the time stamp after the Enter. With `markRepeats` a character equal to
  // the one before it comes marked as auto-repeat, as X11 marks a scanner's fast "00".
  ulong scanInto(const QString& text, ulong startMs, ulong gapMs = 3, bool markRepeats = false) {
    ulong at = startMs;
    QString previous;
    const auto send = [&](int key, const QString& typed) {
      const bool repeat = markRepeats && typed == previous;
      previous = typed;
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, typed, repeat);
        event.setTimestamp(at);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
      }
      at += gapMs;
    };
    for (const QChar c : text) send(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    send(Qt::Key_Return, QStringLiteral("\r"));
    return at;
  }
  // The message of the notice showing over the screen, empty for none.
  QString toast() const {
    SnackBar* bar = SnackBar::current(screen);
    return bar ? bar->content().message : QString();
  }
  QStringList billVariants() {
    QStringList out;
    for (const CartLine& line : world.state().cart.lines) out << line.variantId;
    return out;
  }
  QStringList gridVariants() const {
    QStringList out;
    for (const ProductGroup& g : screen->grid()->groups()) out << g.first().variantId;
    return out;
  }
};

}  // namespace ivrelt::test
