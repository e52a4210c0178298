/*
 * Lists the shop's unfinished checkouts in a modal dialog and lets a member with the right discard
 * them. One query drives it: typing, after a pause, and the show-more button both go through
 * setQuery(), and follow() then subscribes to the page of the new query. Each answer ends in
 * fillRows(), which rebuilds the rows from the container and picks the part of the stack to show.
 * A change of rights or a running discard works the same way: it changes a field and calls
 * fillRows(). After a successful discard the reads are marked stale, and the rows follow from the
 * next answer.
 */
#include "features/orders/ui/incomplete_dialog.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/list/debounce.h"
#include "core/money/money.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// How long the typing has to rest before the search text becomes a query, so that a quickly typed
// word does not ask the service once per letter.
constexpr std::chrono::milliseconds kIncompletePause{350};

// The icon's colour is taken from the theme at the moment of the call; a button already made keeps
// its colour until it is made again, as the row buttons are in fillRows().
QToolButton* iconButton(Glyph glyph, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(glyphIcon(glyph, themeColorsOrLight().inkMuted, 18));
  button->setAutoRaise(true);
  setPlainTip(button, tip);
  return button;
}

}  // namespace

// Builds the widgets without their texts, which render() sets. Both watches and the whole stack
// must exist before the last lines, because render() fills the rows and follow() uses the page
// watch.
IncompleteDialog::IncompleteDialog(ProviderContainer& container, QWidget* parent)
    : Live<QDialog>(parent), container_(container) {
  setObjectName(QStringLiteral("incompleteDialog"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(12);

  auto* titleRow = new QHBoxLayout;
  title_ = plainTextLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  refresh_ = iconButton(Glyph::refresh, {}, this);
  refresh_->setObjectName(QStringLiteral("incompleteRefresh"));
  // The query is read at the click, so the page marked stale is the one on show and not the one
  // the dialog opened with.
  connect(refresh_, &QToolButton::clicked, this, [this] { container_.invalidate(incompleteProvider(query_)); });
  titleRow->addWidget(title_, 1);
  titleRow->addWidget(refresh_);
  outer->addLayout(titleRow);

  auto* content = new QWidget(this);
  // A fixed size keeps the dialog from jumping when the stack changes between spinner, message and
  // rows.
  content->setFixedSize(720, 520);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  body_ = plainTextLabel(content);
  body_->setWordWrap(true);
  column->addWidget(body_);
  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("incompleteSearch"));
  search_->addAction(glyphIcon(Glyph::search, themeColorsOrLight().inkMuted, 18), QLineEdit::LeadingPosition);
  search_->setMaximumWidth(320);
  pause_ = std::make_unique<Debounce>(container_.read(screenSchedulerProvider), kIncompletePause,
                                      [this](const QString& text) { setQuery(searched(text)); });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { pause_->typed(text); });
  column->addWidget(search_);

  stack_ = new QStackedWidget(content);
  loading_ = new QWidget(stack_);
  auto* spinRow = new QVBoxLayout(loading_);
  spinRow->addStretch(1);
  spinRow->addWidget(new Spinner(loading_, 28), 0, Qt::AlignCenter);
  spinRow->addStretch(1);
  error_ = new ErrorState(
      nullptr, [this] { container_.invalidate(incompleteProvider(query_)); }, stack_);
  empty_ = new EmptyState({}, glyphIcon(Glyph::eyeOff, themeColorsOrLight().brandInk, 28), {}, stack_);
  auto* scroll = new QScrollArea(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Made without a parent: the scroll area takes ownership in setWidget(), which has to come after
  // the layout is set for the contents to show.
  list_ = new QWidget;
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(0);
  more_ = new QPushButton(list_);
  more_->setObjectName(QStringLiteral("incompleteMore"));
  setUiRole(more_, UiRole::textButton);
  connect(more_, &QPushButton::clicked, this, [this] { setQuery(showMore(query_)); });
  // The button and the stretch stay at the end of the column for good; fillRows() inserts the rows
  // ahead of them.
  listColumn_->addWidget(more_, 0, Qt::AlignHCenter);
  listColumn_->addStretch(1);
  scroll->setWidget(list_);
  // The order counts: fillRows() shows the scroll area by its index, 3, as no field keeps it. A
  // part added before it would shift that index.
  stack_->addWidget(loading_);
  stack_->addWidget(error_);
  stack_->addWidget(empty_);
  stack_->addWidget(scroll);
  column->addWidget(stack_, 1);
  outer->addWidget(content);

  auto* foot = new QHBoxLayout;
  foot->addStretch(1);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("incompleteClose"));
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  foot->addWidget(close_);
  outer->addLayout(foot);

  // Two watches, because follow() clears the page watch on each new query and the access
  // subscription must survive that.
  pageWatch_ = new Watch(this, container_);
  accessWatch_ = new Watch(this, container_);
  accessWatch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>& access) {
    const std::optional<ShopAccess>* value = access.valueOrPrevious();
    // Access that is not loaded, or that is empty, gives no right to discard.
    const bool may = value != nullptr && value->has_value() && (*value)->can(QStringLiteral("orders.update"));
    // The rows depend on the right alone, so they are not rebuilt when an access update leaves it
    // unchanged.
    if (may == mayDiscard_) return;
    mayDiscard_ = may;
    fillRows();
  });
  // render() fills the rows from what the container holds now, so a part is chosen before follow()
  // subscribes to later answers.
  render();
  follow();
  search_->setFocus();
}

