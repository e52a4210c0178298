/*
 * Declares the dashboard body and the two widgets it is assembled from, a banner with a retry
 * button and a pair of panels that changes direction with the width. HomeBody takes its data
 * through setInput() as one HomeBodyInput and reports taps through the two callbacks given at
 * construction. The raw pointers are child widgets created in the constructors; the lists kept
 * beside them hold what the last render showed.
 */
#pragma once
// The Home dashboard's body for one dashboard value.
#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/home.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/live.h"
#include "core/ui/tone.h"
#include "features/home/model/home_figures.h"

class QBoxLayout;
class QLabel;
class QPushButton;

namespace ivrelt {

class BarChart;
class ElidedLabel;
class Panel;
class RevenueChart;
class RowList;
class StatCard;
class StatusDonut;
class WrapGrid;

// A message in a tone's colours with a "Try again" button.
class HomeBanner : public Live<QFrame> {
  Q_OBJECT

 public:
  // The tone is fixed for the banner's life. An empty retry is allowed and leaves the button
  // without effect.
  HomeBanner(Tone tone, std::function<void()> retry, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  void setRetryLabel(const QString& label);
  QString message() const;

 protected:
  void render() override;

 private:
  Tone tone_;
  QLabel* icon_;
  QLabel* message_;
  QPushButton* retry_;
};

// Two panels side by side (with weights) on a wide body, else one above the other; one alone
// takes the full width.
class PanelPair : public QWidget {
  Q_OBJECT

 public:
  // The weights count only when the panels are side by side. Both panels become children of the
  // pair.
  PanelPair(QWidget* first, QWidget* second, int firstWeight, int secondWeight, QWidget* parent = nullptr);
  void setShown(bool first, bool second);
  // Expects the width available to the pair, which HomeBody takes from itself because the pair's
  // own may lag behind.
  void fitWidth(int width);
  PairLayout layout() const { return layout_; }

 private:
  QWidget* first_;
  QWidget* second_;
  int firstWeight_;
  int secondWeight_;
  // Both start false, so the layout is none until setShown() is called.
  bool firstShown_ = false;
  bool secondShown_ = false;
  QBoxLayout* box_;
  PairLayout layout_ = PairLayout::none;
};

// Everything one render needs, replaced as a whole so that the figures, the flags and the access
// belong together.
struct HomeBodyInput {
  api::AppHomeDto dashboard;
  bool stale = false;
  bool twoStepOff = false;
  // Decides the reports entry and the guarded KPI routes; none while it is still loading.
  std::optional<ShopAccess> access;
};

class AttentionTile;

class HomeBody : public Live<QWidget> {
  Q_OBJECT

 public:
  HomeBody(OpenRoute open, std::function<void()> retry, QWidget* parent = nullptr);
  void setInput(HomeBodyInput input);

  // For tests: what is shown.
  bool showsTwoStep() const;
  bool showsStale() const;
  std::optional<QString> unavailableBanner() const;
  const std::vector<AttentionItem>& tiles() const { return tiles_; }
  // What takes the place of the tiles when there are none; none here means neither card is shown.
  enum class EmptyGrid { none, caughtUp, noQueues };
  EmptyGrid emptyGrid() const;
  const std::vector<KpiCard>& kpis() const { return kpis_; }
  // Returns the whole pool, hidden cards included; the number in use is the size of kpis().
  std::vector<StatCard*> kpiWidgets() const { return kpiWidgets_; }
  WrapGrid* kpiGrid() const { return kpiGrid_; }
  PanelPair* chartsPair() const { return charts_; }
  PanelPair* listsPair() const { return lists_; }
  bool showsReports() const;
  RowList* orderList() const { return orders_; }
  WrapGrid* tileGrid() const { return tileGrid_; }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  OpenRoute open_;
  std::function<void()> retry_;
  // Empty until the first setInput(); render() then stops after the fixed texts.
  std::optional<HomeBodyInput> input_;
  // Entry i is shown by tileWidgets_[i], and kpis_ pairs with kpiWidgets_ the same way. Each
  // render replaces both lists.
  std::vector<AttentionItem> tiles_;
  std::vector<KpiCard> kpis_;

  QFrame* twoStep_;
  QLabel* twoStepIcon_;
  QLabel* twoStepTitle_;
  QLabel* twoStepBody_;
  QPushButton* twoStepAction_;
  HomeBanner* stale_;
  HomeBanner* unavailable_;
  QLabel* heading_;
  WrapGrid* tileGrid_;
  std::vector<AttentionTile*> tileWidgets_;
  QFrame* caughtUp_;
  QLabel* caughtUpIcon_;
  QLabel* caughtUpTitle_;
  QLabel* caughtUpBody_;
  QFrame* noQueues_;
  QLabel* noQueuesIcon_;
  QLabel* noQueuesTitle_;
  WrapGrid* kpiGrid_;
  std::vector<StatCard*> kpiWidgets_;
  Panel* revenuePanel_;
  RevenueChart* revenue_;
  Panel* statusPanel_;
  StatusDonut* donut_;
  PanelPair* charts_;
  TapRow* reports_;
  QLabel* reportsIcon_;
  QLabel* reportsTitle_;
  QLabel* reportsSubtitle_;
  QLabel* reportsChevron_;
  Panel* topPanel_;
  TopProductsList* top_;
  Panel* ordersPanel_;
  QPushButton* seeAll_;
  RowList* orders_;
  PanelPair* lists_;
};

}  // namespace ivrelt
