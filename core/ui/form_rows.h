#pragma once
// A form's row bound both ways to a field of its draft (core/form/form_draft.h): the label, the
// input, a hint, a counter of typed characters against the limit, and the error line. Typing
// writes the field; a change of the field (a load, a discard, a choice made elsewhere) shows in
// the input. Writing back the value the draft already holds changes nothing, so the binding
// needs no "filling" flag. Without the permission to edit (FormDraft::editable) the input is
// read-only. Texts are the screen's, shown as plain text.
#include <QLabel>
#include <QPointer>
#include <QString>

#include <functional>

#include "core/ui/live.h"

class QLineEdit;
class QPlainTextEdit;

namespace ivrelt {

class FormDraft;

struct FormRowOptions {
  int maxLength = 0;     // 0: no limit
  bool counter = false;  // "12/250" under the input, with a limit
};

class FormRow : public Live<QWidget> {
  Q_OBJECT

 public:
  FormRow(FormDraft* draft, QString key, FormRowOptions options = {}, QWidget* parent = nullptr);

  QLineEdit* input() const { return input_; }
  QLabel* labelLine() const { return label_; }
  QLabel* hintLine() const { return hint_; }
  QLabel* counterLine() const { return counter_; }
  QLabel* errorLine() const { return error_; }
  const QString& key() const { return key_; }

  // An empty text hides its line.
  void setLabel(const QString& text);
  void setHint(const QString& text);
  // The error under the input, asked again on every change of the draft and of the language;
  // empty: none. The screen turns the draft's problem into its text here.
  void setError(std::function<QString()> error);
  // The error as shown; empty when none.
  QString errorText() const;

 protected:
  void render() override;

 private:
  void sync();

  QPointer<FormDraft> draft_;
  QString key_;
  FormRowOptions options_;
  std::function<QString()> errorOf_;
  QLabel* label_;
  QLineEdit* input_;
  QLabel* hint_;
  QLabel* counter_;
  QLabel* error_;
};

// A multi-line row bound to a field: the label over a text area of a fixed number of lines. An
// edit (typed or pasted) that would pass the limit is refused whole, so no text is cut unseen.
class FormTextArea : public Live<QWidget> {
  Q_OBJECT

 public:
  FormTextArea(FormDraft* draft, QString key, int lines, int maxLength, QWidget* parent = nullptr);

  QPlainTextEdit* input() const { return input_; }
  QLabel* labelLine() const { return label_; }
  void setLabel(const QString& text);

 protected:
  void render() override;

 private:
  void sync();
  void typed();

  QPointer<FormDraft> draft_;
  QString key_;
  int maxLength_;
  QLabel* label_;
  QPlainTextEdit* input_;
  QString kept_;
};

}  // namespace ivrelt
