#pragma once
// The account security page's small dialogs: the password prompt, the name and password forms
// and the deletion receipt. Each is awaited; what was typed is read when it closes and its
// fields are emptied then and released after the closing animation.
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/ui/live.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class CopyField;
class DialogHeader;

namespace security {

struct PasswordPrompt {
  QString title;
  std::optional<QString> body = std::nullopt;
  std::optional<QString> confirm = std::nullopt;  // "Continue" when none
  bool destructive = false;
};
// The password exactly as typed; none on cancel or an empty field.
QCoro::Task<std::optional<QString>> askPassword(QWidget* context, PasswordPrompt prompt);

struct NameEdit {
  QString first;
  QString last;
};
// Both names trimmed; none on cancel.
QCoro::Task<std::optional<NameEdit>> askName(QWidget* context, NameEdit current);

struct PasswordChange {
  QString current;
  QString fresh;
};
// Both exactly as typed; none on cancel.
QCoro::Task<std::optional<PasswordChange>> askPasswordChange(QWidget* context);

// Closes only by "Done": the reference is shown once.
QCoro::Task<> showDeletionReceipt(QWidget* context, QString deadline, QString reference);

// The dialogs, for the tests to find their parts.
class PasswordPromptDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  PasswordPromptDialog(QWidget* parent, PasswordPrompt prompt);
  QLineEdit* field() const { return field_; }
  QPushButton* okButton() const { return ok_; }

 protected:
  void render() override;

 private:
  PasswordPrompt prompt_;
  DialogHeader* header_;
  QLabel* body_;
  QLabel* ask_;
  QLabel* label_;
  QLineEdit* field_;
  QPushButton* cancel_;
  QPushButton* ok_;
};

class NameDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  NameDialog(QWidget* parent, const NameEdit& current);
  QLineEdit* firstField() const { return first_; }
  QLineEdit* lastField() const { return last_; }
  QLabel* firstError() const { return firstError_; }
  QPushButton* saveButton() const { return save_; }

 protected:
  void render() override;

 private:
  void save();

  bool checked_ = false;
  DialogHeader* header_;
  QLabel* firstLabel_;
  QLineEdit* first_;
  QLabel* firstError_;
  QLabel* lastLabel_;
  QLineEdit* last_;
  QPushButton* cancel_;
  QPushButton* save_;
};

class PasswordChangeDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  explicit PasswordChangeDialog(QWidget* parent);
  QLineEdit* currentField() const { return fields_[0]; }
  QLineEdit* freshField() const { return fields_[1]; }
  QLineEdit* repeatField() const { return fields_[2]; }
  QLabel* error(int field) const { return errors_[field]; }
  QPushButton* saveButton() const { return save_; }

 protected:
  void render() override;

 private:
  void save();

  bool checked_ = false;
  DialogHeader* header_;
  QLabel* labels_[3];
  QLineEdit* fields_[3];
  QLabel* errors_[3];
  QLabel* hint_;
  QPushButton* cancel_;
  QPushButton* save_;
};

class DeletionReceiptDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  DeletionReceiptDialog(QWidget* parent, QString deadline, QString reference);
  QPushButton* doneButton() const { return done_; }
  void reject() override;

 protected:
  void render() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QString deadline_;
  DialogHeader* header_;
  QLabel* body_;
  CopyField* reference_;
  QPushButton* done_;
  bool closing_ = false;
};

}  // namespace security
}  // namespace ivrelt
