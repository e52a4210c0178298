#pragma once
// A dialog built once per window and kept, hidden, between uses: opening it again costs a show,
// not the building and polishing of its widgets. Each opening starts it afresh.
#include <QString>
#include <QWidget>

#include <functional>

namespace ivrelt {

template <class D>
struct KeptDialog {
  D* dialog = nullptr;
  // The kept one, to be started afresh by its reopen; otherwise `dialog` was just made.
  bool reopened = false;
};

// The window's kept dialog of kind D, open or not; null when it has none.
template <class D>
D* keptOf(QWidget* window) {
  D* kept = nullptr;
  for (D* d : window->findChildren<D*>(QString(), Qt::FindDirectChildrenOnly))
    if (!d->testAttribute(Qt::WA_DeleteOnClose)) kept = d;
  return kept;
}

// The window's kept dialog of kind D when it is free and `fits` this opening (made for the same
// container); otherwise one from `make`: kept when the window has none (or one that does not fit,
// which goes), and only for this opening, deleted on close, while the kept one is open.
template <class D, class Make, class Fits>
KeptDialog<D> keptDialog(QWidget* window, Make make, Fits fits) {
  D* kept = keptOf<D>(window);
  if (kept != nullptr && !fits(*kept)) {
    delete kept;
    kept = nullptr;
  }
  if (kept != nullptr && !kept->isVisible()) return {kept, true};
  D* made = make(window);
  if (kept != nullptr) made->setAttribute(Qt::WA_DeleteOnClose);
  return {made, false};
}

// For a dialog made ahead of its first opening: calls `step` in turns `gapMs` apart, one part of
// the dialog a turn, while it answers that more is to build; stops with the dialog.
void stepAhead(QWidget* dialog, std::function<bool()> step, int gapMs);

// Readies a hidden dialog made ahead for its first show, one part a call: its polish, its layout,
// its window-system window, its backing store (for heights up to `maxHeight`).
class AheadSteps {
 public:
  // False once every part is done, or when the dialog is already shown.
  bool step(QWidget* dialog, int maxHeight);
  bool done() const { return next_ >= kParts; }

 private:
  static constexpr int kParts = 4;
  int next_ = 0;
};

// Makes the hidden window's window-system window and its backing store, sized for heights up to
// `maxHeight`, and fills it once. Its first show otherwise makes and first touches a fresh
// shared image while the user waits (about 10 ms for a form under X). A taller show later makes
// a new one.
void readyWindowStore(QWidget* window, int maxHeight);

}  // namespace ivrelt
