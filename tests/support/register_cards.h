#pragma once
// The registers page's cards as the runs from sign-in to the till reach them: a card's button by
// the register's name.
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "features/shifts/ui/shift_screen.h"

namespace ivrelt::test {

// The button `name` on the card of the register labelled `registerName` while it shows, else null.
inline QPushButton* shownCardButton(const QWidget& shifts, const QString& registerName, const char* name) {
  for (RegisterCard* card : shifts.findChildren<RegisterCard*>()) {
    bool named = false;
    for (QLabel* label : card->findChildren<QLabel*>()) named = named || label->text() == registerName;
    auto* button = card->findChild<QPushButton*>(QString::fromLatin1(name));
    if (named && button && button->isVisible()) return button;
  }
  return nullptr;
}

}  // namespace ivrelt::test
