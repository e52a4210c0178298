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
struct SentPayment;
// An exchange whose refund is given back in cash.
bool refundsInCash(const SentPayment& sent);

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

// A payment as its first attempt sent it, stored under its key before it went out: every later
// attempt (a retry, the bill paid again after a restart or from the held bills, the queued row)
// sends these very bytes, and its figures are the ones that were sent.
struct SentPayment {
  QString mode;  // "sale", "exchange" or "addition"
  QString path;
  QString body;  // the request body, byte for byte
  QString registerId;
  Decimal total{};
  Decimal credit{};
  QList<TenderRow> rows;
  QDateTime soldAt;  // the sale's stamp on the service's clock, and its provisional receipt's
  bool backDated = false;
  CartState cart;  // the bill the body was made of

  PayMath pay() const { return PayMath(total, credit, rows); }
  Json toJson() const;
  // None for anything it cannot read.
  static std::optional<SentPayment> fromJson(const Json& json);
};

// The request of a payment of the till's bill with the panel's figures, as it is first sent.
SentPayment sentPaymentOf(const TillState& till, const PayMath& pay, const QString& registerId,
                          const QString& refundTender, const QDateTime& soldAt);

// What one press of the pay button gives: a result for the paid callback, or a problem for the
// banner, or nothing when a submission already ran.
struct PaymentOutcome {
  std::optional<DoneInfo> done;
  bool cash = false;
  std::optional<ApiProblem> problem;
  // The till it was paid from was rebuilt meanwhile (another shop): the outcome went to the
  // entries of the shop it belongs to, and nothing is for the till shown now.
  bool elsewhere = false;
};

// The pay panel's submission, one per opening of the panel.
class PaymentSubmission : public std::enable_shared_from_this<PaymentSubmission> {
 public:
  PaymentSubmission(ProviderContainer& container, QString key, PosStrings strings);

  const QString& key() const { return key_; }
  bool busy() const { return busy_; }

  // The pay figures and the register as the panel has them now; the bill and drafts are read
  // from the till, and must be the bill `priced` when one is given. A payment that went out
  // before under this key is sent again exactly as it went, whatever the panel holds now.
  QCoro::Task<PaymentOutcome> submit(PayMath pay, QString registerId, QString refundTender = QStringLiteral("CASH"),
                                     std::optional<CartState> priced = std::nullopt);

 private:
  QCoro::Task<PaymentOutcome> attempt(PayMath pay, QString registerId, QString refundTender,
                                      std::optional<CartState> priced);

  ProviderContainer& container_;
  QString key_;
  PosStrings strings_;
  bool busy_ = false;
};

}  // namespace ivrelt
