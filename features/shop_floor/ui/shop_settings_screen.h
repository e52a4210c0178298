#pragma once
// The counter's shop settings: the receipt, what a cashier may do at the till, the default stock
// location of new purchase orders and how received stock is priced. Members who may not manage
// the shop see the same settings read-only; a save makes the till load its context again.
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/shop_floor/model/shop_overview.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class Callout;
class EmptyState;
class FormDraft;
class FormTextArea;
class Invalidator;
class PageFrame;
class Panel;
class PageStates;
class SaveBar;
class SettingSwitch;
class Watch;

class ShopSettingsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit ShopSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~ShopSettingsScreen() override;

  // The parts tests drive.
  FormDraft* draft() const { return draft_; }
  PageStates* states() const { return states_; }
  EmptyState* forbidden() const { return forbidden_; }
  QWidget* shownPart() const;
  SaveBar* saveBar() const { return saveBar_; }
  Callout* readOnlyNote() const { return readOnly_; }
  QToolButton* refreshButton() const { return refresh_; }
  const std::vector<QRadioButton*>& paperRows() const { return paperRows_; }
  FormTextArea* headerInput() const { return header_; }
  FormTextArea* footerInput() const { return footer_; }
  QLineEdit* capInput() const { return cap_; }
  QLineEdit* marginInput() const { return margin_; }
  // Logo, barcode, sell beyond stock, customer on every sale, editor on add.
  const std::array<SettingSwitch*, 5>& switches() const { return switches_; }
  QComboBox* locationChoice() const { return location_; }
  QComboBox* roundingChoice() const { return rounding_; }

 protected:
  void render() override;

 private:
  void follow();
  void settingsArrived();
  void syncInputs();
  void applyEditable();
  void showForm();
  QCoro::Task<> save();
  void discard();
  QLineEdit* percentInput(const QString& key, int digits, int max, QWidget* parent);

  ProviderContainer& container_;
  std::shared_ptr<Invalidator> invalidator_;
  PageAccess access_ = PageAccess::loading;
  bool edit_ = false;
  bool saving_ = false;
  // The body of a save whose outcome is not known: sent again, under the same key, by the next
  // press of Save; the form stays frozen until an outcome is known.
  std::optional<Json> held_;
  OpeningKey key_;
  std::optional<api::ShopSettingsDto> shown_;

  FormDraft* draft_;
  QStackedWidget* pages_;
  QWidget* blank_;
  EmptyState* forbidden_;
  PageFrame* frame_;
  QToolButton* refresh_;
  PageStates* states_;
  Callout* readOnly_;
  std::vector<std::pair<Panel*, const char*>> panels_;
  std::vector<std::pair<QLabel*, const char*>> texts_;
  QLabel* paperLabel_;
  QButtonGroup* paperGroup_;
  std::vector<QRadioButton*> paperRows_;
  std::vector<QLabel*> paperHints_;
  FormTextArea* header_;
  FormTextArea* footer_;
  QLineEdit* cap_;
  QLineEdit* margin_;
  std::array<SettingSwitch*, 5> switches_{};
  QComboBox* location_;
  QComboBox* rounding_;
  SaveBar* saveBar_;
  Watch* accessWatch_;
  Watch* settingsWatch_;
};

}  // namespace ivrelt
