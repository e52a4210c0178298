#pragma once
// The one question before something is cancelled or voided: a title, a body, a reason field
// (required or not) and the keep button; with a write it sends the write itself, under one key
// per opening, and stays open until the write is known to be stored.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/form/opening_key.h"
#include "core/ui/form_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

struct CancelRequest {
  std::optional<QString> title = std::nullopt;
  std::optional<QString> body = std::nullopt;
  std::optional<QString> reasonLabel = std::nullopt;
  std::optional<QString> keepLabel = std::nullopt;
  bool requireReason = false;
  // With a required reason: the confirm button stays off until one is typed, rather than saying
  // "Required" after a press.
  bool holdUntilReason = false;
  // The write the confirm button makes, from the trimmed reason; none: the dialog only asks.
  std::function<KeyedRequest(const QString& reason)> request = {};
  KeyedWrite write = {};
  // Given the stored record before the dialog closes.
  std::function<void(const Json& record)> stored = {};
};

// The trimmed reason (possibly empty) when confirmed (and, with a write, stored); none when kept
// or dismissed.
QCoro::Task<std::optional<QString>> confirmCancel(QWidget* screen, CancelRequest request = {});

class CancelDialog : public FormDialog {
  Q_OBJECT

 public:
  CancelDialog(QWidget* parent, CancelRequest request);
  QLineEdit* reasonField() const { return reason_; }
  QLabel* problemLine() const { return problem_; }
  QPushButton* confirmButton() const;
  QPushButton* keepButton() const;
  DialogTail* tail() const { return tail_; }
  QString reason() const;

 private:
  QCoro::Task<> tryConfirm();
  void holdAction();
  CancelRequest request_;
  QLineEdit* reason_;
  QLabel* problem_;
  DialogTail* tail_;
};

}  // namespace ivrelt
