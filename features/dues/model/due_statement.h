#pragma once
// The printed statement holds every entry of the ledger, not only its first page: the pages
// after the one shown are fetched first, up to kStatementMaxEntries, and what lies beyond is
// counted so the paper says it is not the whole account.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/api/generated/models/pos_counter.h"
#include "features/pos/public/pos_context.h"

namespace ivrelt {

class ProviderContainer;
struct PrintOutcome;

namespace api {
class AppPosClient;
}

struct DueStatement {
  api::DueLedgerDto ledger;  // its data: every entry printed
  qint64 leftOut = 0;
};

// `first` as loaded; the further pages through the client. A page that comes back empty ends
// the fetch (the ledger shrank meanwhile). Failures are the client's ApiProblem.
QCoro::Task<DueStatement> collectDueStatement(std::shared_ptr<api::AppPosClient> client, api::DueLedgerDto first);

// Collects, builds the statement in the device's language and prints it on this device's paper
// under "Due " and the customer's phone.
QCoro::Task<PrintOutcome> printDueStatement(ProviderContainer& container, PosContext context, api::DueLedgerDto first);

}  // namespace ivrelt
