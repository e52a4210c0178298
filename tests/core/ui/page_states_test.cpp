// The parts a page shows in place of its content, on an offscreen window: which one is on top
// through a run of state changes, that they are made once and kept, the retry, the failure's
// text after a language switch, and focus across a render that keeps the state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <set>
#include <vector>

#include "core/ui/feedback.h"
#include "core/ui/live.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::drainEvents;
using test::spinUntil;

std::exception_ptr pageStatesProblem(ApiProblemKind kind, const char* requestId) {
  return std::make_exception_ptr(ApiProblem(kind, {.requestId = QString::fromLatin1(requestId)}));
}

class PageStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    scope_ = new PosStringsScope(window_.get(), PosStrings(QStringLiteral("en")));
    window_->resize(800, 600);
    auto* layout = new QVBoxLayout(window_.get());
    // Somewhere else for focus to go, as a screen's search field above its list.
    layout->addWidget(new QLineEdit(window_.get()));
    content_ = new QWidget;
    field_ = new QLineEdit(content_);
    empty_ = new EmptyState(QStringLiteral("Nothing here"), {});
    states_ = new PageStates(content_, {.onRetry = [this] { ++retries_; }, .empty = empty_}, window_.get());
    layout->addWidget(states_);
    window_->show();
  }
  void TearDown() override {
    window_.reset();
    drainEvents();
  }

  QWidget* part(const char* name) const { return states_->findChild<QWidget*>(QString::fromLatin1(name)); }
  // In any order: showing a part raises it among its siblings.
  std::set<QWidget*> everyWidget() const {
    const QList<QWidget*> all = states_->findChildren<QWidget*>();
    return {all.begin(), all.end()};
  }
  QPushButton* retry() const { return states_->findChild<QPushButton*>(QStringLiteral("errorRetry")); }
  QString errorTitle() const { return states_->errorState()->findChild<QLabel*>(QStringLiteral("emptyTitle"))->text(); }

  std::unique_ptr<QWidget> window_;
  PosStringsScope* scope_ = nullptr;
  QWidget* content_ = nullptr;
  QLineEdit* field_ = nullptr;
  EmptyState* empty_ = nullptr;
  PageStates* states_ = nullptr;
  int retries_ = 0;
};

