#include "features/sell/model/first_run.h"

#include "features/pos/model/pos_context.h"

namespace ivrelt {

const FutureProvider<FirstRunFacts> firstRunProvider{
    "firstRunProvider", [](Ref&) -> QCoro::Task<FirstRunFacts> { co_return FirstRunFacts{}; }, Lifetime::autoDispose};

std::optional<QString> firstOpenRegister(const PosContext& context) {
  for (const api::PosRegisterDto& reg : context.registers)
    if (reg.isActive && reg.openSession) return reg.id;
  return std::nullopt;
}

QList<FirstRunItem> firstRunItems(const FirstRunFacts& facts, bool shiftOpen) {
  return {
      {FirstRunStep::products, "start.products", facts.hasProducts, "start.productsAction"},
      {FirstRunStep::printer, "start.printer", facts.printed, "start.printerAction"},
      {FirstRunStep::shift, "start.shift", shiftOpen, nullptr},
      {FirstRunStep::sale, "start.sale", false, nullptr},
  };
}

int doneCount(const QList<FirstRunItem>& items) {
  int n = 0;
  for (const FirstRunItem& item : items) n += item.done ? 1 : 0;
  return n;
}

std::optional<QUrl> newProductLink(const std::optional<QString>& dashboardUrl, const QString& tenantSlug) {
  (void)dashboardUrl;
  (void)tenantSlug;
  return std::nullopt;
}

}  // namespace ivrelt
