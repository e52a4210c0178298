#pragma once
// The figures the dashboard charts and rows take: plain values, so that any screen (the
// dashboards, analytics, shop reports, customer detail) and any model can make them without
// widgets.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/time/instant.h"
#include "core/ui/app_colors.h"

namespace ivrelt {

// Opens a location of the route table ("/orders/o-1").
using OpenRoute = std::function<void(const QString& location)>;

struct ChartBar {
  double value = 0;
  QString label;    // under the bar; empty for none
  QString tooltip;  // on hover; empty for none
};

// One day of a revenue series.
struct RevenuePoint {
  Instant date;
  std::int64_t count = 0;
  QString revenue;  // decimal text
};

// A label and a value over a thin bar filled to `fraction` (drawn within 0..1).
struct ShareBarData {
  QString label;
  QString value;
  double fraction = 0;
  friend bool operator==(const ShareBarData&, const ShareBarData&) = default;
};

struct TopProductRow {
  std::optional<QString> productId;
  QString name;
  std::int64_t units = 0;
  QString revenue;  // decimal text
};

struct OrderRow {
  QString id;
  QString orderNumber;
  QString grandTotal;  // decimal text
  QString currency;
  QString status;  // the status's JSON value
  std::int64_t itemCount = 0;
  Instant placedAt;
  QString source;
  std::optional<QString> customerName;
};

// The lines of a line chart: count points along the x axis, each series a colour and its values.
struct LineSeries {
  // A colour token, read when painted, so the line follows the theme.
  QColor AppColors::*colour = &AppColors::brand;
  std::vector<double> values;
};

struct LineChartData {
  int count = 0;
  std::function<QString(int index)> xLabel;
  std::vector<LineSeries> series;
  std::function<QString(double value)> yLabel;
};

}  // namespace ivrelt
