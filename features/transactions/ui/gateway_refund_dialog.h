#pragma once
// The gateway refund dialog: the amount (fixed to the whole refundable amount where the gateway
// refunds only whole payments), the notes on what the gateway allows, the reason, the danger
// question and the refund under the key of this opening. It cannot be closed while the refund
// runs, so an answer the service gave is always passed back to the caller.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/payments.h"
#include "core/ui/form_dialog.h"
#include "features/transactions/model/refund_form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class DialogHeader;
class ProviderContainer;

class GatewayRefundDialog : public FormDialog {
  Q_OBJECT

 public:
  GatewayRefundDialog(QWidget* parent, ProviderContainer& container, GatewayRefundInput input);

  const GatewayRefundInput& input() const { return input_; }
  const std::optional<api::RefundResponseDto>& reply() const { return reply_; }
  DialogHeader* header() const { return header_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* reasonField() const { return reason_; }
  QLabel* notesLine() const { return notes_; }
  QLabel* amountProblem() const { return amountProblem_; }
  QLabel* reasonProblem() const { return reasonProblem_; }
  QPushButton* refundButton() const;
  QPushButton* cancelButton() const;
  DialogTail* tail() const { return tail_; }

  // What Refund runs: the checks, the question, then the refund.
  QCoro::Task<> send();

 private:
  void showProblems(const RefundProblems& problems);

  ProviderContainer& container_;
  GatewayRefundInput input_;
  DialogHeader* header_;
  QLineEdit* amount_;
  QLabel* notes_;
  QLabel* amountProblem_;
  QLineEdit* reason_;
  QLabel* reasonProblem_;
  DialogTail* tail_;
  std::optional<api::RefundResponseDto> reply_;
};

}  // namespace ivrelt
