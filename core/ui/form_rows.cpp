/*
 * Binds a single-line and a multi-line text input to one key of a FormDraft. What the user types
 * goes into the draft, and the draft's changed signal brings its value and editable state back
 * through sync. The draft is the source of truth: where input and draft differ during a sync, the
 * input is overwritten. Each constructor ends with render, whose sync loads the first value. A
 * null or deleted draft makes sync return at once, leaving the input as it is.
 */
#include "core/ui/form_rows.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/form/form_draft.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

// Starts hidden so that a row without a label, hint or error leaves no blank line; showLine
// reveals it once it has text.
QLabel* rowLine(QWidget* parent, const char* name, TextStyle TextTheme::*style) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  label->hide();
  return label;
}

constexpr int kAreaPadding = 36;

void showLine(QLabel* line, const QString& text) {
  line->setText(text);
  line->setVisible(!text.isEmpty());
}

}  // namespace

FormRow::FormRow(FormDraft* draft, QString key, FormRowOptions options, QWidget* parent)
    : Live<QWidget>(parent), draft_(draft), key_(std::move(key)), options_(options) {
  setObjectName(QStringLiteral("formRow.") + key_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  label_ = rowLine(this, "formLabel", &TextTheme::labelMedium);
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("formInput"));
  // A limit of 0 or less leaves the line edit's default limit in place.
  if (options_.maxLength > 0) input_->setMaxLength(options_.maxLength);
  auto* under = new QHBoxLayout;
  under->setSpacing(8);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  error_ = rowLine(this, "formError", &TextTheme::bodySmall);
  hint_ = rowLine(this, "formHint", &TextTheme::bodySmall);
  lines->addWidget(error_);
  lines->addWidget(hint_);
  counter_ = rowLine(this, "formCounter", &TextTheme::bodySmall);
  counter_->setWordWrap(false);
  counter_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  under->addLayout(lines, 1);
  under->addWidget(counter_, 0, Qt::AlignTop);
  column->addWidget(label_);
  column->addWidget(input_);
  column->addLayout(under);

  // Also fires when sync writes the input. That ends by itself, because the text then equals the
  // draft's and the next sync does not write again.
  connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (draft_) draft_->setText(key_, text);
  });
  // Having `this` as context ends the connection with the row, so a draft that lives longer does
  // not call into a deleted one.
  if (draft_) connect(draft_, &FormDraft::changed, this, [this] { sync(); });
  render();
}

void FormRow::setLabel(const QString& text) { showLine(label_, text); }

void FormRow::setHint(const QString& text) { showLine(hint_, text); }

// Stores a function, not a text: every sync calls it again, so the message follows the draft's
// current values. It must stay callable as long as the row lives.
void FormRow::setError(std::function<QString()> error) {
  errorOf_ = std::move(error);
  sync();
}

QString FormRow::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void FormRow::render() {
  setInk(label_, &AppColors::ink);
  setInk(hint_, &AppColors::inkMuted);
  setInk(counter_, &AppColors::inkMuted);
  setInk(error_, &AppColors::bad);
  sync();
}

void FormRow::sync() {
  if (!draft_) return;
  const QString text = draft_->text(key_);
  // Only a value that differs is written: the input's own echo would otherwise move the cursor.
  if (input_->text() != text) input_->setText(text);
  input_->setReadOnly(!draft_->editable());
  const QString error = errorOf_ ? errorOf_() : QString();
  showLine(error_, error);
  setInputError(input_, !error.isEmpty());
  const bool counted = options_.counter && options_.maxLength > 0;
  // Counts UTF-16 units, as QString does: "abc" with a limit of 40 shows "3/40". Without the
  // counter option or a limit the text is empty and the line hidden.
  showLine(counter_, counted ? QStringLiteral("%1/%2").arg(text.size()).arg(options_.maxLength) : QString());
}

// The height is fixed from the font at construction: 3 lines with a spacing of 16 and a document
// margin of 4 give 48 + 36 + 8 = 92 pixels.
FormTextArea::FormTextArea(FormDraft* draft, QString key, int lines, int maxLength, QWidget* parent)
    : Live<QWidget>(parent), draft_(draft), key_(std::move(key)), maxLength_(maxLength) {
  setObjectName(QStringLiteral("formArea.") + key_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  label_ = rowLine(this, "formLabel", &TextTheme::labelMedium);
  input_ = new QPlainTextEdit(this);
  input_->setObjectName(QStringLiteral("formInput"));
  // Tab moves on to the next field instead of entering a tab character.
  input_->setTabChangesFocus(true);
  // The lines themselves, plus the padding the theme gives every text input.
  input_->setFixedHeight(lines * input_->fontMetrics().lineSpacing() + kAreaPadding +
                         int(2 * input_->document()->documentMargin()));
  column->addWidget(label_);
  column->addWidget(input_);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { typed(); });
  if (draft_) connect(draft_, &FormDraft::changed, this, [this] { sync(); });
  render();
}

void FormTextArea::setLabel(const QString& text) { showLine(label_, text); }

void FormTextArea::typed() {
  const QString text = input_->toPlainText();
  // Refuses only growth beyond the limit. With a limit of 10 and a loaded text of 15, deleting
  // down to 14 is accepted, while typing a 16th character is undone.
  if (maxLength_ > 0 && text.size() > maxLength_ && text.size() > kept_.size()) {
    // Back to the text before the edit, the cursor where the edit began.
    QTextCursor cursor = input_->textCursor();
    // With a limit of 5, typing x after "ab" in "abcde" leaves the cursor at 3 in a text of 6, so
    // 3 - (6 - 5) = 2, right after "ab".
    const int at = std::max(0, cursor.position() - int(text.size() - kept_.size()));
    // Without this, setPlainText would emit textChanged and enter typed again.
    const QSignalBlocker quiet(input_);
    input_->setPlainText(kept_);
    // Fetched again because setPlainText replaces the content and resets the cursor.
    cursor = input_->textCursor();
    cursor.setPosition(std::min(at, int(kept_.size())));
    input_->setTextCursor(cursor);
    // The draft is not told, as the refused text never reached it.
    return;
  }
  // Updated before the draft is, since a changed signal may run sync inside setText.
  kept_ = text;
  if (draft_) draft_->setText(key_, text);
}

void FormTextArea::render() {
  setInk(label_, &AppColors::ink);
  sync();
}

void FormTextArea::sync() {
  if (!draft_) return;
  const QString text = draft_->text(key_);
  // Writing an equal text would throw the cursor back to the start while the user types.
  if (input_->toPlainText() != text) {
    // Keeps typed out of it, so a draft value over the limit is shown whole instead of being
    // undone.
    const QSignalBlocker quiet(input_);
    input_->setPlainText(text);
  }
  // Makes the loaded text the one that typed measures the next edit against and returns to.
  kept_ = text;
  input_->setReadOnly(!draft_->editable());
}

}  // namespace ivrelt

#include "moc_form_rows.cpp"