// Defined here because the header only declares Debounce, and unique_ptr needs the complete type
// to delete it.
IncompleteDialog::~IncompleteDialog() = default;

void IncompleteDialog::setQuery(const IncompleteQuery& query) {
  // An equal query keeps its subscription instead of dropping it and taking it again.
  if (query == query_) return;
  query_ = query;
  follow();
}

// Needs query_ set beforehand. The old subscription goes first, or answers to an earlier search
// would go on rebuilding the rows. The slot ignores its argument, as fillRows() reads the page of
// query_ itself.
void IncompleteDialog::follow() {
  pageWatch_->clear();
  pageWatch_->on(incompleteProvider(query_), [this](const auto&) { fillRows(); });
}

QWidget* IncompleteDialog::shownPart() const { return stack_->currentWidget(); }

QList<QWidget*> IncompleteDialog::rows() const {
  QList<QWidget*> out;
  for (int i = 0; i < listColumn_->count(); ++i) {
    // The stretch has no widget and gives null here; the show-more button is left out by its
    // object name.
    QWidget* widget = listColumn_->itemAt(i)->widget();
    if (widget != nullptr && widget->objectName() == u"incompleteRow") out.push_back(widget);
  }
  return out;
}

void IncompleteDialog::copyPhone(const QString& phone) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(phone);
  showToast(this, t(this)("m.copied"));
}

void IncompleteDialog::openChat(const QString& phone) {
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  // Without platform services or a launcher the click does nothing.
  if (auto* launcher = services != nullptr ? services->get<platform::UrlLauncher>() : nullptr) {
    launcher->openUrl(whatsappLink(phone));
  }
}

// Asks, then discards one checkout. The id is taken by value because the coroutine runs on after
// the caller's string is gone. The dialog may be closed and deleted during either wait, so self is
// tested after each one before a member is used.
QCoro::Task<> IncompleteDialog::discard(QString id) {
  QPointer<IncompleteDialog> self(this);
  const PosStrings strings = t(this);
  ConfirmRequest request;
  request.confirmLabel = strings("m.discard");
  request.title = strings("m.discard");
  request.body = strings("m.discardIncompleteBody");
  request.danger = true;
  const bool yes = co_await confirm(this, request);
  if (!yes || !self) co_return;
  // A local reference to the container itself: container_ is a member and could not be read once
  // the dialog is gone.
  ProviderContainer& container = container_;
  // While the id is in this set its row shows a spinner in place of the discard button, so the
  // same row cannot start a second discard.
  discarding_.insert(id);
  fillRows();
  std::exception_ptr failure;
  try {
    co_await discardCheckout(container, id);
  } catch (...) {
    // Kept for later so that success and failure share the steps below.
    failure = std::current_exception();
  }
  // Comes before the test of self, since the checkout is gone even if the dialog was closed
  // meanwhile. No query is named, so the mark is not tied to the search now on show.
  if (!failure) container.invalidate(incompleteProvider);
  if (!self) co_return;
  if (failure) showProblem(this, failure);
  // Done after a failure as well, which brings the discard button back for another try.
  discarding_.remove(id);
  fillRows();
}

