#pragma once
// The analytics screen on /analytics: the tabs the member may see (profit and loss, orders, the
// fraud report), the period chips shared by them, and a refresh of the tab shown.
#include <QWidget>

#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/analytics/model/analytics_rules.h"

class QStackedWidget;
class QToolButton;

namespace ivrelt {

class ChoiceRow;
class EmptyState;
class FraudTab;
class AnalyticsOrdersTab;
class PageFrame;
class PnlTab;
class Watch;

class AnalyticsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit AnalyticsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // What the user can do, as the switch, the chips and the refresh button do it.
  void chooseTab(AnalyticsTab tab);
  void chooseRange(AnalyticsRange range);
  void refresh();

  std::optional<AnalyticsTab> tab() const { return tab_; }
  // The spinner while the access loads, the lock without a tab, else the body.
  QWidget* shownPart() const;
  EmptyState* forbidden() const { return forbidden_; }
  ChoiceRow* tabSwitch() const { return switch_; }
  ChoiceRow* periods() const { return periods_; }
  QToolButton* refreshButton() const { return refresh_; }
  AnalyticsOrdersTab* ordersTab() const { return orders_; }
  PnlTab* pnlTab() const { return pnl_; }
  FraudTab* fraudTab() const { return fraud_; }

 protected:
  void render() override;

 private:
  // Points the current tab at the current key and lets the others go.
  void follow();

  ProviderContainer& container_;
  std::optional<ShopAccess> access_;
  bool accessKnown_ = false;
  std::optional<AnalyticsTab> chosen_;
  std::optional<AnalyticsTab> tab_;
  AnalyticsRange range_ = AnalyticsRange::days30;
  // The fraud tab's day count of the last build, which its refresh invalidates.
  int fraudCount_ = 0;
  PageFrame* frame_;
  QToolButton* refresh_;
  QStackedWidget* parts_;
  QWidget* loading_;
  EmptyState* forbidden_;
  QWidget* body_;
  ChoiceRow* switch_;
  ChoiceRow* periods_;
  QStackedWidget* tabs_;
  PnlTab* pnl_;
  AnalyticsOrdersTab* orders_;
  FraudTab* fraud_;
  Watch* watch_;
};

}  // namespace ivrelt
