#pragma once
// Connects one payment gateway or edits the shop's connection with it. Its state is set once as
// it opens; its create or update goes out under the key of that opening, so a "Connect" pressed
// again after a lost answer makes one connection. A refusal (the service re-tests the details
// with the gateway) keeps the dialog open with everything typed and shows the gateway's words.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/payments.h"
#include "core/ui/form_dialog.h"
#include "features/connections/model/gateway_form.h"
#include "features/connections/model/payment_commands.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace ivrelt {

class Callout;
class CopyField;
class CredentialInputs;
class GroupTitle;

inline constexpr int kGatewayDialogWidth = 580;

class GatewayDialog : public FormDialog {
  Q_OBJECT

 public:
  GatewayDialog(QWidget* parent, GatewayCommands commands, api::GatewayCatalogueEntryDto entry,
                std::optional<api::PaymentConnectionDto> existing);

  bool editing() const { return existing_.has_value(); }
  // The form as typed now.
  GatewayForm form() const;
  bool tried() const { return tried_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }

  QCoro::Task<> save();

  QLabel* intro() const { return intro_; }
  Callout* setupCallout() const { return beforeStart_; }
  QWidget* keysGroup() const { return keys_; }
  QCheckBox* sandboxBox() const { return sandbox_; }
  Callout* sandboxWarning() const { return sandboxWarning_; }
  CredentialInputs* credentials() const { return credentials_; }
  QLabel* connectedAs() const { return connectedAs_; }
  QLineEdit* displayNameInput() const { return displayName_; }
  QLineEdit* minInput() const { return min_; }
  QLineEdit* maxInput() const { return max_; }
  QLabel* minError() const { return minError_; }
  QLabel* maxError() const { return maxError_; }
  QCheckBox* emiBox() const { return emi_; }
  QPlainTextEdit* instructionsInput() const { return instructions_; }
  QWidget* needsGroup() const { return needs_; }
  CopyField* ipnField() const { return ipn_; }
  CopyField* egressField() const { return egress_; }
  Callout* problemCallout() const { return problemCallout_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  GatewayCommands commands_;
  api::GatewayCatalogueEntryDto entry_;
  std::optional<api::PaymentConnectionDto> existing_;
  std::vector<CredentialField> fields_;
  bool tried_ = false;
  std::optional<ApiProblem> problem_;

  DialogHeader* header_;
  QLabel* intro_;
  Callout* beforeStart_;
  QWidget* keys_;
  GroupTitle* keysTitle_;
  QCheckBox* sandbox_;
  QLabel* sandboxHint_;
  Callout* sandboxWarning_;
  CredentialInputs* credentials_;
  QLabel* connectedAs_;
  GroupTitle* atCheckout_;
  QLabel* displayNameLabel_;
  QLineEdit* displayName_;
  QLabel* minLabel_;
  QLineEdit* min_;
  QLabel* minHint_;
  QLabel* minError_;
  QLabel* maxLabel_;
  QLineEdit* max_;
  QLabel* maxHint_;
  QLabel* maxError_;
  QCheckBox* emi_;
  QLabel* emiHint_;
  QWidget* bank_;
  QLabel* instructionsLabel_;
  QPlainTextEdit* instructions_;
  QLabel* instructionsHint_;
  QWidget* needs_;
  GroupTitle* needsTitle_;
  QLabel* noIpn_;
  CopyField* ipn_;
  QLabel* ipnState_;
  CopyField* egress_;
  QLabel* needsNotes_;
  Callout* problemCallout_;
  DialogTail* tail_ = nullptr;
};

// True once a save went through; false when cancelled or when the screen went meanwhile.
QCoro::Task<bool> showGatewayDialog(QWidget* screen, GatewayCommands commands, api::GatewayCatalogueEntryDto entry,
                                    std::optional<api::PaymentConnectionDto> existing);

}  // namespace ivrelt
