/*
 * Builds a checklist card with a title, a progress bar and one row per step, and keeps it matched
 * to the first-run facts and the till context. The constructor makes the rows once; refresh()
 * works out the items again from those two providers and writes them into the rows by index, or
 * hides the card while either value is missing. The hide button and the test print each store a
 * preference and then invalidate firstRunProvider, whose watch leads back into refresh(). render()
 * sets the fixed texts and ends in refresh().
 */
#include "features/sell/ui/first_run_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gate/app_gate.h"
#include "core/api/generated/models/config.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/print_output.h"
#include "features/printing/public/receipt_printing.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The progress bar's maximum. refresh() writes the same total as a literal 4 in the body text, so
// a change here needs one there.
constexpr int kFirstRunSteps = 4;

}  // namespace

FirstRunCard::FirstRunCard(ProviderContainer& container, QWidget* parent)
    : Live<QFrame>(parent), container_(container) {
  setObjectName(QStringLiteral("firstRunCard"));
  setUiRole(this, UiRole::card);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 18);
  column->setSpacing(10);
  auto* heading = new QHBoxLayout;
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  setTextStyle(title_, &TextTheme::titleMedium);
  hide_ = new QPushButton(this);
  hide_->setObjectName(QStringLiteral("firstRunHide"));
  hide_->setAutoDefault(false);
  setUiRole(hide_, UiRole::textButton);
  heading->addWidget(title_, 1);
  heading->addWidget(hide_);
  column->addLayout(heading);
  body_ = new QLabel(this);
  body_->setObjectName(QStringLiteral("firstRunBody"));
  body_->setTextFormat(Qt::PlainText);
  setInk(body_, &AppColors::inkSoft);
  column->addWidget(body_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("firstRunProgress"));
  progress_->setRange(0, kFirstRunSteps);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  column->addWidget(progress_);
  // Four columns from a width of 1000, two from 520, else one: 999 gives two, 519 gives one.
  grid_ = new WrapGrid([](int width) { return width >= 1000 ? 4 : (width >= 520 ? 2 : 1); }, 14, this);
  column->addWidget(grid_);
  // Default facts are enough here, since only the step and whether it has an action are read.
  // refresh() pairs items_ and parts_ by index, so firstRunItems() has to give the same steps in
  // the same order whatever facts it gets.
  for (const FirstRunItem& item : firstRunItems({}, false)) {
    ItemParts parts{};
    parts.box = new QWidget(grid_);
    auto* row = new QHBoxLayout(parts.box);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    parts.mark = new QLabel(parts.box);
    parts.mark->setFixedSize(20, 20);
    parts.label = new QLabel(parts.box);
    parts.label->setTextFormat(Qt::PlainText);
    parts.label->setWordWrap(true);
    row->addWidget(parts.mark, 0, Qt::AlignVCenter);
    row->addWidget(parts.label, 1);
    // Stays null for a step without an action; refresh() tests for that before it touches the
    // button.
    parts.action = nullptr;
    if (item.actionKey != nullptr) {
      parts.action = new QPushButton(parts.box);
      parts.action->setAutoDefault(false);
      setUiRole(parts.action, UiRole::outlinedButton);
      row->addWidget(parts.action, 0, Qt::AlignVCenter);
      if (item.step == FirstRunStep::products) {
        parts.action->setObjectName(QStringLiteral("firstRunProducts"));
        connect(parts.action, &QPushButton::clicked, this, guarded([this] { openProducts(); }));
      } else {
        parts.action->setObjectName(QStringLiteral("firstRunPrint"));
        connect(parts.action, &QPushButton::clicked, this, guarded([this] { return printTest(); }));
      }
    }
    grid_->addWidget(parts.box);
    parts_.append(parts);
  }
  connect(hide_, &QPushButton::clicked, this, guarded([this] { return dismiss(); }));
  // The watches come after the widgets, because refresh() writes to the labels, the grid and the
  // rows.
  watch_ = new Watch(this, container_);
  watch_->on(firstRunProvider, [this](const AsyncValue<FirstRunFacts>&) { refresh(); });
  watch_->on(
      posContextProvider, [this](const AsyncValue<PosContext>&) { refresh(); }, false);
  // Nothing on the card shows the config, so its callback is empty; productsLink() reads the
  // current value when asked.
  watch_->on(
      appConfigProvider, [](const AsyncValue<std::optional<api::AppConfigDto>>&) {}, false);
  render();
}

// Null for a step without an action, and for any step until refresh() has first filled items_.
QPushButton* FirstRunCard::actionButton(FirstRunStep step) const {
  for (qsizetype i = 0; i < items_.size() && i < parts_.size(); ++i)
    if (items_[i].step == step) return parts_[i].action;
  return nullptr;
}

