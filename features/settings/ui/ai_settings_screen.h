#pragma once
// The AI key page: whether the shop's key is connected and how it ends, and for a member who may
// change the store the key field, the model, Save, Check it works and Remove key. Without
// "store.read" it shows the forbidden state and asks nothing. The typed key never outlives the
// page.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/settings/model/ai_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace ivrelt {

class BusyButton;
class EmptyState;
class PageFrame;
class PageStates;
class Panel;
class StatusBadge;
class Watch;

class AiSettingsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit AiSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AiSettingsScreen() override;

  PageStates* states() const { return states_; }
  QLineEdit* keyField() const { return key_; }
  QLabel* keyError() const { return keyError_; }
  QComboBox* modelChoice() const { return model_; }
  BusyButton* saveButton() const { return save_; }
  BusyButton* testButton() const { return test_; }
  BusyButton* removeButton() const { return remove_; }
  StatusBadge* statusBadge() const { return badge_; }
  QLabel* endingLine() const { return ending_; }
  QWidget* editor() const { return editor_; }
  const std::optional<QString>& chosenModel() const { return chosen_; }

 protected:
  void render() override;

 private:
  void followAccess();
  void showSettings();
  QCoro::Task<> save();
  QCoro::Task<> test();
  QCoro::Task<> remove();

  ProviderContainer& container_;
  std::shared_ptr<settings::AiCommands> commands_;
  settings::AiAccess access_;
  // Set once, from the first settings shown: a reload keeps the member's choice.
  std::optional<QString> chosen_;
  bool configured_ = false;
  std::optional<QString> keyProblem_;
  PageFrame* frame_;
  QToolButton* refresh_;
  PageStates* states_;
  EmptyState* forbidden_;
  Panel* panel_;
  StatusBadge* badge_;
  QLabel* ending_;
  QWidget* editor_;
  QLabel* keyCaption_;
  QLineEdit* key_;
  QLabel* keyError_;
  QLabel* modelCaption_;
  QComboBox* model_;
  QLabel* getKey_;
  BusyButton* save_;
  BusyButton* test_;
  BusyButton* remove_;
  Watch* watch_;
  Watch* settingsWatch_;
  bool watchingSettings_ = false;
};

}  // namespace ivrelt
