/*
 * Lists the till's parked bills in a modal dialog and passes the cashier's choice to the till,
 * which resumes or drops the bill. The till watch copies the parked list into held_, and sync
 * turns held_ into rows. While the dialog is hidden the watch only marks the rows stale, and
 * showEvent brings them up to date. Clicks find their bill by id in held_, while the index methods
 * check their range first. The free functions open the one dialog kept per window and hold the
 * current bill.
 */
#include "features/sell/ui/held_bills_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/platform/stall_phase.h"
#include "core/state/watch.h"
#include "core/time/instant.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/sounds.h"
#include "features/sell/model/hold_bill.h"
#include "features/sell/ui/dialog_wait.h"
#include "features/till/public/bill_math.h"
#include "features/till/public/till_controller.h"
#include "features/till/public/till_widgets.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Built with empty texts: sync sets the id once when it creates the row, and fills the label,
// detail and button texts from the bill in a separate step. The child widgets are public so that
// sync and rowText can reach them.
class HeldBillRow : public QFrame {
 public:
  explicit HeldBillRow(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("heldRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    label = new ElidedLabel(QString(), this);
    label->setObjectName(QStringLiteral("heldLabel"));
    setTextStyle(label, &TextTheme::titleSmall);
    detail = new QLabel(this);
    detail->setObjectName(QStringLiteral("heldDetail"));
    detail->setTextFormat(Qt::PlainText);
    setInk(detail, &AppColors::inkMuted);
    text->addWidget(label);
    text->addWidget(detail);
    row->addLayout(text, 1);
    discard = new QPushButton(this);
    discard->setObjectName(QStringLiteral("heldDiscard"));
    // A push button in a dialog is auto-default unless told otherwise, so Enter could press it.
    // Here Enter is meant to close the dialog (enterCloses), not to drop or resume a bill.
    discard->setAutoDefault(false);
    setUiRole(discard, UiRole::textButton);
    resume = new QPushButton(this);
    resume->setObjectName(QStringLiteral("heldResume"));
    resume->setAutoDefault(false);
    setUiRole(resume, UiRole::filledButton);
    row->addWidget(discard);
    row->addWidget(resume);
  }
  ElidedLabel* label;
  QLabel* detail;
  QPushButton* discard;
  QPushButton* resume;
  QString id;
};

// Uses the store's currency from the latest or previous context value, and BDT when there is none,
// so totals can be written before a context has loaded.
QString heldCurrency(ProviderContainer& container) {
  const PosContext* context = container.read(posContextProvider).valueOrPrevious();
  return context != nullptr ? context->store.currency : QStringLiteral("BDT");
}

}  // namespace

HeldBillsDialog::HeldBillsDialog(QWidget* parent, ProviderContainer& container)
    : Live<QDialog>(parent), container_(container) {
  const platform::StallPhase phase("till.heldBills");
  setObjectName(QStringLiteral("heldBillsDialog"));
  setModal(true);
  frame_ = new ListDialogFrame(this, {.width = 460,
                                      .emptyName = QStringLiteral("heldNone"),
                                      .closeName = QStringLiteral("heldClose"),
                                      .enterCloses = true});
  rows_ = frame_->rows();
  watch_ = new Watch(this, container_);
  watch_->on(tillProvider, [this](const TillState& state) {
    // Copied before the visibility check, since sync reads held_ and the index methods rely on it
    // even while the rows are stale.
    held_ = state.parked;
    // Kept hidden between uses: a scan then costs it nothing.
    if (isVisible()) {
      sync();
    } else {
      stale_ = true;
    }
  });
  render();
}

int HeldBillsDialog::rowCount() const { return int(rows_->count()); }

QString HeldBillsDialog::rowText(int index) const {
  const auto* row = static_cast<HeldBillRow*>(rows_->rowAt(index));
  if (row == nullptr) return {};
  return row->label->fullText() + QLatin1Char('\n') + row->detail->text();
}

bool HeldBillsDialog::showsNone() const { return frame_->showsEmpty(); }

void HeldBillsDialog::resumeAt(int index) {
  // Also catches the -1 a click passes when its bill has left held_.
  if (index < 0 || index >= held_.size()) return;
  // A refused resume leaves the dialog open, so the cashier can read why and choose again. An open
  // exchange or add-to draft outside the pay panel has its own message and sound; other refusals
  // go to sayBillRefused.
  if (!container_.notifier(tillProvider).resume(held_[index], t(this)("held.swapped"))) {
    const TillState& till = container_.read(tillProvider);
    if (till.panel != TillPanel::pay && (till.exchange || till.addTo)) {
      Sounds::instance().scanBad();
      showToast(this, t(this)("held.draftOpen"), ToastTone::bad);
    } else {
      sayBillRefused(this, till);
    }
    return;
  }
  accept();
}

