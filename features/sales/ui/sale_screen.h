#pragma once
// One counter sale: its lines, refunds, money and details, with reprint, taking a returned sale's
// due off, adding items at the till and returning items.
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/sales/model/sale_detail.h"
#include "features/sales/ui/return_sheet.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class BusyButton;
class ContainerInvalidator;
class DetailFrame;
class InfoRow;
class PageStates;
class Panel;
class RowList;
class SaleCommands;
class StatusBadge;
class Watch;
class WidgetFeedback;

// A dense tile of the details panel: a title over a subtitle, tappable when given somewhere to go.
class SaleTile : public QWidget {
 public:
  explicit SaleTile(QWidget* parent = nullptr);
  void set(const QString& title, const QString& subtitle, std::function<void()> onTap);
  bool tappable() const { return static_cast<bool>(onTap_); }
  QString subtitle() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* title_;
  QLabel* subtitle_;
  std::function<void()> onTap_;
};

class SaleScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SaleScreen(ProviderContainer& container, QString id, OpenRoute open, QWidget* parent = nullptr);
  ~SaleScreen() override;

  const std::optional<SaleActions>& actions() const { return actions_; }
  SaleTile* customerTile() const { return customer_; }
  SaleTile* counterTile() const { return counter_; }
  RowList* moneyLines() const { return money_; }
  QWidget* shownPart() const;
  DetailFrame* frame() const { return frame_; }
  BusyButton* printButton() const { return print_; }
  BusyButton* releaseButton() const { return release_; }
  BusyButton* addButton() const { return add_; }
  QPushButton* returnButton() const { return return_; }
  // The sheet opened by the return button, while it is open.
  ReturnSheet* openSheet() const { return sheet_; }
  // Opens the return sheet over the loaded sale.
  void openReturn();

 protected:
  void render() override;

 private:
  QCoro::Task<> reprint();
  QCoro::Task<> releaseDue();
  QCoro::Task<> addItems();
  const api::SaleDetailDto* sale() const;
  void step(int by);
  void fill(const PosStrings& strings, const PosContext& pos, const api::SaleDetailDto& sale);

  ProviderContainer& container_;
  QString id_;
  OpenRoute open_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  SaleCommands* commands_;
  std::optional<SaleActions> actions_;
  QPointer<ReturnSheet> sheet_;

  PageStates* states_;
  DetailFrame* frame_;
  BusyButton* print_;
  BusyButton* release_;
  BusyButton* add_;
  QPushButton* return_;
  Panel* itemsPanel_;
  RowList* items_;
  Panel* refundsPanel_;
  RowList* refunds_;
  Panel* moneyPanel_;
  RowList* money_;
  Panel* detailsPanel_;
  SaleTile* customer_;
  InfoRow* owes_;
  InfoRow* cashier_;
  SaleTile* counter_;
  QLabel* note_;
  Watch* contextWatch_;
  Watch* saleWatch_;
};

}  // namespace ivrelt
