/*
 * Declares a form widget that takes a shop record through setStore() and keeps its texts in a
 * FormDraft shared with the rows and text areas. The draft the form started from stays beside the
 * one being edited, so the two can be compared. Saving, changing the status and changing the sales
 * channel are separate coroutines, which can each outlast the click that started them.
 */
#pragma once
// The General tab: the shop's name, tagline, description, contact, address and closed message,
// saved together; the shop's status and the tenant's sales channel, which act at once.
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/store.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/settings/model/general_draft.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class BusyButton;
class FormDraft;
class FormRow;
class FormTextArea;
class InfoRow;
class Panel;
class SaveBar;
class StatusBadge;
class TabBody;
class ViewOnlyNotice;
class Watch;

namespace settings {

class StoreSettingsCommands;

class GeneralTab : public Live<QWidget> {
  Q_OBJECT

 public:
  GeneralTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent = nullptr);
  ~GeneralTab() override;

  // A record that differs from the last one is taken only while nothing is unsaved.
  void setStore(const api::StoreDto& store, bool canEdit);

  GeneralDraft draft() const;
  const GeneralDraft& initial() const { return initial_; }
  FormDraft* form() const { return form_; }
  // An unknown key gives nullptr, because QMap::value() falls back to a default-constructed
  // pointer.
  FormRow* row(const QString& key) const { return rows_.value(key); }
  SaveBar* saveBar() const;
  ViewOnlyNotice* viewOnly() const { return viewOnly_; }
  StatusBadge* statusBadge() const { return badge_; }
  BusyButton* statusButton() const { return statusButton_; }
  Panel* channelPanel() const { return channelPanel_; }
  const QList<QPushButton*>& channelButtons() const { return channels_; }

 protected:
  void render() override;

 private:
  void load(const GeneralDraft& draft);
  void refresh();
  void showTenant();
  void chooseChannel(int index);
  QCoro::Task<> save();
  QCoro::Task<> changeStatus();
  // The channel is taken by value, so the coroutine owns its copy across suspensions.
  QCoro::Task<> changeChannel(QString channel);

  // Held by reference, so the container has to outlive the tab.
  ProviderContainer& container_;
  std::shared_ptr<StoreSettingsCommands> commands_;
  // Starts empty, so code that reads it has to allow for no record yet.
  std::optional<api::StoreDto> store_;
  bool canEdit_ = false;
  GeneralDraft initial_;
  // The plain pointers from here on have no default value; the constructor has to set them before
  // they are read.
  FormDraft* form_;
  TabBody* body_;
  ViewOnlyNotice* viewOnly_;
  QMap<QString, FormRow*> rows_;
  FormTextArea* description_;
  FormTextArea* closed_;
  QLabel* descriptionHint_;
  QLabel* closedHint_;
  Panel* identity_;
  Panel* contact_;
  Panel* address_;
  Panel* status_;
  Panel* closedPanel_;
  Panel* fixed_;
  StatusBadge* badge_;
  QLabel* statusText_;
  BusyButton* statusButton_;
  Panel* channelPanel_;
  QLabel* channelText_;
  QWidget* channelProgress_;
  QList<QPushButton*> channels_;
  InfoRow* currency_;
  InfoRow* timezone_;
  InfoRow* slug_;
  QLabel* fixedBody_;
  Watch* tenantWatch_;
};

}  // namespace settings
}  // namespace ivrelt
