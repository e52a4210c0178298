#pragma once
// The Checkout & delivery tab: cash on delivery and its fee, the delivery charges, the zones with
// their own rates, the checkout switches and the storefront's contact buttons, saved as one
// settings write of what changed.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/store.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/settings/public/checkout_draft.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class Callout;
class FormDraft;
class FormRow;
class Panel;
class SaveBar;
class SettingSwitch;
class TabBody;
class ViewOnlyNotice;

namespace settings {

class StoreSettingsCommands;

// One zone's three inputs and its remove button; the row keeps its inputs when others go.
class ZoneRow : public Live<QWidget> {
  Q_OBJECT

 public:
  ZoneRow(const ZoneDraft& zone, std::function<bool(const ZoneRow&)> showsErrors, std::function<void(ZoneRow*)> remove,
          QWidget* parent = nullptr);
  ZoneDraft zone() const;
  FormDraft* form() const { return form_; }
  FormRow* nameRow() const { return name_; }
  FormRow* areasRow() const { return areas_; }
  FormRow* rateRow() const { return rate_; }
  QToolButton* removeButton() const { return remove_; }
  void setEditable(bool editable, const QString& currency);
  // The errors follow the tab's show-all flag too.
  void refreshErrors() { render(); }

 protected:
  void render() override;

 private:
  FormDraft* form_;
  FormRow* name_;
  FormRow* areas_;
  FormRow* rate_;
  QLabel* suffix_;
  QToolButton* remove_;
  std::function<bool(const ZoneRow&)> showsErrors_;
};

class CheckoutTab : public Live<QWidget> {
  Q_OBJECT

 public:
  CheckoutTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent = nullptr);
  ~CheckoutTab() override;

  // A record that differs from the last one is taken only while nothing is unsaved.
  void setStore(const api::StoreDto& store, bool canEdit);

  CheckoutDraft draft() const;
  const CheckoutDraft& initial() const { return initial_; }
  FormDraft* form() const { return form_; }
  FormRow* row(const QString& key) const;
  const QList<ZoneRow*>& zoneRows() const { return zones_; }
  QPushButton* addZoneButton() const { return addZone_; }
  SettingSwitch* codSwitch() const { return cod_; }
  SettingSwitch* dockMessengerSwitch() const { return dockMessenger_; }
  SettingSwitch* dockWhatsappSwitch() const { return dockWhatsapp_; }
  Callout* splitCallout() const { return split_; }
  Callout* handleWarning() const { return handleWarn_; }
  SaveBar* saveBar() const;
  ViewOnlyNotice* viewOnly() const { return viewOnly_; }
  bool showsAllErrors() const { return showAll_; }

 protected:
  void render() override;

 private:
  void load(const CheckoutDraft& draft);
  void addZoneRow(const ZoneDraft& zone);
  void removeZoneRow(ZoneRow* row);
  void setSwitch(bool CheckoutDraft::*field, bool on);
  void refresh();
  QCoro::Task<> save();

  ProviderContainer& container_;
  std::shared_ptr<StoreSettingsCommands> commands_;
  std::optional<api::StoreDto> store_;
  bool canEdit_ = false;
  bool showAll_ = false;
  CheckoutDraft initial_;
  CheckoutDraft switches_;
  FormDraft* form_;
  TabBody* body_;
  ViewOnlyNotice* viewOnly_;
  Panel* codPanel_;
  SettingSwitch* cod_;
  FormRow* codFee_;
  Panel* ratesPanel_;
  QLabel* ratesBody_;
  FormRow* inside_;
  FormRow* flat_;
  FormRow* free_;
  QList<QLabel*> suffixes_;
  Callout* split_;
  Panel* zonesPanel_;
  QPushButton* addZone_;
  QLabel* zonesBody_;
  QLabel* zonesNone_;
  QVBoxLayout* zoneList_;
  QList<ZoneRow*> zones_;
  Callout* cartNote_;
  Panel* fieldsPanel_;
  SettingSwitch* notes_;
  SettingSwitch* duplicates_;
  Panel* dockPanel_;
  QLabel* dockBody_;
  SettingSwitch* dockPhone_;
  Callout* phoneWarn_;
  SettingSwitch* dockMessenger_;
  FormRow* messengerId_;
  Callout* handleWarn_;
  SettingSwitch* dockWhatsapp_;
  FormRow* whatsappText_;
  Callout* whatsappWarn_;
};

}  // namespace settings
}  // namespace ivrelt
