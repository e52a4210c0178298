#include "features/inbox/ui/thread_pane_slot.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/state/watch.h"
#include "core/ui/live.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/inbox/model/threads_state.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Until the conversation itself is shown here: the thread's name and a plain line.
class ThreadPanePlaceholder : public Live<QWidget> {
 public:
  ThreadPanePlaceholder(ProviderContainer& container, QString threadId, QWidget* parent)
      : Live<QWidget>(parent), container_(container), threadId_(std::move(threadId)) {
    setObjectName(QStringLiteral("threadPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(6);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("threadPaneName"));
    name_->setTextFormat(Qt::PlainText);
    setTextStyle(name_, &TextTheme::titleMedium);
    column->addWidget(name_);
    line_ = new QLabel(this);
    line_->setTextFormat(Qt::PlainText);
    line_->setWordWrap(true);
    setInk(line_, &AppColors::inkMuted);
    column->addWidget(line_);
    column->addStretch(1);
    watch_ = new Watch(this, container_);
    watch_->on(threadDetailProvider(threadId_), [this](const AsyncValue<api::ThreadDetailDto>&) { render(); });
  }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    const api::ThreadDetailDto* detail = container_.read(threadDetailProvider(threadId_)).valueOrPrevious();
    const std::optional<QString> name = detail ? detail->thread.conversation.name : std::nullopt;
    name_->setText(name && !name->trimmed().isEmpty() ? *name : detail ? strings("m.customerFallback") : QString());
    line_->setText(strings("desk.threads.coming"));
  }

 private:
  ProviderContainer& container_;
  QString threadId_;
  QLabel* name_;
  QLabel* line_;
  Watch* watch_;
};

}  // namespace

QWidget* makeThreadPane(ProviderContainer& container, const QString& threadId, QWidget* parent) {
  return new ThreadPanePlaceholder(container, threadId, parent);
}

}  // namespace ivrelt