void IncompleteDialog::fillRows() {
  const PosStrings strings = t(this);
  const AsyncValue<api::GetApiV1AppOrdersIncompleteResponse>& page = container_.read(incompleteProvider(query_));
  // Rows go and come with each answer: a list dialog's rows are the answer's.
  for (QWidget* row : rows()) {
    // Taken out of the layout first: deleteLater() waits for the event loop, and until then rows()
    // would still find the old row and the new ones would be placed beside it.
    listColumn_->removeWidget(row);
    row->deleteLater();
  }
  const api::GetApiV1AppOrdersIncompleteResponse* answer = page.valueOrPrevious();
  // An error wins over an earlier answer. Without an error, an earlier answer stays on show during
  // a reload, and the spinner appears when there has been none yet.
  if (page.hasError()) {
    error_->setError(page.error());
    stack_->setCurrentWidget(error_);
    return;
  }
  if (answer == nullptr) {
    stack_->setCurrentWidget(loading_);
    return;
  }
  const std::vector<api::IncompleteOrderDto> none;
  // An answer without data is treated as an empty list; the named empty vector gives the reference
  // something that lives to the end of the function.
  const std::vector<api::IncompleteOrderDto>& checkouts = answer->data ? *answer->data : none;
  if (checkouts.empty()) {
    empty_->setTitle(strings(query_.q.isEmpty() ? "m.incompleteCheckouts" : "m.noMatches"));
    stack_->setCurrentWidget(empty_);
    return;
  }
  // Rows go in from the top: three checkouts take places 0, 1 and 2, which leaves the show-more
  // button at 3 and the stretch at 4.
  int at = 0;
  for (const api::IncompleteOrderDto& c : checkouts) {
    auto* row = new QFrame(list_);
    row->setObjectName(QStringLiteral("incompleteRow"));
    row->setProperty("checkoutId", c.id);
    row->setFrameShape(QFrame::NoFrame);
    // The rule names the row's object, so the labels and buttons inside it get no border of their
    // own.
    row->setStyleSheet(
        QStringLiteral("#incompleteRow { border-bottom: 1px solid %1; }").arg(themeColorsOrLight().divider.name()));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 8, 4, 8);
    auto* amount = plainTextLabel(row);
    amount->setFixedWidth(90);
    amount->setText(money(c.subtotal, c.currency));
    setTextStyle(amount, &TextTheme::labelLarge);
    line->addWidget(amount);
    auto* texts = new QVBoxLayout;
    auto* title = new ElidedLabel(c.contactName + QStringLiteral(" \u00B7 ") + c.phone, row);
    title->setObjectName(QStringLiteral("incompleteTitle"));
    auto* sub = plainTextLabel(row);
    sub->setObjectName(QStringLiteral("incompleteSub"));
    sub->setText(checkoutItemsText(c) + u'\n' + shortDateTime(c.lastSeenAt));
    // No height cap reckoned from the font before its style: it cut the second line.
    setTextStyle(sub, &TextTheme::bodySmall);
    setInk(sub, &AppColors::inkMuted);
    // Two whole lines of the style's face, or of the Bengali face behind it where that is the
    // taller: a row's layout otherwise gives the label the Latin face's height and cuts the dates.
    sub->ensurePolished();
    QFont bengali = sub->font();
    bengali.setFamilies({QString::fromLatin1(kBengaliFamily)});
    const int lineSpacing = std::max(QFontMetrics(sub->font()).lineSpacing(), QFontMetrics(bengali).lineSpacing());
    // With line spacings of 16 and 21 the larger counts, so the label gets at least 2 * 21 + 2 =
    // 44 pixels, or its size hint if that is more.
    sub->setMinimumHeight(std::max(sub->sizeHint().height(), 2 * lineSpacing + 2));
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    // The slots need their own copy, because c refers into the answer held by the container, which
    // the next answer replaces.
    const QString phone = c.phone;
    auto* copy = iconButton(Glyph::openInNew, strings("desk.orders.copyPhone"), row);
    copy->setObjectName(QStringLiteral("incompleteCopy"));
    copy->setText(strings("desk.orders.copyPhone"));
    connect(copy, &QToolButton::clicked, this, [this, phone] { copyPhone(phone); });
    line->addWidget(copy);
    auto* chat = iconButton(Glyph::storefront, strings("m.whatsapp"), row);
    chat->setObjectName(QStringLiteral("incompleteChat"));
    connect(chat, &QToolButton::clicked, this, [this, phone] { openChat(phone); });
    line->addWidget(chat);
    if (mayDiscard_) {
      if (discarding_.contains(c.id)) {
        auto* spin = new Spinner(row, 16);
        spin->setObjectName(QStringLiteral("incompleteDiscarding"));
        line->addWidget(spin);
      } else {
        auto* bin = iconButton(Glyph::close, strings("m.discard"), row);
        bin->setObjectName(QStringLiteral("incompleteDiscard"));
        const QString id = c.id;
        connect(bin, &QToolButton::clicked, this, [this, id] { runDetached(discard(id)); });
        line->addWidget(bin);
      }
    }
    listColumn_->insertWidget(at++, row);
  }
  // Without paging details in the answer the button is hidden, as on the last page.
  more_->setVisible(answer->meta && answer->meta->hasNextPage);
  more_->setText(buttonLabel(strings("m.showMore")));
  stack_->setCurrentIndex(3);
}

// Sets each text again and rebuilds the rows too, since their tips, dates and button texts are
// made in fillRows().
void IncompleteDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(strings("m.incompleteCheckouts"));
  title_->setText(strings("m.incompleteCheckouts"));
  setPlainTip(refresh_, strings("desk.refresh"));
  body_->setText(strings("m.incompleteBody"));
  setInk(body_, &AppColors::inkMuted);
  search_->setPlaceholderText(strings("m.searchCustomers"));
  close_->setText(buttonLabel(strings("m.close")));
  fillRows();
}

void showIncompleteDialog(ProviderContainer& container, QWidget* screen) {
  auto* dialog = new IncompleteDialog(container, screen);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once instead of running its own event loop, so the caller goes on while the
  // dialog is up.
  dialog->open();
}

}  // namespace ivrelt

#include "moc_incomplete_dialog.cpp"
