#pragma once
// Completing a payment: the bill, the drafts and the tender rows become one request (an
// addition to an earlier sale, an exchange or a sale), sent under the pay panel's one key; a
// sale that cannot reach the service goes to the offline queue under that same key.
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/state/provider_container.h"
#include "features/till/model/cart.h"
#include "features/till/model/pay_math.h"
#include "features/till/model/till_state.h"
#include "l10n/strings.h"

namespace ivrelt {

// The key a pay panel opening now uses: the one already stored with this bill when an earlier
// submission of it started (a crash or a restart must not make it a second sale), else a new one.
QString payKeyFor(const TillState& state);

// The sale's tenders as request records; true in `cash` when one is a "CASH" tender above 0.
std::vector<api::TenderInputDto> tenderInputs(const QList<TenderRecord>& records);
bool paidInCash(const QList<TenderRecord>& records);

// The request bodies. `soldAt` is the moment of the sale on the service's clock.
api::SaleInputDto saleRequest(const CartState& cart, const QList<TenderRecord>& tenders, const QString& registerId,
                              const QDateTime& soldAt);
api::ExchangeInputDto exchangeRequest(const CartState& cart, const ExchangeDraft& draft,
                                      const QList<TenderRecord>& tenders, const QString& registerId,
                                      const Decimal& refund, const QString& refundTender);
api::AddToSaleInputDto additionRequest(const CartState& cart, const QList<TenderRecord>& tenders,
                                       const QString& registerId);

// The label of a queued sale: the picked customer's name, the typed phone (or e-mail), else the
// line count.
QString queueLabel(const CartState& cart, const PosStrings& strings);

// What one press of the pay button gives: a result for the paid callback, or a problem for the
// banner, or nothing when a submission already ran.
struct PaymentOutcome {
  std::optional<DoneInfo> done;
  bool cash = false;
  std::optional<ApiProblem> problem;
};

// The pay panel's submission, one per opening of the panel.
class PaymentSubmission : public std::enable_shared_from_this<PaymentSubmission> {
 public:
  PaymentSubmission(ProviderContainer& container, QString key, PosStrings strings);

  const QString& key() const { return key_; }
  bool busy() const { return busy_; }

  // The pay figures and the register as the panel has them now; the bill and drafts are read
  // from the till.
  QCoro::Task<PaymentOutcome> submit(PayMath pay, QString registerId, QString refundTender = QStringLiteral("CASH"));

 private:
  QCoro::Task<PaymentOutcome> queue(api::SaleInputDto sale, CartState cart, PayMath pay, bool cash, QDateTime soldAt);

  ProviderContainer& container_;
  QString key_;
  PosStrings strings_;
  bool busy_ = false;
};

}  // namespace ivrelt
