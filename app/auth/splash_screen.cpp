/*
 * Rebuilds its whole content on every render from two inputs, the session state and brandShown_. A
 * SessionUnavailable state gives the failure page; otherwise the page stays blank until the timer
 * sets the flag, and then shows the brand mark with a spinner. The constructor, the session watch
 * and the timer each call render(). The buttons of the failure page only start work on the session
 * notifier.
 */
#include "app/auth/splash_screen.h"

#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

#include "app/auth/auth_frame.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/problem_text.h"

namespace ivrelt {

namespace {

// Two frames at 60 Hz: a restore from the device's own storage is usually over by then.
constexpr std::chrono::milliseconds kBrandAfter{33};

}  // namespace

SplashScreen::SplashScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("splashScreen"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* watch = new Watch(this, container);
  watch->on(
      sessionProvider, [this](const SessionState&) { render(); }, false);
  // With this as the context object Qt drops the call if the screen is destroyed before the 33 ms
  // are over.
  QTimer::singleShot(kBrandAfter, this, [this] {
    brandShown_ = true;
    render();
  });
  render();
}

void SplashScreen::render() {
  const PosStrings strings = t(this);
  const SessionState& state = container_.read(sessionProvider);
  // Later: the button being clicked may be what changed the session.
  if (content_ != nullptr) {
    // Deletion waits for the event loop, so the old content is hidden now; otherwise it would
    // share the layout with the new one until then.
    content_->hide();
    content_->deleteLater();
  }
  // Tested before brandShown_, so a restore that fails after 10 ms is shown at once.
  if (const auto* unavailable = state.as<SessionUnavailable>()) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    auto* title = authText(strings(u"desk.splash.unavailable"), &TextTheme::titleLarge);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    auto* why = authText(describeProblem(strings, unavailable->problem), &TextTheme::bodyMedium, &AppColors::inkSoft);
    why->setObjectName(QStringLiteral("problem"));
    column->addWidget(why);
    auto* retry = authButton(strings(u"desk.gate.retry"), UiRole::filledButton);
    retry->setObjectName(QStringLiteral("retry"));
    // The lambda holds the container's address and nothing of the screen, so the container has to
    // outlive the click.
    connect(retry, &QPushButton::clicked, this,
            [c = &container_] { runDetached(c->notifier(sessionProvider).restore()); });
    column->addWidget(retry);
    auto* signOut = authButton(strings(u"shell.signOut"), UiRole::textButton);
    signOut->setObjectName(QStringLiteral("signOut"));
    connect(signOut, &QPushButton::clicked, this,
            [c = &container_] { runDetached(c->notifier(sessionProvider).signOut()); });
    column->addWidget(signOut);
    content_ = new AuthFrame(body, container_);
  } else if (!brandShown_) {
    // The window's background alone until the restore has taken a couple of frames.
    content_ = new QWidget;
  } else {
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->addStretch(1);
    auto* mark = new QLabel;
    mark->setPixmap(brandMark(56));
    mark->setAlignment(Qt::AlignHCenter);
    column->addWidget(mark);
    column->addSpacing(16);
    column->addWidget(new Spinner(nullptr, 20), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* starting = authText(strings(u"desk.splash.starting"), &TextTheme::bodyMedium, &AppColors::inkMuted);
    starting->setObjectName(QStringLiteral("starting"));
    starting->setAlignment(Qt::AlignHCenter);
    column->addWidget(starting);
    column->addStretch(1);
  }
  // Every branch makes content_ without a parent; adding it to the layout makes the screen its
  // owner.
  layout()->addWidget(content_);
}

}  // namespace ivrelt

#include "moc_splash_screen.cpp"
