#include "core/ui/input_prefix.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "core/ui/theme.h"

namespace ivrelt {

namespace {

constexpr char kInputPrefixName[] = "inputPrefix";
// Where a line edit starts its text inside its contents (Qt's own horizontal margin).
constexpr int kInputTextMargin = 2;

void placeInputPrefix(QLineEdit* field, QLabel* label) {
  // The contents as the field's style lays them out, padding of the style sheet included,
  // before the room made for the label.
  QStyleOptionFrame option;
  option.initFrom(field);
  option.rect = field->rect();
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  label->setFont(field->font());
  // Measured in the face the style sheet gives it, which polishing applies.
  label->ensurePolished();
  const int width = label->fontMetrics().horizontalAdvance(label->text());
  label->setGeometry(contents.left() + kInputTextMargin, contents.top(), width, contents.height());
  QMargins margins = field->textMargins();
  if (margins.left() != width) {
    margins.setLeft(width);
    field->setTextMargins(margins);
  }
}

// Places the label again whenever its field's size, font or style changes.
class InputPrefixFollower : public QObject {
 public:
  InputPrefixFollower(QLineEdit* field, QLabel* label) : QObject(label), field_(field), label_(label) {
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == field_) {
      switch (event->type()) {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
          placeInputPrefix(field_, label_);
          break;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QLineEdit* field_;
  QLabel* label_;
};

}  // namespace

QLabel* inputPrefix(const QLineEdit* field) {
  return field->findChild<QLabel*>(QLatin1String(kInputPrefixName), Qt::FindDirectChildrenOnly);
}

void setInputPrefix(QLineEdit* field, const QString& text) {
  QLabel* label = inputPrefix(field);
  if (text.isEmpty()) {
    if (label == nullptr) return;
    delete label;
    QMargins margins = field->textMargins();
    margins.setLeft(0);
    field->setTextMargins(margins);
    return;
  }
  if (label != nullptr && label->text() == text) return;
  if (label == nullptr) {
    label = new QLabel(field);
    label->setObjectName(QLatin1String(kInputPrefixName));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A press on the symbol is a press on the field.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setInk(label, &AppColors::inkMuted);
    new InputPrefixFollower(field, label);
  }
  label->setText(text);
  placeInputPrefix(field, label);
  label->show();
}

}  // namespace ivrelt
