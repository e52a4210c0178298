#pragma once
// The shop floor at a glance: today's takings and the cash in the open drawers, the latest
// counter sales, the open shifts and four standing figures, each leading to the page that
// explains it. One request; leaving the page drops the answer.
#include <QWidget>

#include <array>
#include <functional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/shop_floor/model/shop_overview.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class DataTable;
class EmptyState;
class PageStates;
class Panel;
class SfHeading;
class SfTable;
class StatCard;
class Watch;

class ShopOverviewScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  using Open = std::function<void(const QString& location)>;
  ShopOverviewScreen(ProviderContainer& container, Open open, QWidget* parent = nullptr);
  ~ShopOverviewScreen() override;

  // The parts tests drive.
  PageStates* states() const { return states_; }
  EmptyState* forbidden() const { return forbidden_; }
  QWidget* shownPart() const;
  SfHeading* heading() const { return heading_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* sellButton() const { return sell_; }
  const std::array<StatCard*, 8>& cards() const { return cards_; }
  SfTable* recentTable() const { return recent_; }
  EmptyState* noSales() const { return noSales_; }
  DataTable* shiftsTable() const { return shifts_; }
  QLabel* noShifts() const { return noShifts_; }
  QPushButton* allSalesButton() const { return allSales_; }
  QPushButton* registersButton() const { return registers_; }

 protected:
  void render() override;

 private:
  void follow();
  void go(const QString& route);

  ProviderContainer& container_;
  Open open_;
  PageAccess access_ = PageAccess::loading;
  bool canSell_ = false;
  std::array<QString, 8> routes_;
  QStackedWidget* pages_;
  EmptyState* forbidden_;
  PageStates* states_;
  QScrollArea* scroller_;
  SfHeading* heading_;
  QToolButton* refresh_;
  QPushButton* sell_;
  std::array<StatCard*, 8> cards_{};
  Panel* latestPanel_;
  Panel* shiftsPanel_;
  QPushButton* allSales_;
  QPushButton* registers_;
  QStackedWidget* recentPages_;
  SfTable* recent_;
  EmptyState* noSales_;
  QStackedWidget* shiftPages_;
  DataTable* shifts_;
  QLabel* noShifts_;
  Watch* accessWatch_;
  Watch* overviewWatch_;
};

}  // namespace ivrelt
