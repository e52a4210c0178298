/*
 * Keeps the widgets, subscriptions and view state of a screen that is drawn from one place,
 * render(). viewState() returns what the last render computed, and a default value until one has
 * run with a period. The pointers without initialisers are set in the constructor and must not be
 * read before that.
 */
#pragma once
// The back office's landing page: the chosen period's key figures, what needs attention, revenue
// per day, orders by status, best sellers and today's orders.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/dashboard_rows.h"
#include "core/ui/live.h"
#include "features/home/model/home_data.h"
#include "features/home/model/home_figures.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ivrelt {

class ErrorState;
class HomeBody;
class HomeLiveReload;
class PageFrame;
class RepeatingTimer;
class Spinner;
class Watch;

class HomeScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  HomeScreen(ProviderContainer& container, OpenRoute open, QWidget* parent = nullptr);
  ~HomeScreen() override;

  const HomeViewState& viewState() const { return view_; }
  HomeBody* body() const { return body_; }
  int period() const { return period_; }

 protected:
  void render() override;

 private:
  void followPeriod(int days);
  void reload();

  ProviderContainer& container_;
  OpenRoute open_;
  // Days of the period being followed; 0 until the first one arrives, and reload() does nothing
  // while it is 0.
  int period_ = 0;
  HomeViewState view_;
  // Fed back into homeViewState on each render. A change of period does not reset it.
  std::optional<HomeValue> lastShown_;

  PageFrame* page_;
  QButtonGroup* periods_;
  std::vector<QPushButton*> periodButtons_;
  QToolButton* refresh_;
  Spinner* refreshSpinner_;
  QStackedWidget* stack_;
  QWidget* spinnerPage_;
  ErrorState* error_;
  HomeBody* body_;
  RepeatingTimer* redraw_;
  std::unique_ptr<HomeLiveReload> live_;
  Watch* watch_;
  Watch* homeWatch_;
};

}  // namespace ivrelt