TEST_F(PageStatesTest, EachStateShowsOnePartAndThePartsAreKept) {
  QWidget* blank = part("pageBlank");
  QWidget* loading = part("pageLoading");
  ErrorState* error = states_->errorState();
  ASSERT_NE(blank, nullptr);
  ASSERT_NE(loading, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(states_->state(), PageState::blank);
  EXPECT_EQ(states_->shown(), blank);
  const std::set<QWidget*> made = everyWidget();

  const std::exception_ptr server = pageStatesProblem(ApiProblemKind::server, "req-1");
  const std::exception_ptr offline = pageStatesProblem(ApiProblemKind::network, "req-2");
  struct Step {
    const char* name;
    PageState state;
    std::exception_ptr error;
    QWidget* want;
    const char* errorBody;  // the failure's body, where the error state is shown
  };
  const Step steps[] = {
      {"loading", PageState::loading, nullptr, loading, nullptr},
      {"a failure", PageState::failed, server, error, "Reference: req-1"},
      {"the same failure again", PageState::failed, server, error, "Reference: req-1"},
      {"another failure replaces the text in place", PageState::failed, offline, error, ""},
      {"loading after a retry", PageState::loading, nullptr, loading, nullptr},
      {"the content", PageState::content, nullptr, content_, nullptr},
      {"an empty answer", PageState::empty, nullptr, empty_, nullptr},
      {"the first failure once more", PageState::failed, server, error, "Reference: req-1"},
      {"the content once more", PageState::content, nullptr, content_, nullptr},
      {"blank again", PageState::blank, nullptr, blank, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    states_->setState(step.state, step.error);
    EXPECT_EQ(states_->state(), step.state);
    EXPECT_EQ(states_->shown(), step.want);
    for (QWidget* each : {blank, loading, static_cast<QWidget*>(error), static_cast<QWidget*>(empty_), content_}) {
      EXPECT_EQ(each->isVisibleTo(window_.get()), each == step.want) << each->objectName().toStdString();
    }
    if (step.errorBody != nullptr) {
      const auto* body = error->findChild<QLabel*>(QStringLiteral("emptyBody"));
      EXPECT_EQ(body->isVisibleTo(error) ? body->text() : QString(), QString::fromLatin1(step.errorBody));
    }
    // Nothing made anew, nothing thrown away.
    EXPECT_EQ(everyWidget(), made);
  }
}

TEST_F(PageStatesTest, TheRetryCallsTheActionOnceAndAPageWithoutOneOffersNone) {
  states_->setState(PageState::failed, pageStatesProblem(ApiProblemKind::server, "req-3"));
  ASSERT_NE(retry(), nullptr);
  ASSERT_TRUE(retry()->isVisibleTo(window_.get()));
  retry()->click();
  EXPECT_EQ(retries_, 1);
  // The retry only asks; what is shown is the page's own next render.
  EXPECT_EQ(states_->state(), PageState::failed);

  PageStates bare(new QWidget, {}, window_.get());
  bare.setState(PageState::failed, pageStatesProblem(ApiProblemKind::server, "req-4"));
  EXPECT_EQ(bare.findChild<QPushButton*>(QStringLiteral("errorRetry")), nullptr);
}

TEST_F(PageStatesTest, TheFailuresTextFollowsALanguageSwitch) {
  const std::exception_ptr server = pageStatesProblem(ApiProblemKind::server, "req-5");
  states_->setState(PageState::failed, server);
  const QString english = errorStateContent(PosStrings(QStringLiteral("en")), server).title;
  const QString bangla = errorStateContent(PosStrings(QStringLiteral("bn")), server).title;
  ASSERT_NE(english, bangla);
  EXPECT_EQ(errorTitle(), english);
  const QString retryEnglish = retry()->text();

  scope_->setStrings(PosStrings(QStringLiteral("bn")));
  announceLanguageChange();
  EXPECT_EQ(errorTitle(), bangla);
  EXPECT_NE(retry()->text(), retryEnglish);
  // A render that keeps the failure keeps the new language.
  states_->setState(PageState::failed, server);
  EXPECT_EQ(errorTitle(), bangla);
}

TEST_F(PageStatesTest, FocusStaysWhereItWasWhileTheStateStays) {
  window_->activateWindow();
  ASSERT_TRUE(spinUntil([&] { return window_->isActiveWindow(); }));
  states_->setState(PageState::content);
  field_->setFocus();
  ASSERT_TRUE(field_->hasFocus());
  states_->setState(PageState::content);
  EXPECT_TRUE(field_->hasFocus()) << "a render of the same content";

  states_->setState(PageState::failed, pageStatesProblem(ApiProblemKind::server, "req-6"));
  retry()->setFocus();
  ASSERT_TRUE(retry()->hasFocus());
  states_->setState(PageState::failed, pageStatesProblem(ApiProblemKind::network, "req-7"));
  EXPECT_TRUE(retry()->hasFocus()) << "a new failure over the old one";
}

// A list's card is as tall as its parts ask: a failure with more lines than the part was made with
// (a reference under the title) still shows whole, on the card's own colour.
TEST_F(PageStatesTest, ALongerFailureInACardShowsWholeWithoutAScrollBar) {
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  PageStates* list = new PageStates(new QWidget, {.onRetry = [] {}});
  layout->addWidget(list);
  layout->addStretch(1);
  column.resize(900, 900);
  column.show();
  list->setState(PageState::loading);
  drainEvents();
  list->setState(PageState::failed,
                 std::make_exception_ptr(
                     ApiProblem(ApiProblemKind::server, {.messages = {QStringLiteral("One"), QStringLiteral("Two")},
                                                         .requestId = QStringLiteral("req-8")})));
  for (int turn = 0; turn < 5; ++turn) drainEvents();
  auto* area = list->errorState()->findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  EXPECT_GE(area->viewport()->height(), area->widget()->sizeHint().height());
  EXPECT_FALSE(area->widget()->autoFillBackground()) << "the card's colour shows through";
}

}  // namespace
}  // namespace ivrelt
