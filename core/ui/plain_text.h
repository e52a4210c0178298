#pragma once
// Text from outside the program (the service's names and messages, what a cashier typed) shown
// exactly as written. Qt takes a label's, a tooltip's or a message box's text that looks like
// markup for rich text: a customer named <img src="/dev/zero"> would be rendered, its image read
// from the disk. Every such text reaches the screen through these.
#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

namespace ivrelt {

// For setToolTip, an item model's tooltip role and QToolTip::showText: a text Qt would read as
// markup comes back as markup that shows it literally; any other text is returned as it is.
QString plainTip(const QString& text);

// The widget's tooltip, shown as written.
void setPlainTip(QWidget* widget, const QString& text);

// Makes the label show every text as written, and sets this one.
void setPlainText(QLabel* label, const QString& text);

// The message box shows its texts as written.
void setPlainMessage(QMessageBox* box, const QString& text, const QString& informative = {});

}  // namespace ivrelt
