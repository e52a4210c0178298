#pragma once
// Finds the labels whose text does not fit the room its widget gives it: the text laid out in the
// label's font at the label's width, against the label's contents rectangle, and the label against
// the part of its parent it is drawn in. A screenshot test runs it over a page or a dialog in both
// languages; a text cut mid-word or a line lost under the next widget shows up as a row.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace ivrelt::test {

struct ClippedText {
  std::string where;  // the label's object name and those of its named ancestors
  std::string text;
  std::string why;
};

inline std::string textFitPath(const QWidget* widget, const QWidget* root) {
  QString path;
  for (const QWidget* w = widget; w != nullptr && w != root; w = w->parentWidget()) {
    if (w->objectName().isEmpty()) continue;
    path = path.isEmpty() ? w->objectName() : w->objectName() + u'/' + path;
  }
  return path.toStdString();
}

// The size the text takes in the label: wrapped at the label's width when it wraps.
inline QSize textFitNeeded(const QLabel& label, const QRect& room) {
  const QFontMetrics metrics(label.font());
  const int flags = Qt::TextExpandTabs | (label.wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
  const int width = label.wordWrap() ? room.width() : 1 << 20;
  return metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, label.text()).size();
}

// A label left inside a scroll area's content may lie outside what shows; anything else must
// stand within its parent.
inline bool textFitInScroll(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(w) != nullptr) return true;
  }
  return false;
}

// Every label under root, shown, with text, that its widget cuts. One pixel of slack for rounding.
inline std::vector<ClippedText> clippedTexts(const QWidget& root) {
  std::vector<ClippedText> out;
  for (const QLabel* label : root.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&root) || label->text().trimmed().isEmpty()) continue;
    if (label->textFormat() == Qt::RichText) continue;
    const QRect room = label->contentsRect().adjusted(label->indent() > 0 ? label->indent() : 0, 0, 0, 0);
    const QSize needed = textFitNeeded(*label, room);
    // An elided label cuts its width on purpose, with an ellipsis; its height it must still give.
    const bool elides = label->inherits("ivrelt::ElidedLabel");
    std::string why;
    if (!elides && needed.width() > room.width() + 1) {
      why = "width " + std::to_string(needed.width()) + " in " + std::to_string(room.width());
    } else if (needed.height() > room.height() + 1) {
      why = "height " + std::to_string(needed.height()) + " in " + std::to_string(room.height());
    } else if (const QWidget* parent = label->parentWidget(); parent != nullptr && !textFitInScroll(parent)) {
      const QRect shown = label->geometry() & parent->rect();
      if (shown.width() + 1 < label->width() || shown.height() + 1 < label->height()) {
        why = "outside its parent: " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) + " of " +
              std::to_string(label->width()) + "x" + std::to_string(label->height());
      }
    }
    if (!why.empty()) out.push_back({textFitPath(label, &root), label->text().toStdString(), why});
  }
  return out;
}

// Every button under root, shown, with text, too narrow or too low for its text and icon: a
// squeeze into its padding is allowed, a cut into its text is not.
inline std::vector<ClippedText> clippedButtons(const QWidget& root) {
  std::vector<ClippedText> out;
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&root) || button->text().trimmed().isEmpty()) continue;
    // A button that lays its own parts out (a row of a list) is measured by its labels.
    if (button->layout() != nullptr) continue;
    const QFontMetrics metrics(button->font());
    QString text = button->text();
    text.remove(u'&');
    int width = metrics.horizontalAdvance(text) + 8;
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    const int height = metrics.height() + 4;
    if (button->width() + 1 < width || button->height() + 1 < height) {
      out.push_back({textFitPath(button, &root), button->text().toStdString(),
                     "button " + std::to_string(button->width()) + "x" + std::to_string(button->height()) +
                         " for its text's " + std::to_string(width) + "x" + std::to_string(height)});
    }
  }
  return out;
}

// The widgets shown under root that run past its right edge, where no scroll bar reaches them: a
// page wider than the window cuts whatever stands at its end.
inline std::vector<ClippedText> pastTheRightEdge(const QWidget& root) {
  std::vector<ClippedText> out;
  for (const QWidget* widget : root.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&root) || widget->width() == 0) continue;
    const auto* label = qobject_cast<const QLabel*>(widget);
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    if ((label == nullptr || label->text().trimmed().isEmpty()) && (button == nullptr || button->text().isEmpty()))
      continue;
    // Inside a list that scrolls sideways the user reaches it.
    bool sideways = false;
    for (const QWidget* w = widget->parentWidget(); w != nullptr && w != &root; w = w->parentWidget()) {
      const auto* area = qobject_cast<const QAbstractScrollArea*>(w);
      if (area != nullptr && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) sideways = true;
    }
    if (sideways) continue;
    const int right = widget->mapTo(&root, QPoint(widget->width(), 0)).x();
    if (right > root.width() + 1) {
      out.push_back({textFitPath(widget, &root), (label ? label->text() : button->text()).toStdString(),
                     "past the right edge by " + std::to_string(right - root.width())});
    }
  }
  return out;
}

// What a screenshot test asks of a page or a dialog: no text cut, no button squeezed, nothing past
// its right edge.
inline std::vector<ClippedText> cutTexts(const QWidget& root) {
  std::vector<ClippedText> out = clippedTexts(root);
  for (auto more : {clippedButtons(root), pastTheRightEdge(root)}) out.insert(out.end(), more.begin(), more.end());
  return out;
}

inline std::string describeClipped(const std::vector<ClippedText>& clipped) {
  std::string out;
  for (const ClippedText& c : clipped) out += "  [" + c.where + "] \"" + c.text + "\": " + c.why + "\n";
  return out;
}

}  // namespace ivrelt::test
