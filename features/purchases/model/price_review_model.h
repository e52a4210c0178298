#pragma once
// The price review's form: the order's review as loaded (or the problem of the last load), the
// ticks and typed prices, the prices that would change, and applying them. It writes without a
// key of its own: every press is a new request.
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/purchases.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

class PriceReviewModel {
 public:
  PriceReviewModel(QString orderId, QString currency);

  const QString& orderId() const { return orderId_; }
  const QString& currency() const { return currency_; }
  const std::optional<api::PriceReviewDto>& review() const { return review_; }
  const std::optional<ApiProblem>& loadProblem() const { return loadProblem_; }
  bool loading() const { return !review_ && !loadProblem_; }

  // Clears the problem first, so the dialog shows its progress meanwhile.
  QCoro::Task<> load(std::shared_ptr<api::AppPosClient> client);
  // The answer of a load (also what a test hands in): ticks the flagged lines and fills their
  // suggested price, today's price elsewhere.
  void loaded(api::PriceReviewDto review);

  bool ticked(const QString& variantId) const { return ticked_.value(variantId, false); }
  void setTicked(const QString& variantId, bool on);
  QString priceText(const QString& variantId) const { return prices_.value(variantId); }
  void setPrice(const QString& variantId, const QString& text);

  std::vector<api::PriceReviewApplyLineDto> chosen() const;
  QString hint(const PosStrings& strings) const;
  QString lineTitle(const api::PriceReviewLineDto& line) const;
  QString costLine(const PosStrings& strings, const api::PriceReviewLineDto& line) const;
  QString changeText(const PosStrings& strings) const;
  bool busy() const { return busy_; }
  bool canSave() const { return !busy_ && !chosen().empty(); }

  struct Saved {
    bool done = false;
    int updated = 0;
    std::optional<ApiProblem> problem;
  };
  QCoro::Task<Saved> save(std::shared_ptr<api::AppPosClient> client);
  // "{count} prices changed — at the counter and on the website."
  static QString savedText(const PosStrings& strings, int updated);

 private:
  QString orderId_;
  QString currency_;
  std::optional<api::PriceReviewDto> review_;
  std::optional<ApiProblem> loadProblem_;
  QHash<QString, bool> ticked_;
  QHash<QString, QString> prices_;
  bool busy_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A margin with exactly one decimal: 18 is 18.0.
QString marginText(double margin);

}  // namespace ivrelt
