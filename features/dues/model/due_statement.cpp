/*
 * Gathers a customer's ledger beyond its first page and prints it as a statement.
 * printDueStatement hands the loaded page to collectDueStatement, which asks the client for the
 * pages that follow and counts what stays unprinted. The result goes into a LedgerView, whose
 * built document is sent to printRendered.
 */
#include "features/dues/model/due_statement.h"

#include <algorithm>
#include <utility>

#include "app/settings/device_settings.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/dues/model/due_ledger.h"
#include "features/dues/model/ledger_view.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"

namespace ivrelt {

QCoro::Task<DueStatement> collectDueStatement(std::shared_ptr<api::AppPosClient> client, api::DueLedgerDto first) {
  DueStatement out;
  out.ledger = std::move(first);
  std::vector<api::DueEntryDto>& entries = out.ledger.data;
  // Never less than the entries already held, so a total reported too low cannot shorten them.
  // With 20 entries in hand and a total of 45, pages 2 and 3 are fetched.
  const qint64 total = std::max<qint64>(out.ledger.total.toInt64(), qint64(entries.size()));
  const qint64 wanted = std::min<qint64>(total, kStatementMaxEntries);
  // A page given as 0 counts as 1, so the next request is for page 2.
  qint64 page = std::max<qint64>(out.ledger.page.toInt64(), 1);
  while (qint64(entries.size()) < wanted) {
    ++page;
    const api::DueLedgerDto next =
        co_await apiCall(client->appPosDueLedger(out.ledger.customer.id, QString::number(page)));
    if (next.data.empty()) break;
    entries.insert(entries.end(), next.data.begin(), next.data.end());
  }
  // Pages are appended whole and can overshoot the limit: 1990 entries plus a page of 20 make
  // 2010, cut to 2000.
  if (qint64(entries.size()) > kStatementMaxEntries) entries.resize(std::size_t(kStatementMaxEntries));
  out.leftOut = std::max<qint64>(0, total - qint64(entries.size()));
  co_return out;
}

QCoro::Task<PrintOutcome> printDueStatement(ProviderContainer& container, PosContext context, api::DueLedgerDto first) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  // Taken before the ledger is moved away on the next line.
  const QString job = dueStatementJobName(first.customer);
  const DueStatement statement = co_await collectDueStatement(client, std::move(first));
  LedgerView view{.ledger = statement.ledger,
                  .store = context.store,
                  .texts = container.read(stringsProvider),
                  .printTime = Instant::nowUtc(),
                  .leftOut = statement.leftOut};
  const int paper = paperFor(container, context);
  const PrintOutcome outcome = co_await printRendered(container, view.build(), job, paper);
  co_return outcome;
}

}  // namespace ivrelt
