/*
 * Lists the sales waiting in the till's queue and lets the user send them again, or, as a manager,
 * drop one. Two watches drive it: a change in the queue replaces queued_, a change in the shop
 * context leaves it alone, and both end in sync(), which brings rows, badges and buttons in line
 * with that state. Buttons act through the till's queue and never edit queued_ themselves. Since
 * the list can change between a row being made and its button being pressed, rows are tied to sale
 * ids, which are turned into positions only at the press.
 */
#include "features/sell/ui/sync_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/state/watch.h"
#include "core/time/instant.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/sell/ui/dialog_wait.h"
#include "features/till/public/sale_queue.h"
#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// One queued sale: label and total, time, error, status badge and two buttons. It is built without
// texts and knows nothing of its sale; sync() fills the public fields and connects the buttons.
class QueuedSaleRow : public QFrame {
 public:
  explicit QueuedSaleRow(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("syncRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    title = new ElidedLabel(QString(), this);
    title->setObjectName(QStringLiteral("syncLabel"));
    setTextStyle(title, &TextTheme::titleSmall);
    when = new QLabel(this);
    when->setTextFormat(Qt::PlainText);
    setInk(when, &AppColors::inkMuted);
    error = new QLabel(this);
    error->setObjectName(QStringLiteral("syncError"));
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    setInk(error, &AppColors::bad);
    text->addWidget(title);
    text->addWidget(when);
    text->addWidget(error);
    row->addLayout(text, 1);
    badge = new StatusBadge(QString(), Tone::warn, this);
    row->addWidget(badge, 0, Qt::AlignVCenter);
    retry = new QPushButton(this);
    retry->setObjectName(QStringLiteral("syncRetry"));
    // A push button in a dialog is an auto-default one otherwise, and Enter could then press it.
    retry->setAutoDefault(false);
    setUiRole(retry, UiRole::textButton);
    discard = new QPushButton(this);
    discard->setObjectName(QStringLiteral("syncDiscard"));
    discard->setAutoDefault(false);
    setUiRole(discard, UiRole::textButton);
    row->addWidget(retry);
    row->addWidget(discard);
  }
  ElidedLabel* title;
  QLabel* when;
  QLabel* error;
  StatusBadge* badge;
  QPushButton* retry;
  QPushButton* discard;
};

}  // namespace

SyncDialog::SyncDialog(QWidget* parent, ProviderContainer& container) : Live<QDialog>(parent), container_(container) {
  setObjectName(QStringLiteral("syncDialog"));
  setModal(true);
  frame_ = new ListDialogFrame(this, {.width = 520,
                                      .spacing = 14,
                                      .emptyName = QStringLiteral("syncAllDone"),
                                      .closeName = QStringLiteral("syncClose")});
  rows_ = frame_->rows();
  setInk(frame_->emptyLine(), &AppColors::good);
  tryNow_ = new BusyButton(QString(), {}, {}, {}, this);
  tryNow_->setObjectName(QStringLiteral("syncTryNow"));
  tryNow_->setAutoDefault(false);
  setUiRole(tryNow_, UiRole::filledButton);
  frame_->addButton(tryNow_);
  // Set up after the frame, the rows and the button, because the callbacks run sync(), which uses
  // all three.
  watch_ = new Watch(this, container_);
  // An empty list while the rows load.
  watch_->on(queuedSalesProvider, [this](const AsyncValue<std::vector<QueuedSale>>& value) {
    queued_ = value.valueOrPrevious() != nullptr ? *value.valueOrPrevious() : std::vector<QueuedSale>{};
    sync();
  });
  // The context decides the currency and who may discard, so the rows are refilled even though the
  // queue is the same.
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { sync(); }, false);
  render();
}

// Without a context yet the answer is no, so discarding stays closed until the role is known.
bool SyncDialog::manager() const {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  return context != nullptr && context->isManager();
}

int SyncDialog::rowCount() const { return int(rows_->count()); }

QString SyncDialog::rowText(int index) const {
  const auto* row = static_cast<QueuedSaleRow*>(rows_->rowAt(index));
  if (row == nullptr) return {};
  QString text = row->title->fullText() + QLatin1Char('\n') + row->when->text();
  // isHidden() tells whether the line itself was hidden, so this also holds while the dialog is
  // not on screen, when isVisible() would be false for every line.
  if (!row->error->isHidden()) text += QLatin1Char('\n') + row->error->text();
  return text + QLatin1Char('\n') + row->badge->label();
}

bool SyncDialog::canRetry(int index) const {
  const auto* row = static_cast<QueuedSaleRow*>(rows_->rowAt(index));
  return row != nullptr && !row->retry->isHidden();
}

bool SyncDialog::canDiscard(int index) const {
  const auto* row = static_cast<QueuedSaleRow*>(rows_->rowAt(index));
  return row != nullptr && !row->discard->isHidden();
}

bool SyncDialog::showsAllDone() const { return frame_->showsEmpty(); }

