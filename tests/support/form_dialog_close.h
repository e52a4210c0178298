#pragma once
// Closing the quick product dialog in a test: found or typed details make it ask first, and the
// test drops them with "Discard".
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "features/sell/ui/quick_product_dialog.h"
#include "support/coro.h"

namespace ivrelt::test {

inline void closeDropping(QuickProductDialog* dialog) {
  const QString discard = buttonLabel(t(dialog)("form.discard"));
  dialog->reject();
  if (!dialog->asking()) return;
  QPushButton* button = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* question = qobject_cast<ConfirmDialog*>(w); question && question->isVisible())
        for (QPushButton* b : question->findChildren<QPushButton*>())
          if (b->text() == discard) button = b;
    return button != nullptr;
  }));
  button->click();
}

}  // namespace ivrelt::test
