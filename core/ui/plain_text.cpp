#include "core/ui/plain_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QWidget>

namespace ivrelt {

QString plainTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // Escaped and wrapped as a paragraph: Qt renders the markup, which is the text itself.
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

void setPlainTip(QWidget* widget, const QString& text) { widget->setToolTip(plainTip(text)); }

void setPlainText(QLabel* label, const QString& text) {
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
}

void setPlainMessage(QMessageBox* box, const QString& text, const QString& informative) {
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  if (!informative.isEmpty()) box->setInformativeText(informative);
  // The informative text has a label of its own, made by the box with the automatic format.
  for (QLabel* label : box->findChildren<QLabel*>()) {
    if (label->objectName().startsWith(QLatin1String("qt_msgbox_"))) label->setTextFormat(Qt::PlainText);
  }
}

}  // namespace ivrelt
