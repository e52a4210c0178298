/*
 * Builds service answers as JSON and a rig that joins a fake service, a signed-in container and a
 * PhoneOrderModel. The rig's constructor installs the answers, signs in and waits until the access
 * is loaded; open() then makes the model, so it has to run before typeCustomer() or any other use
 * of `model`. One FakeScheduler serves both the container's screen timers and the model, so a test
 * moves time for both with clock->advance(). What the code under test sent is read back through
 * requests() and bodies().
 */
#pragma once
// A phone order over the fake service on 127.0.0.1, signed in to s-1, with the quote's pause on a
// hand-moved clock and the feedback recorded: variants as the search sends them, extracted orders
// as the service reads them, and the model made as the screen makes it.
#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../../core/sse/fake_scheduler.h"
#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/screen/invalidator.h"
#include "core/ui/screen_timer.h"
#include "features/orders/model/phone_order.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt::test {

inline Json phoneAccessJson(const std::vector<std::string>& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}};
}

inline const std::vector<std::string> kPhoneOrderRights{"orders.read", "orders.create", "shipments.read"};

// A variant at that price; `available` none for no limit.
inline Json pickJson(const std::string& id, const std::string& price, std::optional<double> available = std::nullopt,
                     Json extra = Json::object()) {
  Json pick{{"variantId", id},    {"productId", "p-" + id}, {"productName", "Shirt " + id},
            {"sku", "SKU-" + id}, {"price", price},         {"currency", "BDT"}};
  // Without a limit the key is left out, not sent as null. A limit of 0 is still sent, because the
  // check is whether the optional holds a value.
  if (available) pick["available"] = *available;
  // The extras go in last, so a key given there replaces the default of the same name.
  for (auto it = extra.begin(); it != extra.end(); ++it) pick[it.key()] = it.value();
  return pick;
}

inline api::AppVariantPickDto pick(const std::string& id, const std::string& price,
                                   std::optional<double> available = std::nullopt, Json extra = Json::object()) {
  return api::AppVariantPickDto::fromJson(pickJson(id, price, available, std::move(extra)));
}

// Nothing is worked out here: the subtotal is 1000.00 whatever the lines hold, and the defaults
// add up as 1000.00 + 60.00 + 0.00 = 1060.00. A caller who changes one amount has to pass the
// matching total too.
inline Json quoteJson(bool areaRequired, const std::string& shipping = "60.00", const std::string& codFee = "0.00",
                      const std::string& total = "1060.00", bool free = false) {
  return Json{{"subtotal", "1000.00"}, {"shipping", shipping}, {"codFee", codFee},
              {"total", total},        {"free", free},         {"deliveryAreaRequired", areaRequired}};
}

struct PhoneOrderRig {
  explicit PhoneOrderRig(std::vector<std::string> permissions = kPhoneOrderRights) {
    new PosStringsScope(&host, PosStrings(QStringLiteral("en")));
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(phoneAccessJson(permissions)));
    rig.service.on("POST", "/api/v1/app/orders/phone-quote", FakeAnswer::json(quoteJson(false)));
    rig.service.on("POST", "/api/v1/app/phone-history",
                   FakeAnswer::json(Json{
                       {"provider", "STEADFAST"}, {"totalParcels", 10}, {"totalDelivered", 9}, {"totalCancelled", 1}}));
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(clock))});
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor. Without this wait a model could ask for the access before it has loaded and get
    // none.
    EXPECT_TRUE(spinUntil([&] { return rig.container->read(accessProvider).valueOrPrevious() != nullptr; }));
  }

  PhoneOrderModel& open(std::optional<QString> thread = std::nullopt, std::optional<QString> name = std::nullopt) {
    ProviderContainer* c = rig.container.get();
    PhoneOrderDeps deps;
    deps.client = [c] { return c->read(apiProvider); };
    // Read anew at each call. Access not loaded yet and access loaded as empty both come out as
    // nullopt.
    deps.access = [c]() -> std::optional<ShopAccess> {
      const std::optional<ShopAccess>* a = c->read(accessProvider).valueOrPrevious();
      return a != nullptr ? *a : std::nullopt;
    };
    deps.invalidator = std::make_shared<ContainerInvalidator>(*c);
    deps.feedback = feedback;
    deps.scheduler = clock;
    deps.open = [this](const QString& to) { opened.push_back(to); };
    model = new PhoneOrderModel(std::move(deps), std::move(thread), std::move(name), &host);
    return *model;
  }

  // The path has to match exactly and is compared without the query, which a request keeps in its
  // own field.
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  std::vector<Json> bodies(const std::string& method, const std::string& path) const {
    std::vector<Json> out;
    for (const FakeRequest& r : requests(method, path)) out.push_back(Json::parse(r.body));
    return out;
  }

  // Types a valid customer: a local mobile number, a name and an address.
  void typeCustomer() {
    model->draft().setText(phone_field::phone, QStringLiteral("01712345678"));
    model->draft().setText(phone_field::name, QStringLiteral("Rupa"));
    model->draft().setText(phone_field::address, QStringLiteral("House 4, Road 2"));
  }

  std::shared_ptr<FakeScheduler> clock = std::make_shared<FakeScheduler>();
  SessionRig rig;
  // Parent of the model. Declared after `rig`, so it is destroyed first and takes the model with
  // it while the container its callbacks point to still exists.
  QObject host;
  std::shared_ptr<RecordingFeedback> feedback = std::make_shared<RecordingFeedback>();
  // Null until open(), and owned by `host`. A second open() points this at the new model; the
  // earlier one lives on until `host` goes.
  PhoneOrderModel* model = nullptr;
  std::vector<QString> opened;
};

}  // namespace ivrelt::test
