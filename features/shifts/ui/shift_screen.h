#pragma once
// The registers and shifts page: a card per register with its shift state and actions, and the
// shop's shift history a page at a time. The counter's "/pos/shift" and the shop's
// "/shop/registers" show it; only the latter, for a manager, adds, edits and switches registers.
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_counter.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"
#include "features/pos/public/pos_context.h"
#include "features/shifts/model/shift_figures.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class EmptyState;
class PageFrame;
class PageStates;
class Pager;
class Panel;
class RowList;
class StatusBadge;
class Watch;
class WrapGrid;

class ShiftScreen;

class RegisterCard : public Live<QFrame> {
  Q_OBJECT

 public:
  explicit RegisterCard(ShiftScreen* screen, QWidget* parent = nullptr);
  void setRegister(const api::PosRegisterDto& reg, const RegisterCardView& view, const QString& currency);
  const RegisterCardView& view() const { return view_; }
  // The buttons shown, in order, by object name.
  QStringList shownActions() const;

 protected:
  void render() override;

 private:
  ShiftScreen* screen_;
  api::PosRegisterDto register_;
  RegisterCardView view_;
  QString currency_;
  QLabel* name_;
  QToolButton* menu_;
  StatusBadge* badge_;
  QLabel* sellsFrom_;
  QLabel* salesLabel_;
  QLabel* sales_;
  QLabel* shift_;
  QHash<int, QPushButton*> buttons_;
};

class ShiftScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  ShiftScreen(ProviderContainer& container, bool shopManagement, OpenRoute open, QWidget* parent = nullptr);

  int page() const { return page_; }
  bool canManage() const;
  RegisterCard* card(const QString& registerId) const { return cards_.value(registerId); }
  // What the history panel shows: "loading", "failed", "empty" or "rows".
  QString historyShows() const;
  int historyRows() const;
  bool pagerShown() const;
  void setPage(int page);

  // The card actions; each runs its dialog, then refreshes.
  QCoro::Task<> addRegister();
  QCoro::Task<> editRegister(api::PosRegisterDto reg);
  QCoro::Task<> toggleRegister(api::PosRegisterDto reg);
  QCoro::Task<> openShift(api::PosRegisterDto reg);
  QCoro::Task<> moveCash(api::PosRegisterDto reg);
  QCoro::Task<> closeShift(api::PosRegisterDto reg);
  void sell(const api::PosRegisterDto& reg);
  void report(const api::PosRegisterDto& reg);
  // Reloads the registers, then every page of the history.
  QCoro::Task<> refresh();

 protected:
  void render() override;

 private:
  void followHistory();
  QString currency() const;

  ProviderContainer& container_;
  bool shopManagement_;
  OpenRoute open_;
  int page_ = 1;

  PageStates* states_;
  PageFrame* frame_;
  QPushButton* add_;
  QLabel* description_;
  WrapGrid* grid_;
  QHash<QString, RegisterCard*> cards_;
  Panel* noneCard_;
  EmptyState* none_;
  Panel* history_;
  PageStates* historyStates_;
  EmptyState* historyEmpty_;
  QWidget* historyHeader_;
  QList<QLabel*> headerLabels_;
  RowList* rows_;
  Pager* pager_;
  Watch* watch_;
  Watch* historyWatch_;
};

}  // namespace ivrelt
