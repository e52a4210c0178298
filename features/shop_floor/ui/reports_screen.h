#pragma once
// The shop's reports: the counter's (or every channel's) sales over chosen days with their
// charts and breakdowns, the shelf's value with what to reorder and what does not sell, and how
// long the stock has sat. Each section loads and fails on its own; every breakdown of the first
// two saves as CSV.
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "core/ui/shop_floor.h"
#include "features/shop_floor/model/shop_overview.h"
#include "features/shop_floor/model/shop_reports.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace ivrelt {

class BarChart;
class ChoiceRow;
class EmptyState;
class PageStates;
class Panel;
class StatCard;
class Watch;

inline constexpr int kReportBarsAnimationMs = 150;

class ReportsScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  using Open = std::function<void(const QString& location)>;
  ReportsScreen(ProviderContainer& container, Open open, QWidget* parent = nullptr);
  ~ReportsScreen() override;

  const SalesReportKey& key() const { return key_; }
  void setKey(const SalesReportKey& key);

  // A table of the page and what its panel shows instead when it has no rows.
  struct TablePanel {
    Panel* panel = nullptr;
    QLabel* hint = nullptr;
    QLabel* nothing = nullptr;
    SfTable* table = nullptr;
  };

  // The parts tests drive.
  EmptyState* forbidden() const { return forbidden_; }
  QWidget* shownPart() const;
  SfHeading* heading() const { return heading_; }
  QPushButton* ledgersButton() const { return ledgers_; }
  ChoiceRow* channelChoice() const { return channels_; }
  SfRangePicker* rangePicker() const { return picker_; }
  PageStates* salesStates() const { return salesStates_; }
  PageStates* stockStates() const { return stockStates_; }
  PageStates* ageStates() const { return ageStates_; }
  const std::array<StatCard*, 8>& salesCards() const { return salesCards_; }
  QLabel* uncostedNote() const { return uncosted_; }
  BarChart* dayBars() const { return dayBars_; }
  BarChart* hourBars() const { return hourBars_; }
  const TablePanel& breakdown(Breakdown which) const { return breakdowns_[static_cast<std::size_t>(which)]; }
  const TablePanel& topProducts() const { return top_; }
  const std::array<StatCard*, 4>& stockCards() const { return stockCards_; }
  const TablePanel& reorder() const { return reorder_; }
  const TablePanel& notSelling() const { return notSelling_; }
  const std::vector<StatCard*>& agingCards() const { return agingCards_; }
  const TablePanel& oldest() const { return oldest_; }
  const TablePanel& noCost() const { return noCost_; }
  // The CSV button of each export, in the order of ShopReportExport.
  QPushButton* csvButton(const api::ShopReportExport& kind) const;

 protected:
  void render() override;

 private:
  void follow();
  void watchKey();
  void showSales(const PosStrings& strings);
  void showStock(const PosStrings& strings);
  void showAge(const PosStrings& strings);
  StatCard* addAgingCard();
  QPushButton* makeCsv(const api::ShopReportExport& kind, QWidget* parent);
  QCoro::Task<> exportCsv(api::ShopReportExport kind);
  TablePanel makeTablePanel(std::vector<SfColumn> columns, std::function<void(const QString&)> onTap,
                            QList<QWidget*> actions, bool hint, QWidget* parent);
  void go(const std::optional<QString>& route);

  ProviderContainer& container_;
  Open open_;
  std::function<QDate()> today_;
  SalesReportKey key_;
  PageAccess access_ = PageAccess::loading;

  QStackedWidget* pages_;
  EmptyState* forbidden_;
  QScrollArea* scroller_;
  SfHeading* heading_;
  QPushButton* ledgers_;
  ChoiceRow* channels_;
  SfRangePicker* picker_;
  std::vector<std::pair<api::ShopReportExport, QPushButton*>> csv_;

  PageStates* salesStates_;
  std::array<StatCard*, 8> salesCards_{};
  QLabel* uncosted_;
  Panel* dayPanel_;
  BarChart* dayBars_;
  Panel* hourPanel_;
  BarChart* hourBars_;
  std::array<TablePanel, 5> breakdowns_{};
  TablePanel top_;

  QLabel* shelfTitle_;
  PageStates* stockStates_;
  std::array<StatCard*, 4> stockCards_{};
  TablePanel reorder_;
  TablePanel notSelling_;

  PageStates* ageStates_;
  Panel* agePanel_;
  QLabel* ageHint_;
  QWidget* agingRow_;
  std::vector<StatCard*> agingCards_;
  TablePanel oldest_;
  TablePanel noCost_;

  Watch* accessWatch_;
  Watch* contextWatch_;
  Watch* salesWatch_;
  std::vector<SalesReportKey> heldKeys_;
  Watch* reportsWatch_;
};

}  // namespace ivrelt
