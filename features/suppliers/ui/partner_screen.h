/*
 * Declares a set-off dialog and the partner screen that offers set-offs and their reversal. The
 * dialog works on its own copy of the partner, keeps the typed values in a draft and reports
 * through recorded() whether its write went through. The screen is built from a partner id, and
 * its actions are coroutines, so a caller can await them to the end. The container is held by
 * reference in both classes and has to outlive them.
 */
#pragma once
// One trade partner's page on the kit's detail frame: both sides' figures, the combined
// statement with its files, the set-offs, and a manager's set-off, reversal and unlinking.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/api/generated/models/partners.h"
#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "core/ui/live.h"

class QLabel;
class QPushButton;

namespace ivrelt {

class DataTable;
class DetailFrame;
class Feedback;
class FormRow;
class LedgerFileButtons;
class NoticeStrip;
class PageStates;
class Panel;
class PartnerCommands;
class ProviderContainer;
class StatCard;
class TableModel;
class Watch;

class SetoffDialog : public FormDialog {
  Q_OBJECT

 public:
  SetoffDialog(QWidget* parent, ProviderContainer& container, api::TradePartnerDto partner, QString currency,
               Feedback* feedback);
  bool recorded() const { return recorded_; }
  FormRow* amountRow() const { return amount_; }
  FormRow* noteRow() const { return note_; }
  DialogTail* tail() const { return tail_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> submit();
  void refresh();

  ProviderContainer& container_;
  api::TradePartnerDto partner_;
  QString currency_;
  Feedback* feedback_;
  FormDraft draft_;
  DialogHeader* header_;
  FormRow* amount_;
  QLabel* most_;
  FormRow* note_;
  DialogTail* tail_;
  // Starts false, so a dialog that is dismissed before any write reads as not recorded.
  bool recorded_ = false;
};

class PartnerScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  struct Setup {
    // May be left empty, and feedback may be null; both are defaults of the struct, so a caller
    // sets only what it has.
    std::function<void(const QString& route)> open = {};
    Feedback* feedback = nullptr;
  };
  PartnerScreen(ProviderContainer& container, QString id, Setup setup, QWidget* parent = nullptr);
  // Defined out of line because ownFeedback_ is a unique_ptr to a type that is only forward
  // declared here; deleting it needs the complete type.
  ~PartnerScreen() override;

  PageStates* states() const { return states_; }
  QPushButton* suppliersButton() const { return suppliers_; }
  QPushButton* unlinkButton() const { return unlink_; }
  QPushButton* adjustButton() const { return adjust_; }
  NoticeStrip* truncatedNotice() const { return truncated_; }
  TableModel* lineRows() const { return lines_; }
  TableModel* setoffRows() const { return setoffs_; }
  const std::vector<StatCard*>& figures() const { return figures_; }
  // What the set-off's button and a set-off's Reverse do.
  QCoro::Task<> adjust();
  // The id is taken by value because a coroutine copies such parameters into its frame, where they
  // survive a suspension; a reference could dangle.
  QCoro::Task<> reverse(QString setoffId);

 protected:
  void render() override;

 private:
  const api::PartnerStatementDto* statement() const;

  ProviderContainer& container_;
  QString id_;
  std::function<void(const QString&)> open_;
  // Owns what it points to, while feedback_ below is a plain pointer that deletes nothing.
  std::unique_ptr<Feedback> ownFeedback_;
  Feedback* feedback_;
  PartnerCommands* commands_;
  PageStates* states_;
  DetailFrame* frame_;
  QPushButton* suppliers_;
  QPushButton* unlink_;
  QPushButton* adjust_;
  std::vector<StatCard*> figures_;
  Panel* statementPanel_;
  LedgerFileButtons* files_;
  NoticeStrip* truncated_;
  TableModel* lines_;
  DataTable* linesTable_;
  QLabel* noLines_;
  Panel* setoffsPanel_;
  TableModel* setoffs_;
  DataTable* setoffsTable_;
  QLabel* noSetoffs_;
  Watch* watch_;
};

}  // namespace ivrelt
