#pragma once
// The parts a page or a list shows in place of its content: nothing yet (before the shop is
// known), a spinner while it loads, the failure with its retry, the empty state, or the content.
// Every part is made once with the widget and kept; a render only says which one is on top.
// Showing the part already on top changes nothing, so focus, selection and scroll positions in it
// stay across renders.
//
//   states_ = new PageStates(list, {.onRetry = [this] { container_.invalidate(pageProvider); }, .empty = empty_});
//   ...
//   if (page.hasError()) states_->setState(PageState::failed, page.error());
//   else if (answer == nullptr) states_->setState(PageState::loading);
//   else states_->setState(PageState::content);
#include <QWidget>

#include <exception>
#include <functional>

#include "core/ui/page_state.h"

class QStackedWidget;

namespace ivrelt {

class EmptyState;
class ErrorState;

struct PageStatesOptions {
  // Called by the failure's "Try again"; without it the failure offers no retry.
  std::function<void()> onRetry = {};
  // Shown for PageState::empty, its texts set by the page; a page without one never asks for it.
  EmptyState* empty = nullptr;
};

class PageStates : public QWidget {
  Q_OBJECT

 public:
  // Starts blank. Takes over the content and the empty state.
  explicit PageStates(QWidget* content, PageStatesOptions options = {}, QWidget* parent = nullptr);

  // The error is read for failed only; a new one replaces the failure's text in place.
  void setState(PageState state, const std::exception_ptr& error = nullptr);
  PageState state() const { return state_; }
  // The part on top: the blank or loading page, the ErrorState, the EmptyState or the content.
  QWidget* shown() const;
  ErrorState* errorState() const { return error_; }

 private:
  PageState state_ = PageState::blank;
  std::exception_ptr shownError_;
  QStackedWidget* stack_;
  QWidget* blank_;
  QWidget* loading_;
  ErrorState* error_;
  EmptyState* empty_;
  QWidget* content_;
};

}  // namespace ivrelt
