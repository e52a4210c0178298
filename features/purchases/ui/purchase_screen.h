#pragma once
// One purchase order: its lines with what has arrived, the money on it, its dates and note, the
// payments against it, and the actions its status allows (edit, place, receive, review prices,
// return, cancel) on the kit's detail frame.
#include <QWidget>

#include <memory>
#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/purchases/model/purchase_commands.h"
#include "features/purchases/model/purchase_detail.h"

class QPushButton;

namespace ivrelt {

class BusyButton;
class ContainerInvalidator;
class DetailFrame;
class Feedback;
class PageStates;
class Panel;
class RowList;
class SfTable;
class Watch;

class PurchaseScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  struct Setup {
    OpenRoute open;
    PurchaseLaunchers launchers = standInLaunchers();
    // The screen's own over itself when none is given.
    Feedback* feedback = nullptr;
  };

  PurchaseScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent = nullptr);
  ~PurchaseScreen() override;

  const std::optional<PurchaseActions>& actions() const { return actions_; }
  QWidget* shownPart() const;
  DetailFrame* frame() const { return frame_; }
  QPushButton* editButton() const { return edit_; }
  BusyButton* placeButton() const { return place_; }
  BusyButton* receiveButton() const { return receive_; }
  BusyButton* reviewButton() const { return review_; }
  BusyButton* returnButton() const { return return_; }
  BusyButton* cancelButton() const { return cancel_; }
  RowList* moneyList() const { return money_; }
  Panel* paymentsPanel() const { return paymentsPanel_; }
  // The money panel's rows as shown, "label=value" each.
  QStringList moneyTexts() const;

 protected:
  void render() override;

 private:
  const api::PurchaseOrderDetailDto* order() const;
  QString currency() const;
  void fill(const PosStrings& strings, const api::PurchaseOrderDetailDto& order);

  ProviderContainer& container_;
  QString id_;
  OpenRoute open_;
  std::unique_ptr<Feedback> ownFeedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  PurchaseCommands* commands_;
  std::optional<PurchaseActions> actions_;

  PageStates* states_;
  DetailFrame* frame_;
  QPushButton* edit_;
  BusyButton* place_;
  BusyButton* receive_;
  BusyButton* review_;
  BusyButton* return_;
  BusyButton* cancel_;
  Panel* itemsPanel_;
  SfTable* items_;
  Panel* paymentsPanel_;
  SfTable* payments_;
  Panel* moneyPanel_;
  RowList* money_;
  Panel* detailsPanel_;
  RowList* details_;
  Watch* watch_;
};

}  // namespace ivrelt
