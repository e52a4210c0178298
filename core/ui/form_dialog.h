#pragma once
// The parts every dialog that writes shares, made once here:
//
//   FormDialog   a modal dialog whose close (Escape, Cancel, the window's close) asks once before
//                the unsaved edits of its draft are dropped; "Discard" closes at once. It holds
//                the key of its write: while a request runs it cannot be closed, and while the
//                outcome of one is unknown its inputs are frozen, its button says "Try again"
//                and a retry sends the same bytes under the same key
//   DialogHeader the title (also the window's) and the line under it
//   DialogTail   the problem line above cancel and the busy action button; Enter in a field and
//                Ctrl+S press the button, and neither sends anything while a save runs
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/api/api_problem.h"
#include "core/form/opening_key.h"
#include "core/ui/busy_button.h"
#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class BusyActionRow;
class DialogTail;
class FormDraft;

// The one question before edits are dropped: "Discard your changes?" with "Discard" and
// "Cancel". True for "Discard".
QCoro::Task<bool> askDiscardEdits(QWidget* context);

class FormDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  explicit FormDialog(QWidget* parent = nullptr);

  // The key of the dialog's write, made with the dialog.
  const OpeningKey& openingKey() const { return key_; }
  // For a write whose key the service knows by its start ("supplier-pay-"): a new key of that
  // kind, made before the first attempt.
  void useKeyPrefix(const QString& prefix);
  // One attempt of the dialog's write, run from the tail's action: sends `made`, or the held
  // request while an earlier attempt's outcome is unknown. Gives the record when it is known to
  // be stored (the answer, or the record fetched after a reused-key refusal; an empty object
  // when that cannot be read); none otherwise, the failure then shown in the tail. An unknown
  // outcome freezes the inputs; a refusal frees them for a new write under a new key.
  QCoro::Task<std::optional<Json>> attemptWrite(KeyedWrite write, KeyedRequest made);
  // The key the last attempt went out under.
  const QString& sentKey() const { return sentKey_; }
  // What the last answered attempt came to; none before one. A record given back after a
  // reused-key refusal says "already recorded" by this.
  std::optional<WriteOutcome::Result> lastResult() const { return lastResult_; }
  // The problem of the last answered attempt, for a dialog that shows a refusal its own way.
  const std::optional<ApiProblem>& lastProblem() const { return lastProblem_; }
  // A request of the write runs.
  bool writing() const { return writing_; }
  // An attempt's outcome is unknown: inputs frozen until a retry's answer.
  bool frozen() const { return key_.pending(); }

  // A new opening of a dialog kept hidden between uses, as if built anew: a new key of the same
  // kind, the held bytes, the last outcome and its problem line gone, the inputs free and the
  // draft back to its loaded values. An answer still on its way to an earlier opening changes
  // nothing here. Not while a request runs or the close question is open.
  void reopen();
  // Counts the openings: what an opening awaits is dropped once the dialog opened again.
  int opening() const { return opening_; }

  // Closing asks first while `draft` holds unsaved edits, and is refused while the tail's action
  // runs: what was typed is on its way and its answer must be seen.
  void guardClose(FormDraft* draft, DialogTail* tail = nullptr);
  // The question is open.
  bool asking() const { return asking_; }
  void reject() override;

 protected:
  void render() override {}
  // The key of the write as the form's opening fixes it, in place of a fresh one; set before the
  // first attempt.
  void useKey(OpeningKey key) { key_ = std::move(key); }

 private:
  static QCoro::Task<> askThenClose(QPointer<FormDialog> self, bool unknown);
  static QCoro::Task<std::optional<Json>> runWrite(QPointer<FormDialog> self, KeyedWrite write, KeyedRequest made);
  void showWriteOutcome(const WriteOutcome& outcome);
  void setWriting(bool writing);
  void setFrozen(bool frozen);

  QPointer<FormDraft> draft_;
  QPointer<DialogTail> tail_;
  bool asking_ = false;
  int opening_ = 0;
  OpeningKey key_;
  bool writing_ = false;
  QString sentKey_;
  std::optional<WriteOutcome::Result> lastResult_;
  std::optional<ApiProblem> lastProblem_;
  // The inputs frozen while an outcome is unknown, and the button's label before "Try again".
  QList<QPointer<QWidget>> frozenInputs_;
  std::optional<QString> actionLabel_;
};

class DialogHeader : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit DialogHeader(QDialog* dialog);

  QLabel* titleLine() const { return title_; }
  QLabel* bodyLine() const { return body_; }
  // Also the dialog's window title.
  void setTitle(const QString& text);
  // An empty text hides the line.
  void setBody(const QString& text);

 protected:
  void render() override;

 private:
  QDialog* dialog_;
  QLabel* title_;
  QLabel* body_;
};

class DialogTail : public Live<QWidget> {
  Q_OBJECT

 public:
  DialogTail(QDialog* dialog, const QString& cancelName, const QString& actionName);

  BusyActionRow* actions() const { return actions_; }
  BusyButton* actionButton() const;
  QPushButton* cancelButton() const;
  QLabel* problemLine() const { return problem_; }

  void setLabels(const QString& cancel, const QString& action);
  // None: the button is off.
  void setAction(BusyButton::Action action);
  bool busy() const;
  // A service problem in its text for the language, or a text of the dialog's own; none hides it.
  void setProblem(const std::optional<ApiProblem>& problem);
  void setProblemText(const QString& text);
  // The problem as shown; empty when none.
  QString problemText() const;
  void triggerOnEnter(QLineEdit* field);

 protected:
  void render() override;

 private:
  void showProblem();

  BusyActionRow* actions_;
  QLabel* problem_;
  std::optional<ApiProblem> apiProblem_;
  QString ownProblem_;
};

}  // namespace ivrelt