void HeldBillsDialog::discardAt(int index) {
  if (index < 0 || index >= held_.size()) return;
  // A bill with a payKey may have a payment nobody has confirmed, so it is asked about first; one
  // without is dropped at once.
  if (held_[index].payKey) {
    runDetached(discardUnconfirmed(held_[index]));
    return;
  }
  container_.notifier(tillProvider).dropParked(held_[index]);
}

// Takes the bill by value, because held_ can change while the question is open and an index or
// reference into it would no longer fit.
QCoro::Task<> HeldBillsDialog::discardUnconfirmed(ParkedCart held) {
  // The container outlives the dialog; nothing of the dialog is touched after the question.
  ProviderContainer& container = container_;
  const PosStrings s = t(this);
  ConfirmRequest request{.confirmLabel = s("held.discard"),
                         .title = s("held.discardUnconfirmedTitle"),
                         .body = s("held.discardUnconfirmedBody"),
                         .danger = true};
  const bool yes = co_await confirm(this, std::move(request));
  if (!yes) co_return;
  // The till's own copy, if the bill is still held (it may have been resumed meanwhile).
  const QList<ParkedCart>& parked = container.read(tillProvider).parked;
  const bool still =
      std::any_of(parked.begin(), parked.end(), [&held](const ParkedCart& p) { return p.id == held.id; });
  if (still) container.notifier(tillProvider).dropParked(held);
}

// Matches rows to bills by id: the first callback builds a row, the second fills it. The ids
// follow the order of held_, which lets the second callback read the bill for row i from held_[i].
void HeldBillsDialog::sync() {
  const PosStrings s = t(this);
  const QString currency = heldCurrency(container_);
  QStringList ids;
  for (const ParkedCart& p : held_) ids.append(p.id);
  rows_->sync<HeldBillRow>(
      ids,
      [this](const QString& id) {
        auto* row = new HeldBillRow(rows_);
        row->id = id;
        // A row keeps its id, so a click acts on that bill wherever it has moved in the list.
        const auto at = [this, id] {
          for (int i = 0; i < held_.size(); ++i)
            if (held_[i].id == id) return i;
          return -1;
        };
        connect(row->discard, &QPushButton::clicked, this, [this, at] { discardAt(at()); });
        connect(row->resume, &QPushButton::clicked, this, [this, at] { resumeAt(at()); });
        return row;
      },
      [&](HeldBillRow* row, qsizetype i) {
        const ParkedCart& p = held_[i];
        row->label->setFullText(p.label);
        // A parked time that gives no Instant leaves the last part of the line empty; the units
        // and total still show.
        const std::optional<Instant> at = Instant::fromQDateTime(p.parkedAt);
        row->detail->setText(unitsText(unitsOf(p.cart), s) + QStringLiteral(" · ") + money(totalOf(p.cart), currency) +
                             QStringLiteral(" · ") + (at ? shortTime(*at) : QString()));
        row->discard->setText(buttonLabel(s("held.discard")));
        row->resume->setText(buttonLabel(s("held.resume")));
      });
  frame_->rowsChanged();
}

void HeldBillsDialog::showEvent(QShowEvent* event) {
  // Runs before the base handler, so the list is current by the time the dialog appears.
  if (stale_) {
    stale_ = false;
    sync();
  }
  Live<QDialog>::showEvent(event);
}

// Sets the frame's texts, then runs sync because the row texts and button labels come from the
// same strings.
void HeldBillsDialog::render() {
  const PosStrings s = t(this);
  frame_->setTitle(s("held.title"));
  frame_->setEmptyText(s("held.none"));
  sync();
}

QCoro::Task<> showHeldBills(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return;
  // Its rows and frame are built once: opening it again only shows them.
  QWidget* window = context->window();
  auto* dialog = window->findChild<HeldBillsDialog*>(QString(), Qt::FindDirectChildrenOnly);
  // A kept dialog stays bound to the container it was built with and would list and change that
  // one's till, so a different container needs a new dialog.
  if (dialog != nullptr && &dialog->container() != &container) {
    delete dialog;
    dialog = nullptr;
  }
  if (dialog == nullptr) dialog = new HeldBillsDialog(window, container);
  co_await openAndWait(dialog);
}

void holdCurrentBill(QWidget* context, ProviderContainer& container) {
  const PosStrings s = t(context);
  // The cashier hears once the device holds the bill too: a bill held only in memory is lost
  // with the program, and they must know to resume it first.
  QPointer<QWidget> where(context);
  // The callback may come after the widget is gone, so it holds a QPointer and its own copy of the
  // strings and stays silent when the pointer is null.
  holdBill(container.notifier(tillProvider), s, [where, s](bool stored) {
    if (!where) return;
    if (stored) {
      showToast(where, s("bill.held"), ToastTone::good);
    } else {
      showToast(where, s("held.notSaved"), ToastTone::bad);
    }
  });
}

}  // namespace ivrelt

#include "moc_held_bills_dialog.cpp"
