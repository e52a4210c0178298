#pragma once
// The sheet in which a cashier takes items of one sale back. Its key is made when it opens and
// sent with every attempt, so a retry after a lost answer cannot record the return twice. What
// was picked and typed is held in a draft: closing with it asks once before it is dropped.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/form/form_draft.h"
#include "core/state/provider_container.h"
#include "core/ui/form_dialog.h"
#include "features/sales/model/return_draft.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

class BusyButton;
class DialogHeader;
class DialogTail;
class ElidedLabel;
class FormRow;

class ReturnSheet : public FormDialog {
  Q_OBJECT

 public:
  ReturnSheet(ProviderContainer& container, api::SaleDetailDto sale, const PosContext& context,
              QWidget* parent = nullptr);

  const ReturnDraft& draft() const { return draft_; }
  // The failure of the last attempt as shown; empty when none.
  QString problemText() const;
  BusyButton* submitButton() const;
  QComboBox* tenderBox() const { return tender_; }
  QComboBox* drawerBox() const { return drawer_; }
  QLineEdit* reasonField() const;
  QLabel* splitNote() const { return note_; }
  // The line's plus button, or its serial chips.
  QToolButton* moreButton(const QString& lineId) const;
  QList<QPushButton*> chips(const QString& lineId) const;

  // Sends the return (while an earlier attempt's outcome is unknown, the same bytes under the same
  // key); once it is known stored shows the notice and closes with true.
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

  // The picks (one field of them all) and the reason as typed, against an empty sheet.
  void notePicks();

  ReturnCommands commands_;
  ReturnDraft draft_;
  FormDraft typed_;
  std::vector<ReturnDraft::Tender> choices_;
  std::vector<LineRow> lines_;

  DialogHeader* header_;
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
  FormRow* reason_;
  DialogTail* tail_;
};

}  // namespace ivrelt
