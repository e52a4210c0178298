#pragma once
// The remark on one statement line: a text of at most 500 characters with its counter. It answers
// the trimmed text (Save), an empty text (Remove, only for an existing remark) or nothing (Close,
// Escape); it writes nothing itself.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>

#include <optional>

#include "core/ui/live.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ivrelt {

class DialogHeader;

inline constexpr int kRemarkMaxLength = 500;

class RemarkDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  RemarkDialog(std::optional<QString> current, QWidget* parent = nullptr);

  QPlainTextEdit* field() const { return field_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* closeButton() const { return close_; }
  // What the dialog answered once finished.
  const std::optional<QString>& answer() const { return answer_; }

  // Opens it over `parent` and waits for the answer; nothing when the parent went meanwhile.
  static QCoro::Task<std::optional<QString>> ask(QWidget* parent, std::optional<QString> current);

 protected:
  void render() override;

 private:
  void answerWith(std::optional<QString> answer);

  DialogHeader* header_;
  QLabel* label_;
  QPlainTextEdit* field_;
  QLabel* counter_;
  QLabel* hint_;
  QPushButton* clear_;
  QPushButton* close_;
  QPushButton* save_;
  std::optional<QString> answer_;
};

}  // namespace ivrelt
