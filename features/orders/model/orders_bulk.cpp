/*
 * Sends the bulk confirm and courier booking requests and folds each answer, or the exception,
 * into one BulkOutcome for the page. BulkBookKey supplies the key for a booking: take it from
 * keyFor before the request and report the outcome's failure to settled afterwards, since that
 * decides whether the next attempt reuses it. The export is separate: it only prepares a function
 * that starts the download when called.
 */
#include "features/orders/model/orders_bulk.h"

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/shipping.h"
#include "core/async/async.h"
#include "features/orders/model/orders_list.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

api::BulkOrderStatusDto confirmBody(const QStringList& ids) {
  api::BulkOrderStatusDto body;
  body.ids = std::vector<QString>(ids.begin(), ids.end());
  return body;
}

api::BulkBookShipmentsDto bookBody(const QStringList& ids) {
  api::BulkBookShipmentsDto body;
  body.ids = std::vector<QString>(ids.begin(), ids.end());
  return body;
}

// Toast and problems stay empty here, so a caller should look at `failure` before the other
// fields.
BulkOutcome failed(std::exception_ptr error) {
  BulkOutcome out;
  out.failure = std::move(error);
  return out;
}

BulkOutcome confirmed(const PosStrings& strings, const api::BulkOrderStatusResultDto& result,
                      const std::vector<api::AppOrderRowDto>& rows) {
  BulkOutcome out;
  out.toast = bulkConfirmToast(strings, result);
  out.problemsTitle = strings("m.bulkNotDone");
  out.problems = bulkProblemLines(rows, result.failed);
  return out;
}

BulkOutcome booked(const PosStrings& strings, const api::BulkBookShipmentsResultDto& result,
                   const std::vector<api::AppOrderRowDto>& rows) {
  BulkOutcome out;
  out.toast = bulkBookToast(strings, result);
  out.good = true;
  out.problemsTitle = strings("m.bulkNotBooked");
  out.problems = bulkProblemLines(rows, result.skipped);
  return out;
}

}  // namespace

QCoro::Task<BulkOutcome> confirmOrders(std::shared_ptr<api::AppClient> client, QStringList ids,
                                       std::vector<api::AppOrderRowDto> rows, PosStrings strings) {
  try {
    const api::BulkOrderStatusResultDto result = co_await apiCall(client->appOrdersBulkStatus(confirmBody(ids)));
    co_return confirmed(strings, result, rows);
  } catch (...) {
    // Everything thrown in the try block is stored rather than passed on, so the awaiting page
    // reads `failure` instead of catching.
    co_return failed(std::current_exception());
  }
}

QCoro::Task<BulkOutcome> bookCouriers(std::shared_ptr<api::AppClient> client, QStringList ids, QString key,
                                      std::vector<api::AppOrderRowDto> rows, PosStrings strings) {
  try {
    const api::BulkBookShipmentsResultDto result = co_await apiCall(client->appCouriersBulkBook(bookBody(ids), key));
    co_return booked(strings, result, rows);
  } catch (...) {
    co_return failed(std::current_exception());
  }
}

QString BulkBookKey::keyFor(const QStringList& ids) {
  // Asking again for the same ids returns the same key until settled clears it. The lists are
  // compared in order, so the same orders ticked in another sequence count as a new selection.
  if (key_.isEmpty() || ids != ids_) {
    ids_ = ids;
    key_ = OpeningKey().value();
  }
  return key_;
}

void BulkBookKey::settled(const std::exception_ptr& failure) {
  if (failure) {
    try {
      // An exception_ptr cannot be inspected directly; rethrowing it is the way to learn its type.
      std::rethrow_exception(failure);
    } catch (const ApiProblem& problem) {
      if (writeResultOf(problem) == WriteOutcome::Result::unknown) return;
    } catch (...) {
      // An error that is not an ApiProblem does not tell whether the booking went through, so the
      // key is kept as for an unknown result.
      return;
    }
  }
  // Reached on success and on a problem with a known result; the empty key makes the next keyFor
  // create a new one.
  key_.clear();
}

std::function<QCoro::Task<QString>()> ordersExportFetch(std::shared_ptr<api::AppClient> client,
                                                        const OrdersQuery& query) {
  // Worked out once, here, and copied into the function, so calling it later or twice asks for the
  // same window. The task is the client's own, not wrapped in apiCall as the bulk requests are.
  const api::AppExportsExportOrdersQuery params = ordersExportParams(query);
  return [client = std::move(client), params] { return client->appExportsExportOrders(params); };
}

}  // namespace ivrelt
