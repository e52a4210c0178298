#pragma once
// What Qt draws for a text shown in a given format: a label, a tooltip and a message box take a
// text that looks like markup (the automatic format) as rich text.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

namespace ivrelt::test {

struct DrawnText {
  QString text;  // the characters on screen
  int images = 0;
};

inline DrawnText drawnAs(const QString& text, Qt::TextFormat format) {
  QTextDocument doc;
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    doc.setHtml(text);
  } else {
    doc.setPlainText(text);
  }
  // A rich paragraph's line break reads back as a line separator.
  DrawnText out{doc.toPlainText().replace(QChar::LineSeparator, u'\n'), 0};
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) out.images += it.fragment().charFormat().isImageFormat() ? 1 : 0;
  return out;
}

}  // namespace ivrelt::test
