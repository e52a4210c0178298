#pragma once
// Orders by status as a donut with a legend: a slice and a row per status with orders, largest
// first, in the status's tone; a legend row opens the orders list filtered to its status.
#include <QString>
#include <QWidget>

#include <vector>

#include "core/ui/charts/chart_geometry.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/live.h"

class QLabel;

namespace ivrelt {

class RowList;

class StatusDonut : public Live<QWidget> {
  Q_OBJECT

 public:
  // Each slice's key is an order status's JSON value ("PENDING").
  StatusDonut(std::vector<DonutSlice> counts, OpenRoute open, QWidget* parent = nullptr);
  void setCounts(std::vector<DonutSlice> counts);
  const std::vector<DonutSlice>& slices() const { return slices_; }
  RowList* legend() const { return legend_; }
  bool showsPlaceholder() const { return slices_.empty(); }

 protected:
  void render() override;

 private:
  class Ring;
  std::vector<DonutSlice> slices_;
  OpenRoute open_;
  QLabel* placeholder_;
  QWidget* body_;
  Ring* ring_;
  RowList* legend_;
};

}  // namespace ivrelt
