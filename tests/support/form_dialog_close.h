#pragma once
// Closing a form dialog in a test: unsaved edits make it ask first, and the test drops them with
// "Discard". A dialog without edits closes at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/theme.h"
#include "support/coro.h"

namespace ivrelt::test {

inline void closeDropping(FormDialog* dialog) {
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
