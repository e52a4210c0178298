#pragma once
// The order screens' dialogs and the frame every order action runs in: a failure is shown over
// the screen that started it, while that screen stands, and never passed on.
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/money/decimal.h"
#include "core/ui/cancel_dialog.h"
#include "core/ui/form_dialog.h"
#include "features/orders/model/order_actions.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class DialogAnswer;

// Awaits the action; any failure is shown with showProblem while `screen` stands. Whatever must
// follow only a success belongs inside the action.
QCoro::Task<> runAction(QWidget* screen, QCoro::Task<> action);

// True only when confirmed.
QCoro::Task<bool> confirmMove(QWidget* screen, QString number, QString status);

struct AmountRequest {
  QString currency;
  Decimal largest;
  QString tooMuch;  // shown for an amount above the largest
  QString title;
  std::optional<QString> hint = std::nullopt;
  std::optional<QString> initial = std::nullopt;
  std::optional<QString> noteLabel = std::nullopt;
  // The write Save makes from the entry; none: the dialog gives the entry and closes.
  std::function<KeyedRequest(const AmountEntry&)> request = {};
  KeyedWrite write = {};
};
// A new key is made as the dialog opens, so each opening records at most once however often
// its request is repeated. With a write the dialog sends it itself and stays open until it is
// known to be stored; the entry then carries the stored record.
QCoro::Task<std::optional<AmountEntry>> askAmount(QWidget* screen, AmountRequest request);
// The trimmed note (possibly empty) when confirmed.
QCoro::Task<std::optional<QString>> askNote(QWidget* screen, QString body, QString title);
// The note dialog that sends its write itself, from the trimmed note, and stays open until the
// write is known to be stored: the stored record then, none when dismissed.
QCoro::Task<std::optional<Json>> askNoteAndWrite(QWidget* screen, QString body, QString title,
                                                 std::function<KeyedRequest(const QString& note)> request,
                                                 KeyedWrite write);

class AmountDialog : public FormDialog {
  Q_OBJECT

 public:
  AmountDialog(QWidget* parent, AmountRequest request);
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* noteField() const { return note_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* saveButton() const;
  DialogTail* tail() const { return tail_; }
  // The key of this opening's write (the one its last attempt went out under, once sent).
  QString key() const;
  std::optional<AmountEntry> entry() const;

 private:
  QCoro::Task<> trySave();
  AmountRequest request_;
  QLineEdit* amount_;
  QLineEdit* note_;
  QLabel* problem_;
  DialogTail* tail_;
  std::optional<Json> record_;
};

class NoteDialog : public FormDialog {
  Q_OBJECT

 public:
  // Without a request the dialog only asks.
  NoteDialog(QWidget* parent, const QString& body, const QString& title,
             std::function<KeyedRequest(const QString& note)> request = {}, KeyedWrite write = {});
  QLineEdit* noteField() const { return note_; }
  DialogTail* tail() const { return tail_; }
  const std::optional<Json>& record() const { return record_; }

 private:
  QCoro::Task<> trySave();
  std::function<KeyedRequest(const QString& note)> request_;
  KeyedWrite write_;
  QLineEdit* note_;
  DialogTail* tail_;
  std::optional<Json> record_;
};

}  // namespace ivrelt
