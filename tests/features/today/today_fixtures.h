/*
 * Builds the data the Today tests feed in: sales reports as JSON or as the parsed model, the
 * points and products that go in their lists, and a ready counter context. A test passes only the
 * keys it cares about, and the defaults complete the report before it is parsed. Amounts are
 * decimal strings, while counts and units are numbers. The context goes in through a provider
 * override, so the screen reads it like a real one.
 */
#pragma once
// Counter reports and contexts as the Today tests need them.
#include <QString>

#include <memory>
#include <string>
#include <utility>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/json.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt::test {

// A sales report with every required key; the rest as given.
inline Json salesReportJson(const std::string& net, int orders, Json extra = Json::object()) {
  Json report{{"orders", orders},
              {"gross", net},
              {"discounts", "0"},
              {"refunded", "0"},
              {"tax", "0"},
              {"net", net},
              {"uncostedLines", 0},
              {"expenses", "0"},
              {"byDay", Json::array()},
              {"byHour", Json::array()},
              {"byCashier", Json::array()},
              {"byTender", Json::array()},
              {"expensesByCategory", Json::array()},
              {"byRegister", Json::array()},
              {"byCategory", Json::array()},
              {"topProducts", Json::array()},
              {"currency", "BDT"}};
  // Keys in `extra` replace a default or add a new one: uncostedLines overrides the 0 above, while
  // grossProfit is absent unless given.
  for (auto it = extra.begin(); it != extra.end(); ++it) report[it.key()] = it.value();
  return report;
}

inline api::SalesReportDto salesReport(const std::string& net, int orders, Json extra = Json::object()) {
  return api::SalesReportDto::fromJson(salesReportJson(net, orders, std::move(extra)));
}

inline Json point(const std::string& key, const std::string& label, const std::string& amount, int count = 1) {
  return Json{{"key", key}, {"label", label}, {"count", count}, {"amount", amount}};
}

inline Json product(const std::string& name, int units, const std::string& revenue) {
  return Json{{"name", name}, {"units", units}, {"revenue", revenue}};
}

// A counter context that is there at once.
class FixedPosContext : public PosContextController {
 public:
  explicit FixedPosContext(PosContext context) : context_(std::move(context)) {}
  // Hands out a copy, so a rebuild finds the stored context intact.
  QCoro::Task<PosContext> build() override { co_return PosContext(context_); }

 private:
  PosContext context_;
};

// The tenant id has to match the shop a test signs in to, "s-1" in the screenshot test.
inline PosContext managerContext(const QStringList& permissions = {QStringLiteral("shop.manage")}) {
  PosContext context;
  context.tenantId = QStringLiteral("s-1");
  context.tenantName = QStringLiteral("Shop s-1");
  context.permissions = permissions;
  context.store.name = QStringLiteral("Rupa Fashion House");
  context.store.currency = QStringLiteral("BDT");
  return context;
}

inline Override fixedPosContext(PosContext context) {
  return overrideWith(posContextProvider, [context] { return std::make_shared<FixedPosContext>(context); });
}

}  // namespace ivrelt::test