// An index outside the list, such as the -1 of a sale that has left the queue, does nothing. The
// retry is started and not waited for.
void SyncDialog::retryAt(int index) {
  if (index < 0 || std::size_t(index) >= queued_.size()) return;
  runDetached(container_.notifier(tillProvider).queue().retry(queued_[std::size_t(index)].id));
}

QCoro::Task<> SyncDialog::discardAt(int index) {
  // Only a manager may drop a sale the service never saw, and only after saying yes.
  if (!manager() || index < 0 || std::size_t(index) >= queued_.size()) co_return;
  // Taken before the question, as queued_ may change while it is open. With sales a, b, c, index 1
  // means b; if a goes meanwhile, index 1 would mean c.
  const QString id = queued_[std::size_t(index)].id;
  const QPointer<SyncDialog> self(this);
  const PosStrings s = t(this);
  ConfirmRequest request{.confirmLabel = s("sync.discard"),
                         .title = s("sync.discardTitle"),
                         .body = s("sync.discardBody"),
                         .danger = true};
  const bool yes = co_await confirm(this, std::move(request));
  // The dialog may be gone or the role changed by the time the answer comes. self is tested before
  // manager(), which reads a member.
  if (!yes || !self || !manager()) co_return;
  co_await container_.notifier(tillProvider).queue().discard(id);
}

// Marks the till online first, then waits for the replay of the queue.
QCoro::Task<> SyncDialog::tryNow() {
  TillController& till = container_.notifier(tillProvider);
  till.markOnline();
  // A replay already running (the one markOnline started) makes this return at once.
  co_await till.sync();
}

// Safe to repeat: everything shown is worked out anew from queued_ and the context. Until there is
// a context, totals are shown in BDT.
void SyncDialog::sync() {
  const PosStrings s = t(this);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const QString currency = context != nullptr ? context->store.currency : QStringLiteral("BDT");
  const bool canDiscard = manager();
  QStringList ids;
  for (const QueuedSale& q : queued_) ids.append(q.id);
  rows_->sync<QueuedSaleRow>(
      ids,
      [this](const QString& id) {
        auto* row = new QueuedSaleRow(rows_);
        // Finds the sale's present position at the press, not when the row was made. It gives -1
        // once the sale is gone, which retryAt() and discardAt() both turn away.
        const auto at = [this, id] {
          for (std::size_t i = 0; i < queued_.size(); ++i)
            if (queued_[i].id == id) return int(i);
          return -1;
        };
        connect(row->retry, &QPushButton::clicked, this, [this, at] { retryAt(at()); });
        connect(row->discard, &QPushButton::clicked, this, guarded([this, at] { return discardAt(at()); }));
        return row;
      },
      [&](QueuedSaleRow* row, qsizetype i) {
        const QueuedSale& q = queued_[std::size_t(i)];
        row->title->setFullText(q.label + QStringLiteral(" · ") + money(q.total, currency));
        const std::optional<Instant> at = Instant::fromQDateTime(q.createdAt);
        row->when->setText(at ? shortDateTime(*at) : QString());
        row->error->setText(q.error.value_or(QString()));
        row->error->setVisible(q.error.has_value() && !q.error->isEmpty());
        // Any status other than "failed" is shown as waiting and offers no retry. Discard does not
        // depend on the status: a manager sees it on waiting sales too.
        const bool failed = q.status == QStringLiteral("failed");
        row->badge->setLabel(s(failed ? "sync.refused" : "sync.waiting"));
        row->badge->setTone(failed ? Tone::bad : Tone::warn);
        row->retry->setText(buttonLabel(s("sync.retry")));
        row->retry->setVisible(failed);
        row->discard->setText(buttonLabel(s("sync.discard")));
        row->discard->setVisible(canDiscard);
        row->discard->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(themeColorsOrLight().bad.name()));
      });
  frame_->rowsChanged();
  // With nothing queued the button has no action to run.
  if (queued_.empty()) {
    tryNow_->setAction({});
  } else {
    // Holds a guarded pointer, so that an action started after the dialog is gone does nothing.
    tryNow_->setAction([self = QPointer<SyncDialog>(this)]() -> QCoro::Task<> {
      if (self) co_await self->tryNow();
    });
  }
}

void SyncDialog::render() {
  const PosStrings s = t(this);
  frame_->setTitle(s("sync.title"));
  frame_->setBody(s("sync.body"));
  frame_->setEmptyText(s("sync.allDone"));
  tryNow_->setLabel(buttonLabel(s("sync.tryNow")));
  // The rows hold translated texts and theme colours as well, so they are refilled along with the
  // frame.
  sync();
}

QCoro::Task<> showSyncDialog(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return;
  auto* dialog = new SyncDialog(context->window(), container);
  // Each call has a dialog of its own, deleted when it closes; nothing may touch it after the
  // wait.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  co_await openAndWait(dialog);
}

}  // namespace ivrelt

#include "moc_sync_dialog.cpp"
