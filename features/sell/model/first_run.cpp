/*
 * Decides whether the till shows the first-run checklist, what is ticked on it, and where its
 * new-product shortcut leads. The provider picks a register from the context and passes it to
 * workOutFirstRun(), which stops at the first reason to hide the card and otherwise gathers the
 * facts. firstRunItems() turns those facts and the shift's state into rows, and doneCount() counts
 * the ticked ones.
 */
#include "features/sell/model/first_run.h"

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/net/url_encoding.h"
#include "core/providers.h"
#include "features/pos/public/pos_context.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

// In field order: hasProducts, printed, show. Only the last one hides the card.
const FirstRunFacts kFirstRunHidden{true, true, false};

QCoro::Task<FirstRunFacts> workOutFirstRun(std::shared_ptr<AppDatabase> db, std::shared_ptr<api::AppPosClient> pos,
                                           std::optional<QString> registerId) {
  if (!db || !pos) co_return kFirstRunHidden;
  const std::optional<QString> dismissed = co_await db->pref(QString::fromLatin1(kFirstRunDismissedPref));
  if (dismissed == QStringLiteral("1")) co_return kFirstRunHidden;
  // A shop that has sold, or whose answer did not come, is never nagged.
  try {
    // One row is enough, since the decision rests on the page's total and not on its rows.
    const api::SalePageDto page = co_await apiCall(pos->appPosSales(1));
    if (page.total.toDouble() > 0) co_return kFirstRunHidden;
  } catch (...) {
    co_return kFirstRunHidden;
  }
  FirstRunFacts facts;
  facts.show = true;
  facts.hasProducts = false;
  // Products are asked for per register, so without an open one the step stays not done.
  if (registerId) {
    try {
      const std::vector<api::CounterItemDto> items = co_await apiCall(pos->appPosProducts(*registerId, 1));
      facts.hasProducts = !items.empty();
    } catch (...) {
      // A failed request counts as having products, so the card does not ask for something the
      // shop may already have.
      facts.hasProducts = true;
    }
  }
  const std::optional<QString> printed = co_await db->pref(QString::fromLatin1(kTestPrintedPref));
  facts.printed = printed == QStringLiteral("1");
  co_return facts;
}

}  // namespace

const FutureProvider<FirstRunFacts> firstRunProvider{
    "firstRunProvider",
    [](Ref& ref) -> QCoro::Task<FirstRunFacts> {
      const PosContext* context = ref.read(posContextProvider).valueOrPrevious();
      std::optional<QString> registerId = context != nullptr ? firstOpenRegister(*context) : std::nullopt;
      // Everything needed from ref is read here, before the coroutine starts, and passed by value,
      // so nothing in it refers back to ref after a wait.
      return workOutFirstRun(ref.read(databaseProvider), ref.read(posApiProvider), std::move(registerId));
    },
    Lifetime::autoDispose};

std::optional<QString> firstOpenRegister(const PosContext& context) {
  // An inactive register is passed over even when it still has an open session.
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
  // "." and ".." would climb out of the shop's pages however they are escaped.
  if (!dashboardUrl || tenantSlug.isEmpty() || tenantSlug == QStringLiteral(".") || tenantSlug == QStringLiteral(".."))
    return std::nullopt;
  // Trailing slashes go, so that adding "/t/" below does not double them. A query or fragment is
  // refused further down because the added path would become part of it.
  QString base = dashboardUrl->trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  // Strict mode makes a malformed address invalid instead of repairing it.
  const QUrl parsed(base, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // Only a web address goes to the browser: a "file:" or "javascript:" one from a bad
  // configuration must not be opened.
  if (!parsed.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
      parsed.host().isEmpty() || parsed.hasQuery() || parsed.hasFragment())
    return std::nullopt;
  // The slug is one path segment, whatever it holds ("/", "?", "#", "..").
  const QString segment = net::encodePathSegment(tenantSlug);
  QUrl link(base + QStringLiteral("/t/") + segment + QStringLiteral("/products/new"), QUrl::StrictMode);
  if (!link.isValid()) return std::nullopt;
  return link;
}

}  // namespace ivrelt
