/*
 * Builds a box for each credential field and keeps it in step with what is typed: caption, input,
 * help and error line, and a reveal button for a secret. The typed text lives in the inputs alone
 * and is read from them on request; the revealed keys and the error switch are kept beside them.
 * An edit first refreshes the rows, then calls the owner's callback, so the owner meets rows that
 * already match the text. The multi-line input draws dots over a normal text layout while it is
 * hidden, and answers copying with nothing.
 */
#include "features/connections/ui/credential_inputs.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kAreaMinLines = 3;
constexpr int kAreaMaxLines = 5;
// Prediction or automatic capitals could change a key as it is typed.
constexpr Qt::InputMethodHints kNoTypingAids = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

QLabel* credentialLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

}  // namespace

SecretTextArea::SecretTextArea(QWidget* parent) : QPlainTextEdit(parent) {}

void SecretTextArea::setObscured(bool obscured) {
  if (obscured_ == obscured) return;
  obscured_ = obscured;
  // The hints are replaced as a whole, so the typing-aid flags are given again in both states.
  setInputMethodHints(kNoTypingAids | (obscured ? Qt::ImhSensitiveData | Qt::ImhHiddenText : Qt::ImhNone));
  viewport()->update();
}

void SecretTextArea::paintEvent(QPaintEvent* event) {
  if (!obscured_) {
    QPlainTextEdit::paintEvent(event);
    return;
  }
  // The text is laid out as usual (the cursor and the selection keep their places), then drawn
  // over: each character of a line as a dot.
  QPalette hidden = palette();
  // Read before Text turns transparent, since the dots are drawn in this colour.
  const QColor ink = hidden.color(QPalette::Text);
  hidden.setColor(QPalette::Text, Qt::transparent);
  hidden.setColor(QPalette::HighlightedText, Qt::transparent);
  const QPalette shown = palette();
  setPalette(hidden);
  QPlainTextEdit::paintEvent(event);
  // The next paint reads its ink from palette() again; left transparent, it would give invisible
  // dots.
  setPalette(shown);
  QPainter painter(viewport());
  painter.setPen(ink);
  painter.setFont(font());
  const QPointF offset = contentOffset();
  for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
    const QRectF box = blockBoundingGeometry(block).translated(offset);
    if (box.top() > viewport()->height()) break;
    const QTextLayout* layout = block.layout();
    // A wrapped block has several lines: 130 characters wrapped at 64 give rows of 64, 64 and 2
    // dots.
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QString dots(line.textLength(), QChar(0x2022));
      // drawText takes the baseline, hence the ascent: a block top of 4, a line y of 16 and an
      // ascent of 12 put it at 32.
      painter.drawText(QPointF(box.left() + line.x(), box.top() + line.y() + line.ascent()), dots);
    }
  }
}

void SecretTextArea::keyPressEvent(QKeyEvent* event) {
  if (obscured_ && (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut))) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

QMimeData* SecretTextArea::createMimeDataFromSelection() const {
  // The base class takes its data for copying, cutting and dragging from here, so this also covers
  // the ways that do not start with a key press. The caller owns the object.
  if (obscured_) return new QMimeData;
  return QPlainTextEdit::createMimeDataFromSelection();
}

void SecretTextArea::contextMenuEvent(QContextMenuEvent* event) {
  // Its copy entry would hand out the hidden key.
  if (obscured_) {
    event->accept();
    return;
  }
  QPlainTextEdit::contextMenuEvent(event);
}

