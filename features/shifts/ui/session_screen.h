#pragma once
// One shift in full: who opened and closed it, its figures, the drawer's reckoning, takings by
// tender and cash movements; cash in or out and closing for an open shift, and the Z report.
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class BusyButton;
class MoneyLineRow;
class PageStates;
class Panel;
class RowList;
class StatCard;
class StatusBadge;
class Watch;

class SessionScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  SessionScreen(ProviderContainer& container, QString sessionId, OpenRoute open, QWidget* parent = nullptr);

  // "nothing", "loading", "failed" or "shift".
  QString shows() const;
  bool countedShown() const;
  QString differenceText() const;
  QString differenceTone() const { return differenceTone_; }
  QStringList movementAmounts() const;
  bool cashActionsShown() const;

  QCoro::Task<> moveCash();
  QCoro::Task<> closeShift();
  QCoro::Task<> printReport();

 protected:
  void render() override;

 private:
  ProviderContainer& container_;
  QString id_;
  OpenRoute open_;
  QString differenceTone_;

  PageStates* states_;
  QToolButton* back_;
  QLabel* title_;
  StatusBadge* badge_;
  BusyButton* print_;
  QPushButton* cash_;
  QPushButton* close_;
  QLabel* subtitle_;
  std::vector<StatCard*> cards_;
  Panel* drawerPanel_;
  std::vector<MoneyLineRow*> drawerRows_;
  MoneyLineRow* expected_;
  MoneyLineRow* counted_;
  MoneyLineRow* difference_;
  QLabel* note_;
  Panel* tenderPanel_;
  QLabel* noSales_;
  RowList* tenders_;
  Panel* movementPanel_;
  QLabel* noMovements_;
  RowList* movements_;
  Watch* watch_;
};

}  // namespace ivrelt
