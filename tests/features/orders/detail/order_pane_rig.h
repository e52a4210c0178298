/*
 * Builds an order detail pane whose surroundings are all under a test's control: the constructor
 * signs in and gives the serials and parcels empty answers, and open() creates the pane with
 * deps() and shows it. A test sets its answers for the order before open(), then waits for
 * loaded(). What the pane asks of the outside is recorded in the rig's lists, and the scripted
 * dialogs reply from the answer fields, which may be changed between two flows.
 */
#pragma once
// An order detail pane over the fake service, signed in at shop s-1, with a recording refresh
// and scripted dialogs.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/providers.h"
#include "features/orders/ui/order_detail_pane.h"
#include "l10n/strings.h"
#include "order_detail_fixtures.h"
#include "session_rig.h"

namespace ivrelt::test {

inline constexpr char kOrderPath[] = "/api/v1/app/orders/o-1";
inline constexpr char kSerialsPath[] = "/api/v1/app/orders/o-1/serials";
inline constexpr char kShipmentsPath[] = "/api/v1/app/orders/o-1/shipments";

inline Json noSerials() { return Json{{"units", Json::array()}, {"missing", Json::array()}}; }

struct PaneRig {
  explicit PaneRig(const char* locale = "en") {
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(locale)));
    rig.startSignedIn({"s-1"});
    rig.service.on("GET", kSerialsPath, FakeAnswer::json(noSerials()));
    rig.service.on("GET", kShipmentsPath, FakeAnswer::json(Json::array()));
    refresh = std::make_shared<RecordingRefresh>();
  }

  OrderDetailDeps deps() {
    ProviderContainer& c = *rig.container;
    OrderDetailDeps d;
    d.source = OrderDetailSource{
        .client = c.read(apiProvider), .database = rig.db, .activeShop = [&c] { return c.read(activeShopIdProvider); }};
    d.refresh = refresh;
    d.open = [this](const QString& route) { opened.push_back(route); };
    d.openLink = [this](const QUrl& url) { links.push_back(url); };
    d.bookCourier = [this](QWidget*, api::AppOrderDetailDto) -> QCoro::Task<bool> {
      ++bookings;
      co_return true;
    };
    // The question is recorded before the answer is given, so a refused move also shows up in
    // asked.
    d.dialogs.confirmMove = [this](QWidget*, QString, QString status) -> QCoro::Task<bool> {
      asked.push_back("move " + status.toStdString());
      co_return confirmAnswer;
    };
    d.dialogs.confirmCancel = [this](QWidget*, CancelRequest) -> QCoro::Task<std::optional<QString>> {
      asked.push_back("cancel");
      co_return cancelAnswer;
    };
    d.dialogs.askAmount = [this](QWidget*, AmountRequest request) -> QCoro::Task<std::optional<AmountEntry>> {
      amountRequests.push_back(request);
      co_return amountAnswer;
    };
    return d;
  }

  OrderDetailPane& open(int width = 1200, std::optional<ShopAccess> access = accessWith(kEveryOrderPermission)) {
    pane = new OrderDetailPane(deps(), QStringLiteral("o-1"), &window);
    pane->setAccess(std::move(access));
    window.resize(width, 900);
    pane->resize(window.size());
    window.show();
    return *pane;
  }

  // A saved copy alone does not count, because the load must have ended too; a failed refresh over
  // a saved copy does count.
  bool loaded() const { return pane != nullptr && pane->view().has_value() && !pane->state().loading; }

  // Declared before window, so it is destroyed after the window and the widgets the window owns.
  SessionRig rig;
  QWidget window;
  // Null until open(); the window is its parent and deletes it.
  OrderDetailPane* pane = nullptr;
  std::shared_ptr<RecordingRefresh> refresh;
  std::vector<QString> opened;
  std::vector<QUrl> links;
  std::vector<std::string> asked;
  std::vector<AmountRequest> amountRequests;
  int bookings = 0;
  bool confirmAnswer = true;
  // Empty text means cancelled without a reason; nullopt means the order is kept.
  std::optional<QString> cancelAnswer = QString();
  // nullopt stands for a dismissed dialog.
  std::optional<AmountEntry> amountAnswer;
};

}  // namespace ivrelt::test
