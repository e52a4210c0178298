#pragma once
// The sheet in which a cashier takes items of one sale back. Its key is made when it opens and
// sent with every attempt, so a retry after a lost answer cannot record the return twice.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/sales/model/return_draft.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

class BusyButton;
class ElidedLabel;

class ReturnSheet : public Live<QDialog> {
  Q_OBJECT

 public:
  ReturnSheet(ProviderContainer& container, api::SaleDetailDto sale, const PosContext& context,
              QWidget* parent = nullptr);

  const ReturnDraft& draft() const { return draft_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  BusyButton* submitButton() const { return submit_; }
  QComboBox* tenderBox() const { return tender_; }
  QComboBox* drawerBox() const { return drawer_; }
  QLineEdit* reasonField() const { return reason_; }
  QLabel* splitNote() const { return note_; }
  // The line's plus button, or its serial chips.
  QToolButton* moreButton(const QString& lineId) const;
  QList<QPushButton*> chips(const QString& lineId) const;

  // Sends the return; on success shows the notice and closes with true.
  QCoro::Task<> submit();

 protected:
  void render() override;

 private:
  struct LineRow {
    QString id;
    ElidedLabel* name = nullptr;
    QLabel* hint = nullptr;
    QLabel* each = nullptr;
    QToolButton* less = nullptr;
    QLabel* count = nullptr;
    QToolButton* more = nullptr;
    std::vector<QPushButton*> chips;
    QStringList serials;
  };

  ProviderContainer& container_;
  ReturnDraft draft_;
  std::optional<ApiProblem> problem_;
  std::vector<ReturnDraft::Tender> choices_;
  std::vector<LineRow> lines_;
  bool filling_ = false;

  QLabel* title_;
  QLabel* description_;
  QLabel* refundLabel_;
  QLabel* refund_;
  QLabel* tenderLabel_;
  QComboBox* tender_;
  QLabel* note_;
  QWidget* drawerPart_;
  QLabel* drawerLabel_;
  QComboBox* drawer_;
  QLabel* drawerHint_;
  QCheckBox* restock_;
  QLabel* restockHint_;
  QLabel* reasonLabel_;
  QLineEdit* reason_;
  QLabel* reasonCount_;
  QLabel* problemText_;
  QPushButton* cancel_;
  BusyButton* submit_;
};

}  // namespace ivrelt
