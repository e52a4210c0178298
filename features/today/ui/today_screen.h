/*
 * Declares a widget that keeps one set of child widgets and refills them, switching between pages
 * as the context and the load change. follow() decides whether the summary is watched, reload()
 * asks for it again, and render() draws the result. The container is held by reference and must
 * outlive the screen.
 */
#pragma once
// The counter's Today page: the day's figures of the active shop, reloaded every minute.
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/live.h"
#include "features/today/model/today_screen_state.h"
#include "features/today/model/today_summary.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class BarChart;
class EmptyState;
class ErrorState;
class PageFrame;
class Panel;
class RepeatingTimer;
class ShareBarList;
class StatCard;
class Watch;
class WrapGrid;

class TodayScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  TodayScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);

  TodayShows shows() const { return shows_; }
  // Holds the last figures drawn, even after shows() has left figures; empty before the first.
  const std::optional<TodayView>& view() const { return view_; }

 protected:
  void render() override;

 private:
  void follow();
  void reload();

  ProviderContainer& container_;
  OpenRoute open_;
  TodayShows shows_ = TodayShows::nothing;
  std::optional<TodayView> view_;
  // True while the summary is watched, also when its figures are already there.
  bool loading_ = false;

  QStackedWidget* stack_;
  QWidget* blank_;
  EmptyState* forbidden_;
  QWidget* spinnerPage_;
  ErrorState* error_;
  PageFrame* page_;
  QPushButton* sell_;
  WrapGrid* cards_;
  std::vector<StatCard*> cardWidgets_;
  Panel* emptyCard_;
  EmptyState* empty_;
  QWidget* details_;
  Panel* hoursPanel_;
  BarChart* hours_;
  Panel* tendersPanel_;
  ShareBarList* tenders_;
  Panel* topPanel_;
  ShareBarList* top_;
  // Exists only while loading_ is true.
  RepeatingTimer* timer_ = nullptr;
  Watch* contextWatch_;
  Watch* summaryWatch_;
};

}  // namespace ivrelt
