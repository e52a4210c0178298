#pragma once
// The commands of the exchange dialog: find the earlier sale, load the one chosen, and hand the
// draft to the till. Owned by the dialog (its parent); a reply after it is gone changes nothing.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_sales.h"
#include "features/sell/model/exchange_model.h"

namespace ivrelt {

class TillController;

class ExchangeLookup : public QObject {
  Q_OBJECT

 public:
  ExchangeLookup(std::shared_ptr<api::AppPosClient> client, TillController& till, QObject* parent);
  // The till the exchange starts on, for saying why it refused.
  TillController& till() const { return till_; }

  ExchangeForm& form() { return form_; }
  const ExchangeForm& form() const { return form_; }
  bool searching() const { return searching_; }
  const std::optional<std::vector<api::SaleListItemDto>>& results() const { return results_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }

  // The sales matching the query; one left after the refunded ones go is loaded at once. Nothing
  // while a search runs or a sale is loaded.
  QCoro::Task<> search(QString query);
  QCoro::Task<> pick(QString saleId);
  // Hands the draft to the till; false when it cannot start or the till refuses (an addition to a
  // sale is open).
  bool start();

 signals:
  void changed();
  // The chosen sale is in the form: its lines are what can come back.
  void saleLoaded();

 private:
  std::shared_ptr<api::AppPosClient> client_;
  TillController& till_;
  ExchangeForm form_;
  std::optional<std::vector<api::SaleListItemDto>> results_;
  bool searching_ = false;
  std::optional<ApiProblem> problem_;
};

}  // namespace ivrelt
