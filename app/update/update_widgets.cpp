/*
 * Draws the updater's dialogs, button and prompt, and leaves downloading and remembering answers
 * to the controllers. Both the button and an accepted prompt end in runUpdate(), whose dialog
 * starts its controller when first shown and redraws on each changed signal. UpdatePrompt has
 * nothing to show itself: it gives its controller two coroutines, one that asks through
 * UpdateOfferDialog and one that runs the update.
 */
#include "app/update/update_widgets.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kDialogWidth = 420;

StringArgs versionArg(const QString& version) { return StringArgs{{QStringLiteral("version"), version}}; }

// Plain text keeps markup in a translation or a path from being interpreted. With the width fixed,
// wrapping makes long text grow downwards instead of widening the dialog.
QLabel* bodyLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFixedWidth(kDialogWidth);
  return label;
}

}  // namespace

// The dialog deletes itself on closing, so it is held through a QPointer, which turns null then.
// Without a context it opens with no parent.
QCoro::Task<> runUpdate(QWidget* context, UpdateOffer offer) {
  QPointer<UpdateDialog> dialog = new UpdateDialog(std::move(offer), context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  co_await openAndAwait(dialog);
}

// The controller is a child of the dialog and goes with it. The constructor only draws the first
// state; the download waits for showEvent().
UpdateDialog::UpdateDialog(UpdateOffer offer, QWidget* parent)
    : QDialog(parent), controller_(new UpdateDialogController(std::move(offer), this)) {
  setObjectName(QStringLiteral("updateDialog"));
  setModal(true);
  // The qualified call is needed because the local variable t already hides the function of that
  // name in its own initializer.
  const PosStrings t = ivrelt::t(parent ? static_cast<QObject*>(parent) : this);
  setWindowTitle(t("desk.update.title", versionArg(controller_->offer().version)));
  auto* layout = new QVBoxLayout(this);
  message_ = bodyLabel(this);
  message_->setObjectName(QStringLiteral("updateMessage"));
  location_ = bodyLabel(this);
  location_->setObjectName(QStringLiteral("updateLocation"));
  location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  progress_ = new QProgressBar(this);
  progress_->setTextVisible(false);
  progress_->setFixedWidth(kDialogWidth);
  layout->addWidget(message_);
  layout->addWidget(location_);
  layout->addWidget(progress_);

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* close = new QPushButton(buttonLabel(t("desk.close")), this);
  close->setObjectName(QStringLiteral("updateClose"));
  connect(close, &QPushButton::clicked, this, &UpdateDialog::reject);
  retry_ = new BusyButton(t("desk.gate.retry"), [this]() -> QCoro::Task<> { co_await controller_->retry(); });
  retry_->setObjectName(QStringLiteral("updateRetry"));
  actions->addWidget(close);
  actions->addWidget(retry_);
  layout->addLayout(actions);
  connect(controller_, &UpdateDialogController::changed, this, &UpdateDialog::render);
  render();
}

// Qt can send more than one show event to the same dialog, for instance when its window is
// restored. started_ lets only the first one start the download.
void UpdateDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  controller_->run();
}

// Escape, the window's close button and the Close button all arrive here. The controller is closed
// first, so the transfer is cancelled before the base class closes the dialog and its deletion
// follows.
void UpdateDialog::reject() {
  controller_->close();
  QDialog::reject();
}

// Sets every phase-dependent part anew from the controller, so phases may follow in either
// direction, as when a retry leads from failed back to downloading.
void UpdateDialog::render() {
  const PosStrings t = ivrelt::t(this);
  const auto phase = controller_->phase();
  QPalette palette = message_->palette();
  palette.setColor(QPalette::WindowText, phase == UpdateDialogController::Phase::failed ? themeColorsOrLight().bad
                                                                                        : themeColorsOrLight().ink);
  message_->setPalette(palette);
  // Hidden for every phase; only the ready branch outside Windows shows it again.
  location_->setVisible(false);
  progress_->setVisible(phase == UpdateDialogController::Phase::downloading);
  retry_->setVisible(phase == UpdateDialogController::Phase::failed);
  switch (phase) {
    case UpdateDialogController::Phase::failed:
      message_->setText(t(controller_->errorKey()));
      break;
    case UpdateDialogController::Phase::downloading:
      message_->setText(t("desk.update.downloading"));
      // Indeterminate until something is known of the size.
      progress_->setRange(0, controller_->progress() > 0 ? 1000 : 0);
      // The bar counts in thousandths: a fraction of 0.25 becomes 250 of 1000. At 0 the range
      // above is 0 to 0, which Qt draws as a busy bar.
      progress_->setValue(static_cast<int>(controller_->progress() * 1000));
      break;
    case UpdateDialogController::Phase::ready:
#ifdef Q_OS_WIN
      message_->setText(t("desk.update.installing"));
#else
      message_->setText(t("desk.update.linuxReady"));
      location_->setText(QDir::toNativeSeparators(controller_->file()));
      location_->setVisible(true);
#endif
      break;
  }
}

