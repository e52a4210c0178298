#pragma once
// The order screens' dialogs and the frame every order action runs in: a failure is shown over
// the screen that started it, while that screen stands, and never passed on.
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/money/decimal.h"
#include "features/orders/model/order_actions.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class DialogAnswer;

// Awaits the action; any failure is shown with showProblem while `screen` stands. Whatever must
// follow only a success belongs inside the action.
QCoro::Task<> runAction(QWidget* screen, QCoro::Task<> action);

struct CancelRequest {
  std::optional<QString> title = std::nullopt;
  std::optional<QString> body = std::nullopt;
  std::optional<QString> reasonLabel = std::nullopt;
  std::optional<QString> keepLabel = std::nullopt;
  bool requireReason = false;
};
// The trimmed reason (possibly empty) when confirmed; none when kept or dismissed.
QCoro::Task<std::optional<QString>> confirmCancel(QWidget* screen, CancelRequest request = {});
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
};
// A new key is made as the dialog opens, so each opening records at most once however often
// its request is repeated.
QCoro::Task<std::optional<AmountEntry>> askAmount(QWidget* screen, AmountRequest request);
// The trimmed note (possibly empty) when confirmed.
QCoro::Task<std::optional<QString>> askNote(QWidget* screen, QString body, QString title);

class CancelOrderDialog : public QDialog {
  Q_OBJECT

 public:
  CancelOrderDialog(QWidget* parent, const CancelRequest& request);
  QLineEdit* reasonField() const { return reason_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* keepButton() const { return keep_; }
  QString reason() const;

 private:
  void tryConfirm();
  bool requireReason_;
  QLineEdit* reason_;
  QLabel* problem_;
  QPushButton* confirm_;
  QPushButton* keep_;
};

class AmountDialog : public QDialog {
  Q_OBJECT

 public:
  AmountDialog(QWidget* parent, AmountRequest request);
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* noteField() const { return note_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* saveButton() const { return save_; }
  const QString& key() const { return key_; }
  std::optional<AmountEntry> entry() const;

 private:
  void trySave();
  AmountRequest request_;
  QString key_;
  QLineEdit* amount_;
  QLineEdit* note_;
  QLabel* problem_;
  QPushButton* save_;
};

class NoteDialog : public QDialog {
  Q_OBJECT

 public:
  NoteDialog(QWidget* parent, const QString& body, const QString& title);
  QLineEdit* noteField() const { return note_; }

 private:
  QLineEdit* note_;
};

}  // namespace ivrelt
