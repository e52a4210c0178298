#pragma once
// The accounts page on "/accounts": the books as the service keeps them, in nine tabs, the
// period chips of the two period statements, and the refresh of every tab.
#include <QWidget>

#include <memory>

#include "core/format/day_range.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/accounts/model/accounts_view.h"

class QToolButton;

namespace ivrelt {

class AccountsCommands;
class AccountsTabHost;
class ShownPageStack;
class AgingPanel;
class BalanceSheetPanel;
class ChoiceRow;
class ContainerInvalidator;
class CouriersPanel;
class EmptyState;
class OverviewPanel;
class PageFrame;
class PdfJobsPanel;
class PnlPanel;
class TransfersPanel;
class VatPanel;
class Watch;
class WidgetFeedback;

class AccountsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit AccountsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~AccountsScreen() override;

  AccountsTab tab() const { return tab_; }
  AccountsPeriod period() const { return period_; }
  void selectTab(AccountsTab tab);
  void selectPeriod(AccountsPeriod period);
  // Every tab's data again, in the screen's order; what is shown stays until its answer.
  void refresh();
  AccountsCommands* commands() const { return commands_; }
  // What the shown tab shows: its spinner, its failure or its content.
  TabShows shown() const;

 protected:
  void render() override;

 private:
  void watchTab();
  void showTab();
  AccountsTabHost* host(AccountsTab tab) const;

  ProviderContainer& container_;
  AccountsTab tab_ = AccountsTab::overview;
  AccountsPeriod period_ = AccountsPeriod::thisMonth;
  AccountsPage page_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  AccountsCommands* commands_;

  PageFrame* frame_;
  QToolButton* refresh_;
  ShownPageStack* pages_;
  QWidget* loading_;
  EmptyState* forbidden_;
  QWidget* body_;
  ChoiceRow* tabs_;
  ChoiceRow* periods_;
  ShownPageStack* tabStack_;
  std::vector<AccountsTabHost*> hosts_;
  OverviewPanel* overview_;
  PnlPanel* pnl_;
  CouriersPanel* couriers_;
  TransfersPanel* transfers_;
  BalanceSheetPanel* balance_;
  AgingPanel* receivables_;
  AgingPanel* payables_;
  VatPanel* vat_;
  PdfJobsPanel* pdf_;
  Watch* pageWatch_;
  Watch* tabWatch_;
};

}  // namespace ivrelt
