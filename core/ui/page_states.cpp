/*
 * Keeps the parts as pages of one stacked widget, all added in the constructor, and switches
 * between them. setState() first refreshes the failure's text, then records the state and raises
 * the widget that shown() maps it to.
 */
#include "core/ui/page_states.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/ui/busy_button.h"
#include "core/ui/screen_elements.h"

namespace ivrelt {

PageStates::PageStates(QWidget* content, PageStatesOptions options, QWidget* parent)
    : QWidget(parent), empty_(options.empty), content_(content) {
  setObjectName(QStringLiteral("pageStates"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_);

  blank_ = new QWidget(stack_);
  blank_->setObjectName(QStringLiteral("pageBlank"));
  stack_->addWidget(blank_);
  loading_ = new QWidget(stack_);
  loading_->setObjectName(QStringLiteral("pageLoading"));
  auto* centre = new QVBoxLayout(loading_);
  centre->addWidget(new Spinner(loading_, 28), 0, Qt::AlignCenter);
  stack_->addWidget(loading_);
  error_ = new ErrorState(nullptr, std::move(options.onRetry), stack_);
  stack_->addWidget(error_);
  // A part passed as null gets no page; shown() falls back to the blank one for it.
  if (empty_ != nullptr) stack_->addWidget(empty_);
  if (content_ != nullptr) stack_->addWidget(content_);
  stack_->setCurrentWidget(blank_);
}

void PageStates::setState(PageState state, const std::exception_ptr& error) {
  // Compares the exception pointers, so rendering the same failure again leaves the ErrorState
  // alone. It runs before the early return below: failed with error A followed by failed with
  // error B changes the text although the state stays failed.
  if (state == PageState::failed && error != shownError_) {
    shownError_ = error;
    error_->setError(error);
  }
  if (state == state_) return;
  state_ = state;
  stack_->setCurrentWidget(shown());
}

QWidget* PageStates::shown() const {
  switch (state_) {
    case PageState::blank:
      return blank_;
    case PageState::loading:
      return loading_;
    case PageState::failed:
      return error_;
    case PageState::empty:
      return empty_ != nullptr ? empty_ : blank_;
    case PageState::content:
      return content_ != nullptr ? content_ : blank_;
  }
  return blank_;
}

}  // namespace ivrelt

#include "moc_page_states.cpp"
