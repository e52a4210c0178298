#pragma once
// The gateway payments page: the figures of the last 7, 30 or 90 days, the filter bar, and
// either the payments list with the picked payment beside it or the refunds sent back; a refresh
// (also F5) and the CSV export. The page checks "payments.read" itself before it asks anything.
#include <QIcon>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/transactions/model/transactions_view.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class BusyButton;
class ChoiceRow;
class ContainerInvalidator;
class DataTable;
class EmptyState;
class ListFrame;
class NoticeStrip;
class PageStates;
class PaymentDetailPanel;
class SfHeading;
class SfSearch;
class StatCard;
class TableModel;
class Watch;

enum class PaymentsAccess { loading, forbidden, open };

class TransactionsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  TransactionsScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~TransactionsScreen() override;

  const PaymentsPageState& state() const { return state_; }
  PaymentsAccess access() const { return access_; }
  // Makes the query the page's; paging keeps the filters, a new view drops the pick.
  void set(const PaymentsQuery& query);
  void select(const QString& paymentId);
  void setDays(int days);
  void pickDays(const QDate& first, const QDate& last);
  void refresh();
  QCoro::Task<> exportCsv();
  void openDatePicker();

  // The parts tests drive.
  SfHeading* heading() const { return heading_; }
  ChoiceRow* daySegments() const { return days_; }
  ChoiceRow* viewSegments() const { return views_; }
  QToolButton* refreshButton() const { return refresh_; }
  BusyButton* exportButton() const { return export_; }
  const std::vector<StatCard*>& statCards() const { return cards_; }
  QLabel* statsNote() const { return statsNote_; }
  NoticeStrip* pendingStrip() const { return alert_; }
  QToolButton* byMethodToggle() const { return byMethodToggle_; }
  DataTable* byMethodTable() const { return byMethod_; }
  SfSearch* searchField() const { return search_; }
  QComboBox* statusPicker() const { return status_; }
  QComboBox* methodPicker() const { return method_; }
  QComboBox* refundStatusPicker() const { return refundStatus_; }
  QPushButton* datesButton() const { return dates_; }
  QToolButton* clearDatesButton() const { return clearDates_; }
  ListFrame* paymentsFrame() const { return paymentsFrame_; }
  ListFrame* refundsFrame() const { return refundsFrame_; }
  TableModel* paymentRows() const { return paymentModel_; }
  TableModel* refundRows() const { return refundModel_; }
  PaymentDetailPanel* detailPanel() const { return panel_; }
  EmptyState* pickState() const { return pick_; }
  EmptyState* forbiddenState() const { return forbidden_; }

 protected:
  void render() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void follow();
  // Answers that land in one turn of the event loop (the figures, the list, the catalogue) are
  // drawn by one render after them rather than one each.
  void renderSoon();
  void renderStats(const PosStrings& strings, const GatewayLabel& label);
  void renderFilters(const PosStrings& strings, const GatewayLabel& label);
  void renderLists(const PosStrings& strings, const GatewayLabel& label);
  void showPanel();
  GatewayLabel gatewayLabel() const;

  ProviderContainer& container_;
  OpenRoute open_;
  QString iconsFor_;
  QIcon refreshIcon_;
  QIcon exportIcon_;
  bool renderQueued_ = false;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  PaymentsPageState state_;
  PaymentsAccess access_ = PaymentsAccess::loading;
  bool ordersRead_ = false;
  std::vector<api::PaymentRefundRowDto> shownRefunds_;

  QStackedWidget* pages_;
  QWidget* blank_;
  EmptyState* forbidden_;
  QWidget* body_;
  SfHeading* heading_;
  ChoiceRow* days_;
  QToolButton* refresh_;
  BusyButton* export_;
  PageStates* statsStates_;
  QWidget* cardsRow_;
  std::vector<StatCard*> cards_;
  QLabel* statsNote_;
  NoticeStrip* alert_;
  QToolButton* byMethodToggle_;
  TableModel* byMethodModel_;
  DataTable* byMethod_;
  ChoiceRow* views_;
  QLabel* refundStatusLabel_;
  QComboBox* refundStatus_;
  SfSearch* search_;
  QLabel* statusLabel_;
  QComboBox* status_;
  QLabel* methodLabel_;
  QComboBox* method_;
  QPushButton* dates_;
  QToolButton* clearDates_;
  QStackedWidget* lists_;
  QWidget* paymentsCard_;
  TableModel* paymentModel_;
  ListFrame* paymentsFrame_;
  QStackedWidget* detail_;
  EmptyState* pick_;
  PaymentDetailPanel* panel_ = nullptr;
  QWidget* refundsBox_;
  QLabel* refundsNote_;
  TableModel* refundModel_;
  ListFrame* refundsFrame_;
  Watch* accessWatch_;
  Watch* statsWatch_;
  Watch* listWatch_;
};

}  // namespace ivrelt
