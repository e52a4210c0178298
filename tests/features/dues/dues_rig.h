/*
 * Builds the JSON the fake dues service answers with, and a rig that runs dues screens against it.
 * The builders nest: a customer goes into a page or a ledger, and entries go into a ledger.
 * DuesRig registers the platform services and the access answer when it is constructed; a test
 * then adds its own routes on rig.service, calls start() for the container and opens screens under
 * window. Afterwards requests() tells what reached the service, screenClock moves the timers by
 * hand and printing holds the print jobs.
 */
#pragma once
// The dues screens over the fake service on 127.0.0.1, signed in to s-1 with a counter context
// of the given rights and registers, in a shown window of their language; and customers and
// ledgers as the service sends them.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "../printing/fake_printing.h"
#include "../today/today_fixtures.h"
#include "core/access/shop_access.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/screen_timer.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

// An absent name or phone leaves its key out instead of sending null. The extra keys are written
// last, so they can also replace the kind or the balance.
inline Json dueCustomerJson(const std::string& id, std::optional<std::string> name, std::optional<std::string> phone,
                            const std::string& balance, Json extra = Json::object()) {
  Json c{{"id", id}, {"kind", "RETAIL"}, {"dueBalance", balance}};
  if (name) c["name"] = *name;
  if (phone) c["phone"] = *phone;
  for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  return c;
}

// The number only makes the id, so 7 gives "e7". The amount and the balance after it are taken as
// given and not checked against each other.
inline Json dueEntryJson(int n, const std::string& type, const std::string& amount, const std::string& after) {
  return Json{{"id", "e" + std::to_string(n)},
              {"type", type},
              {"amount", amount},
              {"balanceAfter", after},
              {"by", Json{{"id", "u1"}, {"name", "Rafiq"}}},
              {"createdAt", "2026-11-04T20:30:00Z"}};
}

// The total is independent of the entries passed, so one page can announce more entries than it
// carries.
inline Json dueLedgerJson(Json customer, Json entries, int total, int page = 1, int limit = 20) {
  return Json{{"customer", std::move(customer)},
              {"data", std::move(entries)},
              {"openSales", Json::array()},
              {"total", total},
              {"page", page},
              {"limit", limit}};
}

// The limit is always 20 here, so a total of 41 means three pages even when a single row is sent.
inline Json duePageJson(Json rows, int total, const std::string& outstanding = "0.00", int owing = 0) {
  return Json{{"data", std::move(rows)},    {"total", total},         {"page", 1}, {"limit", 20},
              {"outstanding", outstanding}, {"customersOwing", owing}};
}

// A customer's running statement with no lines, as the ledger panel reads it.
inline Json partyLedgerJson(const std::string& id = "c1", const std::string& balance = "1250.00") {
  // The one balance fills the debit, the closing and the goods bought, so the sums agree: 0.00
  // opening + 1250.00 debit - 0.00 credit = 1250.00 closing.
  return Json{{"party", Json{{"type", "CUSTOMER"}, {"id", id}, {"balance", balance}, {"name", "Karim"}}},
              {"from", "2026-11-01T00:00:00Z"},
              {"to", "2026-12-01T00:00:00Z"},
              {"opening", "0.00"},
              {"debit", balance},
              {"credit", "0.00"},
              {"closing", balance},
              {"stats", Json{{"bought", balance}, {"paid", "0.00"}, {"returned", "0.00"}, {"moneyBack", "0.00"}}},
              {"data", Json::array()},
              {"total", 0},
              {"page", 1},
              {"limit", 100}};
}

// With a drawer the context gains register r1 with an open session, which is the registerId a cash
// payment then carries.
inline PosContext dueContext(bool drawer,
                             QStringList rights = {QStringLiteral("dues.manage"), QStringLiteral("shop.manage")}) {
  PosContext context = managerContext(rights);
  context.store.name = QStringLiteral("Corner Store");
  if (drawer) {
    api::PosRegisterDto front;
    front.id = QStringLiteral("r1");
    front.name = QStringLiteral("Front counter");
    front.openSession = api::SessionSummaryDto{};
    context.registers.push_back(front);
  }
  return context;
}

struct DuesRig {
  explicit DuesRig(PosContext context = dueContext(true), const char* lang = "en") : context_(std::move(context)) {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
    auto fake = std::make_unique<FakePrinting>();
    printing = fake.get();
    services.add(std::move(fake));
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(Json{{"tenantId", "s-1"},
                                         {"role", "OWNER"},
                                         {"posOnly", false},
                                         {"permissions", Json{"shop.read", "dues.manage", "shop.manage"}}}));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 860);
    // A child widget counts as visible only while its window is shown, and tests wait on
    // isVisible() of buttons inside a screen.
    window.show();
  }

  // The overrides hand the container this rig's own clock and services, so the test and the
  // screens work on the same objects and the rig must outlive the screens.
  ProviderContainer& start() {
    ProviderContainer& c =
        rig.startSignedIn({"s-1"}, {fixedPosContext(context_),
                                    override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                                    override(platformServicesProvider, &services)});
    return c;
  }

  // Copies of the matching requests in the order the service recorded them, so back() is the
  // latest. The path must match exactly: a read of one customer's ledger is not counted as a read
  // of the list.
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  PosContext context_;
  SessionRig rig;
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  // Borrowed: services owns the object.
  FakePrinting* printing = nullptr;
  // Declared last and so destroyed first: the screens under it go while the container, the clock
  // and the services still exist.
  QWidget window;
};

}  // namespace ivrelt::test
