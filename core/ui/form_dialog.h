#pragma once
// The parts every dialog that writes shares, made once here:
//
//   FormDialog   a modal dialog whose close (Escape, Cancel, the window's close) asks once before
//                the unsaved edits of its draft are dropped; "Discard" closes at once
//   DialogHeader the title (also the window's) and the line under it
//   DialogTail   the problem line above cancel and the busy action button; Enter in a field and
//                Ctrl+S press the button, and neither sends anything while a save runs
#include <QDialog>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/api_problem.h"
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

  // Closing asks first while `draft` holds unsaved edits, except while the tail's save runs: the
  // edits are on their way, and a close then only stops the answer from being shown.
  void guardClose(FormDraft* draft, DialogTail* tail = nullptr);
  // The question is open.
  bool asking() const { return asking_; }
  void reject() override;

 protected:
  void render() override {}

 private:
  static QCoro::Task<> askThenClose(QPointer<FormDialog> self);

  QPointer<FormDraft> draft_;
  QPointer<DialogTail> tail_;
  bool asking_ = false;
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
