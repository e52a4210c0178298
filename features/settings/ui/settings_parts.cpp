/*
 * Builds the bare boxes, labels and progress line that settings forms are put together from, with
 * spacing and colours already set. Each function returns a new widget that belongs to the parent
 * given, so a caller who passes none has to place it in a layout or delete it.
 */
#include "features/settings/ui/settings_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/ui/theme.h"

namespace ivrelt::settings {

QWidget* sideBySide(std::initializer_list<std::pair<QWidget*, int>> parts, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The share is a stretch factor: 2 and 1 split the width about two to one. Top alignment keeps a
  // short field at its own height beside a taller one.
  for (const auto& [widget, share] : parts) row->addWidget(widget, share, Qt::AlignTop);
  return box;
}

QWidget* stacked(std::initializer_list<QWidget*> parts, int gap, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(gap);
  for (QWidget* widget : parts) column->addWidget(widget);
  return box;
}

QLabel* mutedLine(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

QLabel* addSuffix(QLineEdit* input) {
  auto* suffix = new QLabel(input);
  suffix->setObjectName(QStringLiteral("amountSuffix"));
  suffix->setTextFormat(Qt::PlainText);
  setInk(suffix, &AppColors::inkMuted);
  // The layout sits on the input itself, so the suffix keeps to the right end when the input is
  // resized. A widget holds one layout, so call this once per input.
  auto* row = new QHBoxLayout(input);
  row->setContentsMargins(0, 0, 10, 0);
  row->addStretch(1);
  row->addWidget(suffix);
  // Of these 44 pixels the layout's margin takes 10, which leaves 34 for the suffix; a wider one
  // would run into the typed text.
  input->setTextMargins(0, 0, 44, 0);
  return suffix;
}

QWidget* thinProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QStringLiteral("thinProgress"));
  // An empty range puts QProgressBar in its busy mode, with no percentage to report.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  return bar;
}

}  // namespace ivrelt::settings