// Each input is filed under its field's key in either lines_ or areas_, so keys have to be
// distinct: a second one would replace the first in the maps. The maps hold plain pointers; the
// widgets belong to their Qt parents.
CredentialInputs::CredentialInputs(std::vector<CredentialField> fields, bool editing, std::function<void()> onChanged,
                                   QWidget* parent)
    : Live<QWidget>(parent), fields_(std::move(fields)), editing_(editing), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("credentialInputs"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  for (const CredentialField& field : fields_) {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("credential_") + field.key);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    QLabel* caption = credentialLabel(box, QStringLiteral("credentialCaption"));
    rows->addWidget(caption);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    const auto changed = [this] {
      render();
      if (onChanged_) onChanged_();
    };
    if (field.multiline) {
      auto* area = new SecretTextArea(box);
      area->setObjectName(QStringLiteral("credentialInput"));
      QFont mono(QStringLiteral("GeistMono"));
      mono.setPointSize(12);
      area->setFont(mono);
      area->setTabChangesFocus(true);
      area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      area->setInputMethodHints(kNoTypingAids);
      // Measured after setFont, as the height follows the font: a line spacing of 16 and a frame
      // width of 1 give a frame of 10, so 58 to 90 pixels.
      const int lineHeight = area->fontMetrics().lineSpacing();
      const int frame = 2 * area->frameWidth() + 8;
      area->setMinimumHeight(lineHeight * kAreaMinLines + frame);
      area->setMaximumHeight(lineHeight * kAreaMaxLines + frame);
      connect(area, &QPlainTextEdit::textChanged, this, changed);
      line->addWidget(area, 1);
      areas_.insert(field.key, area);
    } else {
      auto* edit = new QLineEdit(box);
      edit->setObjectName(QStringLiteral("credentialInput"));
      edit->setInputMethodHints(kNoTypingAids);
      connect(edit, &QLineEdit::textChanged, this, changed);
      line->addWidget(edit, 1);
      lines_.insert(field.key, edit);
    }
    if (field.secret) {
      auto* toggle = new QToolButton(box);
      toggle->setObjectName(QStringLiteral("credentialReveal"));
      toggle->setAutoRaise(true);
      toggle->setCheckable(true);
      const QString key = field.key;
      // Listens to clicked, not toggled: render() calls setChecked, which would emit toggled and
      // flip the key again. revealed_ decides, and the button's checked state only follows it.
      connect(toggle, &QToolButton::clicked, this, [this, key] {
        if (revealed_.contains(key))
          revealed_.remove(key);
        else
          revealed_.insert(key);
        render();
      });
      line->addWidget(toggle, 0, field.multiline ? Qt::AlignTop : Qt::Alignment());
      toggles_.insert(field.key, toggle);
    }
    rows->addLayout(line);
    QLabel* help = credentialLabel(box, QStringLiteral("credentialHelp"));
    setTextStyle(help, &TextTheme::bodySmall);
    setInk(help, &AppColors::inkMuted);
    // Room for three lines in the small style set above; a line spacing of 14 gives 46 pixels, and
    // longer help is cut off.
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 3 + 4);
    rows->addWidget(help);
    QLabel* error = credentialLabel(box, QStringLiteral("credentialError"));
    setTextStyle(error, &TextTheme::bodySmall);
    setInk(error, &AppColors::bad);
    rows->addWidget(error);
    column->addWidget(box);
    captions_.insert(field.key, caption);
    helps_.insert(field.key, help);
    errors_.insert(field.key, error);
  }
  // Until this call a secret area is still in plain view, as obscured_ starts false, and the
  // captions are blank.
  render();
}

// A key missing from a map gives a null pointer there, so the lookup falls through to the other
// kind of input, and an unknown key ends as empty text.
QString CredentialInputs::textOf(const QString& key) const {
  if (QLineEdit* edit = lines_.value(key)) return edit->text();
  if (SecretTextArea* area = areas_.value(key)) return area->toPlainText();
  return {};
}

CredentialValues CredentialInputs::values() const {
  CredentialValues out;
  for (const CredentialField& field : fields_) out[field.key] = textOf(field.key);
  return out;
}

// The owner may call this on each of its own renders; without a change nothing is redrawn.
void CredentialInputs::setShowErrors(bool show) {
  if (showErrors_ == show) return;
  showErrors_ = show;
  render();
}

// Clearing a filled input emits textChanged, so render() and the owner's callback run in the
// middle of these loops, while later inputs still hold text. Whatever the callback touches must
// still be alive.
void CredentialInputs::clear() {
  for (QLineEdit* edit : std::as_const(lines_)) edit->clear();
  for (SecretTextArea* area : std::as_const(areas_)) area->clear();
}

// Sets hints, marks and visibility on the inputs but writes no text back, so a refresh does not
// start another edit.
void CredentialInputs::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  for (const CredentialField& field : fields_) {
    const CredentialRowView view =
        credentialRowView(strings, field, textOf(field.key), editing_, showErrors_, revealed_.contains(field.key));
    captions_.value(field.key)->setText(view.caption);
    QLabel* help = helps_.value(field.key);
    help->setText(view.help.value_or(QString()));
    help->setVisible(view.help.has_value());
    QLabel* error = errors_.value(field.key);
    error->setText(view.error.value_or(QString()));
    error->setVisible(view.error.has_value());
    if (QLineEdit* edit = lines_.value(field.key)) {
      edit->setPlaceholderText(view.hint);
      edit->setEchoMode(view.obscured ? QLineEdit::Password : QLineEdit::Normal);
      // Has to follow setEchoMode, which changes these hints itself: going back to Normal drops
      // the flags against prediction and capitals.
      edit->setInputMethodHints(kNoTypingAids |
                                (view.obscured ? Qt::ImhSensitiveData | Qt::ImhHiddenText : Qt::ImhNone));
      setInputError(edit, view.error.has_value());
    }
    if (SecretTextArea* area = areas_.value(field.key)) {
      area->setPlaceholderText(view.hint);
      area->setObscured(view.obscured);
      setInputError(area, view.error.has_value());
    }
    if (QToolButton* toggle = toggles_.value(field.key)) {
      toggle->setIcon(glyphIcon(view.revealed ? Glyph::eyeOff : Glyph::eye, colors.inkMuted, 18));
      toggle->setChecked(view.revealed);
      setPlainTip(toggle, strings("desk.settings.cred.reveal"));
    }
  }
}

}  // namespace ivrelt

#include "moc_credential_inputs.cpp"