QString FirstRunCard::bodyText() const { return body_->text(); }

std::optional<QUrl> FirstRunCard::productsLink() const {
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  const std::optional<api::AppConfigDto>* config = container_.read(appConfigProvider).valueOrPrevious();
  // config points to an optional: the pointer can be null, and the optional behind it can be
  // empty. Both give no link, and the pointer has to be tested first.
  if (context == nullptr || config == nullptr || !config->has_value()) return std::nullopt;
  return newProductLink((*config)->dashboardUrl, context->tenantSlug);
}

void FirstRunCard::openProducts() {
  const std::optional<QUrl> link = productsLink();
  if (!link) return;
  if (auto* launcher = container_.read(platformServicesProvider)->get<platform::UrlLauncher>())
    launcher->openUrl(*link);
}

QCoro::Task<> FirstRunCard::dismiss() {
  // Taken out of the member first, so that the lines after the await do not go through the card,
  // which may be gone by then.
  ProviderContainer& container = container_;
  const std::shared_ptr<AppDatabase> db = container.read(databaseProvider);
  co_await db->setPref(QString::fromLatin1(kFirstRunDismissedPref), QStringLiteral("1"));
  // Only after the write, so that facts worked out anew can find the stored preference.
  container.invalidate(firstRunProvider);
}

QCoro::Task<> FirstRunCard::printTest() {
  const QPointer<FirstRunCard> self(this);
  ProviderContainer& container = container_;
  const PosContext* read = container.read(posContextProvider).valueOrPrevious();
  if (read == nullptr) co_return;
  // A copy, because the pointer refers to the provider's value, which may change while the
  // coroutine waits. The texts are taken early too, as t(this) needs a living card.
  const PosContext context = *read;
  const PosStrings texts = t(this);
  // The step counts as done once tried: a failed print still ticks it.
  const std::shared_ptr<AppDatabase> db = container.read(databaseProvider);
  // An exception here leaves the coroutine before the invalidate and the print; only the printing
  // below has its errors caught in place.
  co_await db->setPref(QString::fromLatin1(kTestPrintedPref), QStringLiteral("1"));
  container.invalidate(firstRunProvider);
  try {
    ReceiptPrintOptions options;
    options.test = true;
    co_await printReceipt(container, context, testReceipt(context, texts), options);
  } catch (...) {
    // The card may have gone during the print; then there is no widget to show the problem on and
    // it is dropped.
    if (self) showProblem(self, std::current_exception());
  }
}

void FirstRunCard::refresh() {
  const AsyncValue<FirstRunFacts>& facts = container_.read(firstRunProvider);
  const PosContext* context = container_.read(posContextProvider).valueOrPrevious();
  // The facts are tested before show is read from them, and the context is tested because
  // firstOpenRegister() below dereferences it.
  showing_ = facts.valueOrPrevious() != nullptr && facts.valueOrPrevious()->show && context != nullptr;
  setVisible(showing_);
  if (!showing_) return;
  items_ = firstRunItems(*facts.valueOrPrevious(), firstOpenRegister(*context).has_value());
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  const int done = doneCount(items_);
  body_->setText(s("start.body",
                   {{QStringLiteral("done"), QString::number(done)}, {QStringLiteral("total"), QString::number(4)}}));
  progress_->setValue(done);
  progress_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(colors.border.name(), colors.good.name()));
  for (qsizetype i = 0; i < items_.size() && i < parts_.size(); ++i) {
    const FirstRunItem& item = items_[i];
    const ItemParts& parts = parts_[i];
    parts.mark->setPixmap(item.done ? glyphPixmap(Glyph::checkCircleFilled, 20, colors.good)
                                    : paintedPixmap(20, 2.0, [&](QPainter& painter, const QRectF& box) {
                                        painter.setRenderHint(QPainter::Antialiasing);
                                        painter.setPen(QPen(colors.inkMuted, 1.6));
                                        // The inset of 2 leaves room for the pen, whose width of
                                        // 1.6 reaches 0.8 outside the ellipse.
                                        painter.drawEllipse(box.adjusted(2, 2, -2, -2));
                                      }));
    parts.label->setText(s(item.labelKey));
    if (parts.action != nullptr) {
      parts.action->setText(buttonLabel(s(item.actionKey)));
      parts.action->setVisible(!item.done);
    }
  }
  grid_->relayout();
}

void FirstRunCard::render() {
  const PosStrings s = t(this);
  title_->setText(s("start.title"));
  hide_->setText(buttonLabel(s("start.dismiss")));
  refresh();
}

}  // namespace ivrelt

#include "moc_first_run_card.cpp"