// Only the two buttons set answer_. Closing the dialog by Escape or its window button leaves it
// empty, which callers read as dismissed.
UpdateOfferDialog::UpdateOfferDialog(const UpdateOffer& offer, const QString& currentVersion, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("updateOfferDialog"));
  const PosStrings t = ivrelt::t(parent ? static_cast<QObject*>(parent) : this);
  setWindowTitle(t("desk.update.offerTitle", versionArg(offer.version)));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(windowTitle(), this);
  title->setTextFormat(Qt::PlainText);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  auto* body = bodyLabel(this);
  body->setObjectName(QStringLiteral("updateOfferBody"));
#ifdef Q_OS_WIN
  body->setText(t("desk.update.offerBodyWindows", StringArgs{{QStringLiteral("current"), currentVersion}}));
#else
  Q_UNUSED(currentVersion);
  body->setText(t("desk.update.offerBodyLinux", versionArg(offer.version)));
#endif
  layout->addWidget(title);
  layout->addWidget(body);
  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* skip = new QPushButton(buttonLabel(t("desk.update.skip")), this);
  skip->setObjectName(QStringLiteral("updateSkip"));
  auto* install = new QPushButton(buttonLabel(t("desk.update.install")), this);
  install->setObjectName(QStringLiteral("updateInstall"));
  // Enter accepts the update.
  install->setDefault(true);
  actions->addWidget(skip);
  actions->addWidget(install);
  layout->addLayout(actions);
  connect(skip, &QPushButton::clicked, this, [this] {
    // The answer is set before done(), because done() finishes the dialog and whoever awaits it
    // then reads answer().
    answer_ = false;
    done(QDialog::Rejected);
  });
  connect(install, &QPushButton::clicked, this, [this] {
    answer_ = true;
    done(QDialog::Accepted);
  });
}

// watch_ is declared after button_ and offer_, so both exist before it is built and outlive it on
// destruction. Its callback can therefore use them at any time.
UpdateButton::UpdateButton(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), button_(new QPushButton(this)), watch_(this, container) {
  setObjectName(QStringLiteral("updateButton"));
  setUiRole(button_, UiRole::filledButton);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, [this] {
    // The offer is copied into the coroutine, so a later change or loss of offer_ does not touch
    // an open dialog.
    if (offer_) runUpdate(this, *offer_);
  });
  watch_.on(updateOfferProvider, [this](const std::optional<UpdateOffer>& offer) {
    offer_ = offer;
    render();
  });
}

void UpdateButton::render() {
  // The text needs a version, so it is set only with an offer; without one the whole widget is
  // hidden.
  setVisible(offer_.has_value());
  if (offer_) button_->setText(buttonLabel(t(this)("desk.update.now", versionArg(offer_->version))));
}

namespace {

// Free coroutines: their parameters live in the frame, unlike a lambda's captures.
QCoro::Task<std::optional<bool>> askWithDialog(QPointer<QWidget> owner, UpdateOffer offer, QString current) {
  // The owner may have been destroyed before the coroutine starts; that counts as a dismissal, not
  // as a skip.
  if (!owner) co_return std::nullopt;
  QPointer<UpdateOfferDialog> dialog = new UpdateOfferDialog(offer, current, owner->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The answer lives outside the dialog, which deletes itself on closing. The callback copies it
  // while the dialog can still be read, and if it is never set the result stays none.
  auto answer = std::make_shared<std::optional<bool>>();
  co_await openAndAwait(dialog, [shown = dialog.data(), answer] { *answer = shown->answer(); });
  co_return *answer;
}

QCoro::Task<> updateFrom(QPointer<QWidget> owner, UpdateOffer offer) {
  if (owner) co_await runUpdate(owner, std::move(offer));
}

}  // namespace

// The prompt has no height and serves as the owner of its controller and the anchor for the
// dialogs. The callbacks hold it through a QPointer, so one that runs after its destruction finds
// null and opens nothing.
UpdatePrompt::UpdatePrompt(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("updatePrompt"));
  setFixedHeight(0);
  const QString current = container.read(appEnvProvider).version;
  QPointer<QWidget> self = this;
  controller_ = new UpdatePromptController(
      container, [self, current](UpdateOffer offer) { return askWithDialog(self, std::move(offer), current); },
      [self](UpdateOffer offer) { return updateFrom(self, std::move(offer)); }, this);
  connect(controller_, &UpdatePromptController::skipFailed, this, [](std::exception_ptr e) { passUncaught(e); });
}

}  // namespace ivrelt

#include "moc_update_widgets.cpp"
