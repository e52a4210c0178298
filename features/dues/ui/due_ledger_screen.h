#pragma once
// One customer's due account at the counter: who they are, what they owe and since when, the
// last payment, and their full statement; a payment, a manager's correction and a printed
// statement from the heading.
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

#include "core/ui/charts/chart_inputs.h"
#include "core/ui/live.h"

class QPushButton;

namespace ivrelt {

class BusyButton;
class DetailFrame;
class PageStates;
class PartyLedgerPanel;
class ProviderContainer;
class StatCard;
class Watch;

namespace api {
struct DueLedgerDto;
}

class DueLedgerScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  DueLedgerScreen(ProviderContainer& container, QString customerId, OpenRoute open, QWidget* parent = nullptr);
  ~DueLedgerScreen() override;

  PageStates* states() const { return states_; }
  DetailFrame* frame() const { return frame_; }
  BusyButton* printButton() const { return print_; }
  QPushButton* adjustButton() const { return adjust_; }
  QPushButton* receiveButton() const { return receive_; }
  const std::vector<StatCard*>& figures() const { return figures_; }
  PartyLedgerPanel* ledgerPanel() const { return ledger_; }

  // What a recorded payment or correction changed.
  void refetchAfterWrite();

 protected:
  void render() override;

 private:
  const api::DueLedgerDto* ledger() const;
  QCoro::Task<> printStatement();
  QCoro::Task<> receiveNow();
  QCoro::Task<> adjustNow();

  ProviderContainer& container_;
  QString customerId_;
  OpenRoute open_;
  PageStates* states_;
  DetailFrame* frame_;
  BusyButton* print_;
  QPushButton* adjust_;
  QPushButton* receive_;
  std::vector<StatCard*> figures_;
  QWidget* ledgerHost_;
  PartyLedgerPanel* ledger_ = nullptr;
  Watch* watch_;
};

}  // namespace ivrelt
