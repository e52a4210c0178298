/*
 * Shows a modal editor for one remark and turns the way it closes into a single optional string.
 * The constructor lays out the widgets and wires their signals; edits go through render(), which
 * refreshes the counter, and the buttons go through answerWith(), which stores the answer before
 * it closes the dialog. ask() is the coroutine way in: it opens the dialog, copies the answer out
 * of it and drops that answer if the parent is gone.
 */
#include "features/ledgers/ui/remark_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include <utility>

#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

RemarkDialog::RemarkDialog(std::optional<QString> current, QWidget* parent) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("remarkDialog"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(8);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  label_ = plainTextLabel(this);
  column->addWidget(label_);
  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("remarkField"));
  field_->setTabChangesFocus(true);
  field_->setPlainText(current.value_or(QString()));
  field_->setFixedWidth(420);
  // Three lines at most; a longer remark scrolls inside the field.
  const QFontMetrics metrics(field_->font());
  // Three text lines, the document margin above and below, and 8 pixels to spare: a line spacing
  // of 17 and a margin of 4 give 51 + 8 + 8 = 67.
  field_->setFixedHeight(metrics.lineSpacing() * 3 + 2 * static_cast<int>(field_->document()->documentMargin()) + 8);
  column->addWidget(field_);
  counter_ = plainTextLabel(this);
  counter_->setObjectName(QStringLiteral("remarkCounter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
  hint_ = plainTextLabel(this);
  hint_->setWordWrap(true);
  hint_->setFixedWidth(420);
  column->addWidget(hint_);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  clear_ = new QPushButton(this);
  clear_->setObjectName(QStringLiteral("remarkClear"));
  setUiRole(clear_, UiRole::textButton);
  // Only nullopt hides the button; an empty string still counts as an existing remark.
  clear_->setVisible(current.has_value());
  buttons->addWidget(clear_);
  buttons->addStretch(1);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("remarkClose"));
  setUiRole(close_, UiRole::outlinedButton);
  buttons->addWidget(close_);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("remarkSave"));
  save_->setDefault(true);
  buttons->addWidget(save_);
  column->addSpacing(8);
  column->addLayout(buttons);

  connect(field_, &QPlainTextEdit::textChanged, this, [this] {
    // The limit holds for pasted text too: whatever passes it is cut off.
    const QString text = field_->toPlainText();
    if (text.size() > kRemarkMaxLength) {
      // setPlainText() would emit textChanged again and re-enter this handler; render() below does
      // the update instead.
      const QSignalBlocker block(field_);
      field_->setPlainText(text.left(kRemarkMaxLength));
      // setPlainText() puts the cursor back at the start, so typing would otherwise go on in front
      // of the text.
      field_->moveCursor(QTextCursor::End);
    }
    render();
  });
  connect(clear_, &QPushButton::clicked, this, [this] { answerWith(QString()); });
  connect(close_, &QPushButton::clicked, this, [this] { answerWith(std::nullopt); });
  // Trimming happens only here, so the counter includes outer spaces. A field of blanks gives an
  // empty text, the same answer as the clear button.
  connect(save_, &QPushButton::clicked, this, [this] { answerWith(field_->toPlainText().trimmed()); });
  field_->setFocus();
  // The initial text was set before textChanged was connected, so the first counter and labels
  // need this call.
  render();
}

// The answer is stored first because accept() and reject() announce the end of the dialog. Escape
// calls reject() without coming here and leaves answer_ at its initial nullopt.
void RemarkDialog::answerWith(std::optional<QString> answer) {
  answer_ = std::move(answer);
  if (answer_) {
    accept();
  } else {
    reject();
  }
}

// Sets labels only and never writes to field_, so it can run on every keystroke without setting
// off textChanged again.
void RemarkDialog::render() {
  const PosStrings strings = t(this);
  header_->setTitle(strings("lg.remarkTitle"));
  label_->setText(strings("dlg.remarkLabel"));
  counter_->setText(QStringLiteral("%1/%2").arg(field_->toPlainText().size()).arg(kRemarkMaxLength));
  hint_->setText(strings("lg.remarkHint"));
  clear_->setText(buttonLabel(strings("lg.remarkClear")));
  close_->setText(buttonLabel(strings("desk.close")));
  save_->setText(buttonLabel(strings("lg.remarkSave")));
}

QCoro::Task<std::optional<QString>> RemarkDialog::ask(QWidget* parent, std::optional<QString> current) {
  QPointer<QWidget> owner(parent);
  // `parent` must not be null here: its top-level window becomes the dialog's parent.
  auto* dialog = new RemarkDialog(std::move(current), parent->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Every button closes it, with its answer.
  auto answer = std::make_shared<std::optional<QString>>();
  // The dialog deletes itself on close, so its answer goes into a slot that the callback and this
  // frame both own.
  co_await openAndAwait(dialog, [dialog, answer] { *answer = dialog->answer(); });
  // A destroyed parent cancels the answer, even one that was saved.
  if (!owner) co_return std::nullopt;
  co_return *answer;
}

}  // namespace ivrelt

#include "moc_remark_dialog.cpp"
