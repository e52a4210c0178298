#pragma once
// The rows dashboards list figures in: a share bar, the best sellers and one order. Each takes
// plain figures and a way to open a route, so screens other than the dashboards can show them.
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "l10n/strings.h"

class QLabel;
class QVBoxLayout;

namespace ivrelt {

class ElidedLabel;
class RowList;
class StatusBadge;

// A row that reacts to a click only while it has an action.
class TapRow : public QWidget {
  Q_OBJECT

 public:
  explicit TapRow(QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap);
  bool tappable() const { return static_cast<bool>(onTap_); }
  // A thin divider along the top edge, between rows of a list.
  void setDividerAbove(bool divider);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onTap_;
  bool divider_ = false;
};

class ShareBar : public QWidget {
  Q_OBJECT

 public:
  explicit ShareBar(ShareBarData data = {}, QWidget* parent = nullptr);
  void setData(const ShareBarData& data);
  const ShareBarData& data() const { return data_; }

 private:
  class Track;
  ShareBarData data_;
  ElidedLabel* label_;
  QLabel* value_;
  Track* track_;
};

// A column of share bars, one per entry, kept in step with the list.
class ShareBarList : public QWidget {
  Q_OBJECT

 public:
  explicit ShareBarList(QWidget* parent = nullptr);
  void setBars(const std::vector<ShareBarData>& bars);
  RowList* rows() const { return rows_; }

 private:
  RowList* rows_;
};

// Numbered best sellers; a row with a product id opens "/products/<id>".
class TopProductsList : public Live<QWidget> {
  Q_OBJECT

 public:
  TopProductsList(std::vector<TopProductRow> products, QString currency, OpenRoute open, QWidget* parent = nullptr);
  void setProducts(std::vector<TopProductRow> products, QString currency);
  RowList* rows() const { return rows_; }
  bool showsPlaceholder() const;

 protected:
  void render() override;

 private:
  std::vector<TopProductRow> products_;
  QString currency_;
  OpenRoute open_;
  QLabel* placeholder_;
  RowList* rows_;
};

// The texts an order row shows, apart from the widgets.
struct OrderLineTexts {
  QString number;    // "#1042"
  QString customer;  // the name, else "Customer"
  QString meta;      // "5 min ago · 3 items · Online store"
  QString status;
  QString total;
  friend bool operator==(const OrderLineTexts&, const OrderLineTexts&) = default;
};
OrderLineTexts orderLineTexts(const PosStrings& strings, const OrderRow& order, const Instant& now = Instant::nowUtc());

// One order: number, customer, when and where, status and total; a click opens "/orders/<id>".
class DashboardOrderLine : public Live<TapRow> {
  Q_OBJECT

 public:
  DashboardOrderLine(OrderRow order, OpenRoute open, QWidget* parent = nullptr);
  void setOrder(OrderRow order);
  const OrderLineTexts& texts() const { return texts_; }

 protected:
  void render() override;

 private:
  OrderRow order_;
  OpenRoute open_;
  OrderLineTexts texts_;
  QLabel* number_;
  ElidedLabel* customer_;
  ElidedLabel* meta_;
  StatusBadge* badge_;
  QLabel* total_;
};

}  // namespace ivrelt
