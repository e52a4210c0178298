#pragma once
// The pieces the analytics tabs are laid out with: a row of stat cards whose columns follow the
// width, two panels side by side or stacked, a legend, and the short lists of the tabs. Each
// relayouts on resize from the pure layout rules of the model; rows are made once and reused.
#include <QWidget>

#include <vector>

#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "core/ui/wrap_grid.h"
#include "features/analytics/model/analytics_rules.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ivrelt {

class StatCard;

// `count` stat cards, `wide` columns a row from 1100 px, 3 from 700, else 2.
class CardRow : public WrapGrid {
  Q_OBJECT

 public:
  CardRow(int count, int wide, QWidget* parent = nullptr);
  void setCards(const std::vector<AnalyticsCard>& cards);
  const std::vector<StatCard*>& cards() const { return cards_; }

 private:
  std::vector<StatCard*> cards_;
};

// Two panels, the first taking `flex` parts of the width beside the second's one from 1000 px.
class AnalyticsPair : public QWidget {
  Q_OBJECT

 public:
  AnalyticsPair(QWidget* first, QWidget* second, int flex, QWidget* parent = nullptr);
  bool sideBySide() const { return side_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(int width);
  QBoxLayout* box_;
  int flex_;
  bool side_ = false;
};

// Dots of 10 px in their colour, each before its label, entries 14 apart, wrapping.
class ChartLegend : public Live<QWidget> {
  Q_OBJECT

 public:
  struct Entry {
    QColor AppColors::*colour;
    const char* key;
  };
  ChartLegend(std::vector<Entry> entries, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  std::vector<Entry> entries_;
  std::vector<QLabel*> labels_;
};

// Label on the left taking the rest of the width, the count on the right in equal-width digits.
class CountList : public QWidget {
  Q_OBJECT

 public:
  explicit CountList(QWidget* parent = nullptr);
  void setRows(const std::vector<CountRow>& rows);
  int shownRows() const { return shown_; }
  QString labelAt(int row) const;

 private:
  QWidget* makeRow();
  QVBoxLayout* lines_;
  std::vector<QWidget*> rows_;
  int shown_ = 0;
};

// The order sources: label, a bar of its share of the top source, orders, revenue.
class SourceList : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit SourceList(QWidget* parent = nullptr);
  void setRows(std::vector<SourceRow> rows);
  int shownRows() const { return shown_; }
  // The bar widths as laid out at the present size.
  std::vector<double> barWidths() const;

 protected:
  void render() override;

 private:
  QWidget* makeRow();
  class Bar;
  static Bar* barOf(QWidget* row);
  QLabel* nothing_;
  QVBoxLayout* lines_;
  std::vector<QWidget*> rows_;
  std::vector<SourceRow> data_;
  int shown_ = 0;
};

// Title, the line under it, the value at the right.
class OutcomeList : public QWidget {
  Q_OBJECT

 public:
  explicit OutcomeList(QWidget* parent = nullptr);
  void setRows(const std::vector<OutcomeRow>& rows);
  int shownRows() const { return shown_; }

 private:
  QWidget* makeRow();
  QVBoxLayout* lines_;
  std::vector<QWidget*> rows_;
  int shown_ = 0;
};

// The profit-and-loss statement: label and amount a line, subtotals in the title style, a divider.
class PnlStatementView : public QWidget {
  Q_OBJECT

 public:
  explicit PnlStatementView(QWidget* parent = nullptr);
  void setLines(const std::vector<PnlLine>& lines);
  // The labels shown, "" for the divider.
  QStringList shownLabels() const;

 private:
  QWidget* makeRow();
  QVBoxLayout* lines_;
  std::vector<QWidget*> rows_;
  std::vector<PnlLine> shown_;
  std::vector<int> styled_;
};

}  // namespace ivrelt
