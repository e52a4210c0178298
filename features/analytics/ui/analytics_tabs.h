/*
 * Declares widgets that are steered from outside by one call, follow(), which takes a key or
 * nothing. The constructors build all child widgets, and the show methods refill those same
 * objects, so the pointers handed out by the accessors stay the same for the life of the tab. The
 * orders tab watches two providers under one range, and the other two watch one each. Everything
 * the show methods need is the container and the stored key; no answer is kept in a field.
 */
#pragma once
// The three tabs of the analytics screen. Each watches its providers for one key only while it
// is shown (`follow`), keeps its widgets, and fills them from the answer; the last answer stays
// while a reload runs and after one failed.
#include <QWidget>

#include <optional>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/analytics/model/analytics_rules.h"

class QLabel;

namespace ivrelt {

// Forward declarations are enough because the classes below hold and return only pointers. Code
// that uses what an accessor returns has to include that widget's own header.
class CardRow;
class ChartLegend;
class CountList;
class LineChart;
class OutcomeList;
class PageStates;
class Panel;
class AnalyticsPair;
class RevenueChart;
class SfTable;
class SourceList;
class PnlStatementView;
class StatusDonut;
class Watch;

// Statistics and sources load and fail separately, hence two PageStates and two show methods for a
// single range.
class AnalyticsOrdersTab : public Live<QWidget> {
  Q_OBJECT

 public:
  AnalyticsOrdersTab(ProviderContainer& container, QWidget* parent = nullptr);
  // Watches the figures of `range`, or nothing.
  void follow(std::optional<AnalyticsRange> range);
  PageStates* states() const { return states_; }
  PageStates* sourcesStates() const { return sourcesStates_; }
  CardRow* cards() const { return cards_; }
  QLabel* currencies() const { return currencies_; }
  SourceList* sources() const { return sources_; }
  AnalyticsPair* pair() const { return pair_; }

 protected:
  void render() override;

 private:
  void showStats();
  void showSources();

  // Held by reference, not owned: the container must outlive the tab, as the retry and watch
  // callbacks use it long after construction.
  ProviderContainer& container_;
  // Empty means nothing is followed; the show methods and retries then return without reading a
  // provider.
  std::optional<AnalyticsRange> range_;
  Watch* watch_;
  PageStates* states_;
  CardRow* cards_;
  QLabel* currencies_;
  AnalyticsPair* pair_;
  Panel* revenuePanel_;
  Panel* statusPanel_;
  RevenueChart* revenue_;
  StatusDonut* donut_;
  Panel* sourcesPanel_;
  PageStates* sourcesStates_;
  SourceList* sources_;
};

// One report fills the cards, statement, trend and product table together, so a single PageStates
// covers the whole tab.
class PnlTab : public Live<QWidget> {
  Q_OBJECT

 public:
  PnlTab(ProviderContainer& container, QWidget* parent = nullptr);
  void follow(std::optional<AnalyticsRange> range);
  PageStates* states() const { return states_; }
  CardRow* headCards() const { return head_; }
  CardRow* countCards() const { return counts_; }
  QLabel* coverage() const { return coverage_; }
  QLabel* otherCurrency() const { return otherCurrency_; }
  PnlStatementView* statement() const { return statement_; }
  LineChart* trend() const { return trend_; }
  Panel* productsPanel() const { return productsPanel_; }
  SfTable* products() const { return products_; }

 protected:
  void render() override;

 private:
  void show();

  ProviderContainer& container_;
  std::optional<AnalyticsRange> range_;
  Watch* watch_;
  PageStates* states_;
  CardRow* head_;
  QLabel* coverage_;
  QLabel* otherCurrency_;
  Panel* statementPanel_;
  PnlStatementView* statement_;
  Panel* trendPanel_;
  LineChart* trend_;
  CardRow* counts_;
  Panel* productsPanel_;
  SfTable* products_;
};

// Keyed by a number of days instead of a range; otherwise it follows, renders and shows like the
// profit tab.
class FraudTab : public Live<QWidget> {
  Q_OBJECT

 public:
  FraudTab(ProviderContainer& container, QWidget* parent = nullptr);
  // Watches the report for a day count, or nothing.
  void follow(std::optional<int> count);
  PageStates* states() const { return states_; }
  QLabel* note() const { return note_; }
  CardRow* cards() const { return cards_; }
  Panel* chartPanel() const { return chartPanel_; }
  LineChart* chart() const { return chart_; }
  CountList* reasons() const { return reasons_; }
  CountList* rules() const { return rules_; }
  Panel* outcomesPanel() const { return outcomesPanel_; }
  OutcomeList* outcomes() const { return outcomes_; }

 protected:
  void render() override;

 private:
  void show();

  ProviderContainer& container_;
  std::optional<int> count_;
  Watch* watch_;
  PageStates* states_;
  QLabel* note_;
  CardRow* cards_;
  Panel* chartPanel_;
  LineChart* chart_;
  Panel* reasonsPanel_;
  CountList* reasons_;
  Panel* rulesPanel_;
  CountList* rules_;
  Panel* outcomesPanel_;
  OutcomeList* outcomes_;
};

}  // namespace ivrelt
