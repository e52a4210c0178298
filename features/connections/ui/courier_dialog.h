#pragma once
// Connects one courier or edits the shop's connection with it: keys, sandbox, the account's name,
// and for a connection the booking defaults, the pickup point from the courier's list and the
// status-update webhook secret. Its state is set once as it opens; its create or update goes
// out under the key of that opening. An issued secret lives only in this dialog, and goes with it.
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/shipping.h"
#include "core/ui/form_dialog.h"
#include "features/connections/model/courier_commands.h"
#include "features/connections/model/courier_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

namespace ivrelt {

class Callout;
class CopyField;
class CredentialInputs;
class GroupTitle;

inline constexpr int kCourierDialogWidth = 580;

class CourierDialog : public FormDialog {
  Q_OBJECT

 public:
  CourierDialog(QWidget* parent, CourierCommands commands, api::CourierCatalogueDto entry,
                std::optional<api::CourierConnectionDto> existing);

  bool editing() const { return existing_.has_value(); }
  CourierForm form() const;
  bool tried() const { return tried_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  bool secretIssued() const { return secret_.has_value(); }
  const std::optional<std::vector<api::PickupStoreDto>>& pickups() const { return pickups_; }

  QCoro::Task<> save();
  QCoro::Task<> fetchPickups();
  QCoro::Task<> issueSecret();

  QCheckBox* sandboxBox() const { return sandbox_; }
  Callout* sandboxWarning() const { return sandboxWarning_; }
  CredentialInputs* credentials() const { return credentials_; }
  QLabel* verifiedLine() const { return verified_; }
  QLineEdit* labelInput() const { return label_; }
  QWidget* defaultsGroup() const { return defaults_; }
  QLineEdit* pickupInput() const { return pickup_; }
  QPushButton* pickupButton() const { return fetch_; }
  QLabel* noPickups() const { return noPickups_; }
  QList<QRadioButton*> pickupChoices() const { return choices_; }
  QLineEdit* deliveryTypeInput() const { return deliveryType_; }
  QLabel* deliveryTypeHint() const { return deliveryHint_; }
  QLineEdit* weightInput() const { return weight_; }
  QLabel* weightError() const { return weightError_; }
  QWidget* updatesGroup() const { return updates_; }
  QLabel* lastUpdate() const { return lastUpdate_; }
  QPushButton* secretButton() const { return secretButton_; }
  CopyField* urlField() const { return url_; }
  CopyField* secretField() const { return secretField_; }
  Callout* secretWarning() const { return secretWarning_; }
  Callout* problemCallout() const { return problemCallout_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  void showPickups();

  CourierCommands commands_;
  api::CourierCatalogueDto entry_;
  std::optional<api::CourierConnectionDto> existing_;
  std::vector<CredentialField> fields_;
  bool tried_ = false;
  std::optional<ApiProblem> problem_;
  std::optional<std::vector<api::PickupStoreDto>> pickups_;
  bool fetching_ = false;
  std::optional<api::CourierWebhookSecretDto> secret_;

  DialogHeader* header_;
  QLabel* intro_;
  GroupTitle* keysTitle_;
  QCheckBox* sandbox_;
  QLabel* sandboxHint_;
  Callout* sandboxWarning_;
  CredentialInputs* credentials_;
  QLabel* verified_;
  GroupTitle* defaultsTitle_;
  QWidget* defaults_;
  QLabel* labelCaption_;
  QLineEdit* label_;
  QLabel* labelHint_;
  QWidget* pickupBlock_;
  QLabel* pickupCaption_;
  QLineEdit* pickup_;
  QLabel* pickupHint_;
  QPushButton* fetch_;
  QLabel* noPickups_;
  QScrollArea* pickupList_;
  QVBoxLayout* pickupColumn_;
  QList<QRadioButton*> choices_;
  QLabel* deliveryCaption_;
  QLineEdit* deliveryType_;
  QLabel* deliveryHint_;
  QLabel* weightCaption_;
  QLineEdit* weight_;
  QLabel* weightHint_;
  QLabel* weightError_;
  QWidget* updates_;
  GroupTitle* updatesTitle_;
  QLabel* lastUpdate_;
  QPushButton* secretButton_;
  CopyField* url_;
  CopyField* secretField_;
  Callout* secretWarning_;
  QLabel* instructions_;
  Callout* problemCallout_;
  DialogTail* tail_ = nullptr;
};

// True once a save went through; false when closed otherwise or when the screen went meanwhile.
QCoro::Task<bool> showCourierDialog(QWidget* screen, CourierCommands commands, api::CourierCatalogueDto entry,
                                    std::optional<api::CourierConnectionDto> existing);

}  // namespace ivrelt
