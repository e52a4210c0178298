#include "features/till/ui/scan_guard.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace ivrelt {

ScanGuard::ScanGuard(QLineEdit* field, Sink sink) : QObject(field), field_(field), sink_(std::move(sink)) {
  setObjectName(QStringLiteral("scanGuard"));
  field->installEventFilter(this);
}

ScanGuard* ScanGuard::of(const QLineEdit* field) {
  return field ? field->findChild<ScanGuard*>(QStringLiteral("scanGuard"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ScanGuard::eventFilter(QObject* watched, QEvent* event) {
  // The type first: the field's own events reach here while it is destroyed, when its QPointer
  // may no longer be read as a line edit.
  if (event->type() != QEvent::KeyPress || watched != field_) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // A key without a time stamp was sent by the program, not typed on a device: it is no burst.
  if (key->timestamp() == 0) {
    before_.reset();
    buffer_ = ScanBuffer();
    return false;
  }
  // Seen before the field takes the key: the text is still the one before it.
  const QString text = field_->text();
  const int cursor = field_->cursorPosition();
  const bool allSelected = !text.isEmpty() && field_->selectedText() == text;
  const std::optional<QString> code =
      buffer_.add(key->text(), key->key(), keyMicros(key->timestamp()), key->isAutoRepeat());
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (!enter) {
    if (buffer_.held().isEmpty()) {
      before_.reset();
    } else if (buffer_.heldBefore() == 0) {
      before_ = Before{text, cursor, allSelected};
    }
    return false;
  }
  const std::optional<Before> before = std::exchange(before_, std::nullopt);
  if (!code) return false;
  // A burst: what it typed goes, and its Enter submits nothing.
  if (before && field_->text() != before->text) {
    field_->setText(before->text);
    field_->setCursorPosition(before->cursor);
    if (before->allSelected) field_->selectAll();
    // The field's owner follows typed changes only; this one puts its own text back.
    Q_EMIT field_->textEdited(before->text);
  }
  if (sink_) {
    // After the key's own handling is over: the scan may open a dialog or change the screen.
    const Sink sink = sink_;
    const QString scanned = *code;
    QTimer::singleShot(0, this, [sink, scanned] { sink(scanned); });
  }
  return true;
}

QLineEdit* guardFromScans(QLineEdit* field, ScanGuard::Sink sink) {
  if (ScanGuard* guard = ScanGuard::of(field)) {
    guard->setSink(std::move(sink));
  } else {
    new ScanGuard(field, std::move(sink));
  }
  return field;
}

}  // namespace ivrelt

#include "moc_scan_guard.cpp"
