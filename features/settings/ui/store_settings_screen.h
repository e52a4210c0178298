#pragma once
// The store settings page: the heading with its refresh, and once the store record is there its
// three tabs (General, Branding & SEO, Checkout & delivery), each kept with its unsaved edits
// while another is shown. Without "store.read" it shows the forbidden state and asks nothing;
// without "store.update" every tab is read-only.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/settings/model/store_settings_data.h"

class QTabWidget;
class QToolButton;

namespace ivrelt {

class EmptyState;
class PageFrame;
class PageStates;
class Watch;

namespace settings {
class BrandingTab;
class CheckoutTab;
class GeneralTab;
}  // namespace settings

class StoreSettingsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit StoreSettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~StoreSettingsScreen() override;

  PageStates* states() const { return states_; }
  QTabWidget* tabs() const { return tabs_; }
  QToolButton* refreshButton() const { return refresh_; }
  settings::GeneralTab* general() const { return general_; }
  settings::BrandingTab* branding() const { return branding_; }
  settings::CheckoutTab* checkout() const { return checkout_; }

 protected:
  void render() override;

 private:
  void followAccess();
  void showStore();
  void makeTabs();

  ProviderContainer& container_;
  std::shared_ptr<settings::StoreSettingsCommands> commands_;
  settings::StoreSettingsAccess access_;
  PageFrame* frame_;
  QToolButton* refresh_;
  PageStates* states_;
  EmptyState* forbidden_;
  QWidget* content_;
  QTabWidget* tabs_ = nullptr;
  settings::GeneralTab* general_ = nullptr;
  settings::BrandingTab* branding_ = nullptr;
  settings::CheckoutTab* checkout_ = nullptr;
  Watch* watch_;
  Watch* storeWatch_;
  bool watchingStore_ = false;
};

}  // namespace ivrelt
