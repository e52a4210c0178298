/*
 * Shows products with their online visibility in a paged, searchable table and writes changes to
 * that visibility, for one row, for the ticked rows, or in a dialog that also sets quotas per
 * variant. query_ decides which page is on view: setQuery() replaces it, follow() moves the page
 * watch to it, and render() draws what the provider holds. Writes do not touch the table; once a
 * record comes back, onlineProvider is invalidated and the watch brings the new page. The
 * coroutines copy what they need before they suspend, as the screen or the page may be gone when
 * they resume.
 */
#include "features/inventory/ui/online_screen.h"

#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "core/state/watch.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt::inventory {

namespace {

constexpr int kOnlineDialogWidth = 520;

// One write of the listing under a key of its own: a menu choice or a bulk press is one attempt.
QCoro::Task<KeyedAttempt> sendOnline(ProviderContainer& container, KeyedRequest request) {
  const KeyedWrite write{.send = keyedSender(container.read(posApiProvider)->httpClient())};
  // Each call makes a new OpeningKey, so pressing the same choice twice sends two separate writes.
  co_return co_await sendAttempt(write, std::move(request), OpeningKey().value());
}

// An attempt without a record may carry no problem either, and then nothing is shown.
void showAttemptProblem(QWidget* context, const KeyedAttempt& attempt) {
  if (attempt.outcome.problem) showProblem(context, *attempt.outcome.problem);
}

}  // namespace

OnlineScreen::OnlineScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("onlineScreen"));
  std::vector<BulkAction> bulkActions;
  for (const char* key : {"sf.vis.SELLABLE", "sf.vis.INQUIRY", "sf.vis.SHOWCASE", "sf.vis.HIDDEN"}) {
    // Cuts off the seven characters of "sf.vis.", so "sf.vis.INQUIRY" gives "INQUIRY". The prefix
    // of these keys and the 7 must change together.
    const QString visibility = QString::fromLatin1(key).mid(7);
    bulkActions.push_back({.labelKey = key, .run = {}, .task = [this, visibility](QStringList ids) {
                             return bulk(std::move(ids), visibility);
                           }});
  }
  // The model comes before the frame, which takes it as an argument. Both are built before the
  // signals and watches, since render() uses them.
  model_ = new TableModel(onlineColumns());
  frame_ = new ListFrame(model_,
                         {.table = {.rowHeight = 56,
                                    .tickable = true,
                                    .keepTicks = true,
                                    .onCell = [this](const QString& id, int) { openMenu(id); }},
                          .paging = ListPaging::pager,
                          .onPage = [this](int page) { setQuery(query_.atPage(page)); },
                          .onRefresh = [this] { refresh(); },
                          .onRetry = [this] { refresh(); },
                          .emptyIcon = [] { return glyphIcon(Glyph::storefront, themeColorsOrLight().brandInk, 48); },
                          .bulk = std::move(bulkActions),
                          .selectedKey = "sf.online.selected"},
                         this);
  chips_ = frame_->addChips([this](const std::optional<QString>& value) { setQuery(query_.filtered(value)); });
  chips_->setObjectName(QStringLiteral("onlineChips"));
  // Text equal to the current search is dropped here, before searched() makes a new query of it.
  search_ = frame_->addSearch(container_.read(screenSchedulerProvider), [this](const QString& text) {
    if (text != query_.q) setQuery(query_.searched(text));
  });
  connect(frame_->table(), &DataTable::ticksChanged, this, [this] { render(); });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);
  // Two watches, because follow() clears pageWatch_ at each change of query. Access and currency
  // sit on dataWatch_ and so survive that.
  pageWatch_ = new Watch(this, container_);
  dataWatch_ = new Watch(this, container_);
  dataWatch_->on(
      accessProvider, [this](const auto&) { render(); }, false);
  dataWatch_->on(
      currencyProvider, [this](const auto&) { render(); }, false);
  follow();
}

// Two layers can be empty: no access value held yet, or a value that holds no access. Both count
// as no permission, so the managing controls stay hidden until access is known.
bool OnlineScreen::mayManage() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access != nullptr && access->has_value() && (*access)->can(QStringLiteral("shop.manage"));
}

void OnlineScreen::setQuery(OnlineQuery query) {
  // The selection spans pages, searches and filters.
  if (query == query_) return;
  query_ = std::move(query);
  follow();
}

// Drops the watch on the former query before adding the new one; otherwise late results for pages
// already left would still cause renders. The render at the end shows at once what the provider
// holds for the new query.
void OnlineScreen::follow() {
  pageWatch_->clear();
  pageWatch_->on(
      onlineProvider(query_), [this](const auto&) { render(); }, false);
  render();
}

// Names the provider without a query, unlike the reads elsewhere, so the refresh is not limited to
// the page on view.
void OnlineScreen::refresh() { container_.invalidate(onlineProvider); }

// Looks through the page on view and gives nullptr if no page is held or the product is not on it.
// The pointer leads into the container's data, so callers must copy what they need before a
// co_await or anything else that can replace the page.
const api::OnlineProductDto* OnlineScreen::productOf(const QString& id) const {
  const api::OnlinePageDto* page = container_.read(onlineProvider(query_)).valueOrPrevious();
  if (page == nullptr) return nullptr;
  for (const api::OnlineProductDto& product : page->data)
    if (product.id == id) return &product;
  return nullptr;
}

void OnlineScreen::openMenu(const QString& productId) {
  const api::OnlineProductDto* product = productOf(productId);
  if (product == nullptr || !mayManage()) return;
  const PosStrings s = t(this);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("onlineRowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The actions capture the id and not the product pointer, because the page can be refreshed
  // while the menu is open. setVisibility() and openQuota() look the product up again and check
  // the permission anew.
  for (const QString& visibility : rowMenuVisibilities(*product)) {
    menu->addAction(buttonLabel(visibilityLabel(s, visibility)), this,
                    [this, productId, visibility] { runDetached(setVisibility(productId, visibility)); });
  }
  menu->addSeparator();
  menu->addAction(buttonLabel(s("sf.online.quota")), this, [this, productId] { runDetached(openQuota(productId)); });
  menu->popup(QCursor::pos());
}

// Changes one product. It does nothing if the product has left the page or the permission is gone
// since the menu opened.
QCoro::Task<> OnlineScreen::setVisibility(QString productId, QString visibility) {
  const api::OnlineProductDto* product = productOf(productId);
  if (product == nullptr || !mayManage()) co_return;
  // The name is needed for the toast after the write, when the product pointer may no longer be
  // valid.
  const QString name = product->name;
  QPointer<OnlineScreen> self(this);
  ProviderContainer* container = &container_;
  const KeyedAttempt attempt = co_await sendOnline(*container, setVisibilityRequest(productId, visibility));
  // Invalidated before the check on self: the change is stored even if the screen has closed
  // meanwhile.
  if (attempt.record) container->invalidate(onlineProvider);
  if (!self) co_return;
  if (!attempt.record) {
    showAttemptProblem(this, attempt);
    co_return;
  }
  showToast(this, setVisibilityToast(t(this), name, visibility), ToastTone::good);
}

QCoro::Task<> OnlineScreen::openQuota(QString productId) {
  const api::OnlineProductDto* product = productOf(productId);
  if (product == nullptr || !mayManage()) co_return;
  QPointer<OnlineScreen> self(this);
  ProviderContainer* container = &container_;
  // The product is passed by value, so the dialog works on its own copy while the page behind it
  // may change.
  const bool saved = co_await showOnlineDialog(QPointer<QWidget>(this), *container, *product);
  // The dialog does not refresh the listing itself; its true answer does so here, and a cancelled
  // dialog costs no reload.
  if (saved) container->invalidate(onlineProvider);
}

// Sends the ticked products as one request under one key, so there is one attempt to report on.
// The ids come from the selection and may include products on other pages, which is why
// productOf() is not asked here.
QCoro::Task<> OnlineScreen::bulk(QStringList ids, QString visibility) {
  if (ids.isEmpty() || !mayManage()) co_return;
  QPointer<OnlineScreen> self(this);
  ProviderContainer* container = &container_;
  const KeyedAttempt attempt = co_await sendOnline(*container, bulkVisibilityRequest(ids, visibility));
  if (attempt.record) container->invalidate(onlineProvider);
  if (!self) co_return;
  if (!attempt.record) {
    // The selection stays for another try.
    showAttemptProblem(this, attempt);
    co_return;
  }
  // The ticks are cleared after success alone, and the table is told to redraw them.
  frame_->table()->ticks().clear();
  frame_->table()->ticksReset();
  const PosStrings s = t(this);
  showToast(
      this,
      s("sf.online.bulkDone", {{QStringLiteral("count"), bulkUpdated(*attempt.record).value_or(qint64(ids.size()))},
                               {QStringLiteral("state"), visibilityLabel(s, visibility).toLower()}}),
      ToastTone::good);
  render();
}

void OnlineScreen::render() {
  const PosStrings s = t(this);
  const bool manage = mayManage();
  search_->setPlaceholderText(s("sf.online.search"));
  // The first choice carries no value, which filtered() receives as nullopt to mean no filter on
  // visibility.
  std::vector<Choice> choices{{s("sf.po.allStatuses"), std::nullopt}};
  for (const QString& visibility : onlineVisibilities())
    choices.push_back({visibilityLabel(s, visibility), visibility});
  chips_->setChoices(choices, query_.visibility);
  const AsyncValue<api::OnlinePageDto>& page = container_.read(onlineProvider(query_));
  const QString currency = container_.read(currencyProvider);
  // On an error the model's rows are left as they are, and the view set at the end of this method
  // is given the error through page. While a new result loads, the previous one fills the rows if
  // there is one.
  if (const api::OnlinePageDto* held = page.hasError() ? nullptr : page.valueOrPrevious()) {
    model_->setRowsOf(held->data,
                      [&](const api::OnlineProductDto& product) { return onlineTableRow(s, product, currency); });
  }
  // Ticks, menu column and bulk buttons go by the same permission, so a member who may not manage
  // sees a plain list.
  frame_->table()->setTicksShown(manage);
  frame_->table()->setColumnWithheld(kOnlineMenuColumn, !manage);
  for (QPushButton* button : frame_->bulkButtons()) button->setVisible(manage);
  // A selection made before the permission was lost is dropped. The count test matters because
  // ticksChanged calls render() again: that second pass finds no ticks and stops there.
  if (!manage && frame_->table()->ticks().count() > 0) {
    frame_->table()->ticks().clear();
    frame_->table()->ticksReset();
  }
  frame_->setView(onlineListView(s, query_, page, [this](const OnlineQuery& next) { setQuery(next); }));
}

// Edits its own copy of the product in form_. The variant list is read here once to build the
// rows, and render() later finds each row by variant id.
OnlineQuotaDialog::OnlineQuotaDialog(QWidget* parent, ProviderContainer& container, api::OnlineProductDto product)
    : FormDialog(parent), container_(container), form_(std::move(product)) {
  setObjectName(QStringLiteral("onlineQuotaDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The options scroll while header-sized windows stay usable, because the cancel and save buttons
  // are put in tailBox outside the scroll area.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("onlineQuotaBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 24, 24, 8);
  column->setSpacing(8);
  header_ = new DialogHeader(this);
  column->addWidget(header_);
  hint_ = plainTextLabel(body);
  hint_->setWordWrap(true);
  column->addWidget(hint_);
  caption_ = plainTextLabel(body);
  column->addWidget(caption_);
  auto* group = new QButtonGroup(this);
  for (const QString& visibility : onlineVisibilities()) {
    auto* choice = new QRadioButton(body);
    choice->setObjectName(QStringLiteral("onlineVisibility") + visibility);
    auto* help = plainTextLabel(body);
    help->setWordWrap(true);
    help->setContentsMargins(28, 0, 0, 4);
    group->addButton(choice);
    column->addWidget(choice);
    column->addWidget(help);
    // Both maps get the same keys in this loop; render() relies on that when it looks up the help
    // text with at().
    choices_[visibility] = choice;
    helps_[visibility] = help;
    connect(choice, &QRadioButton::toggled, this, [this, visibility](bool on) {
      // Switching choices toggles two buttons, the old one off and the new one on. Ignoring the
      // first keeps it to one update and one render for each switch.
      if (!on) return;
      form_.setVisibility(visibility);
      render();
    });
  }
  variants_ = new QWidget(body);
  auto* variantColumn = new QVBoxLayout(variants_);
  variantColumn->setContentsMargins(0, 0, 0, 0);
  variantColumn->setSpacing(6);
  for (const api::OnlineVariantDto& variant : form_.product().variants) {
    VariantRows r{};
    r.box = new QWidget(variants_);
    auto* rows = new QVBoxLayout(r.box);
    rows->setContentsMargins(0, 10, 0, 4);
    rows->setSpacing(4);
    auto* divider = new QFrame(r.box);
    divider->setFrameShape(QFrame::HLine);
    rows->addWidget(divider);
    r.title = plainTextLabel(r.box);
    r.stock = plainTextLabel(r.box);
    r.limit = new SettingSwitch(r.box);
    r.limit->setObjectName(QStringLiteral("onlineLimit"));
    rows->addWidget(r.title);
    rows->addWidget(r.stock);
    rows->addWidget(r.limit);
    r.quotaBox = new QWidget(r.box);
    auto* quota = new QVBoxLayout(r.quotaBox);
    quota->setContentsMargins(0, 0, 0, 0);
    quota->setSpacing(4);
    r.upTo = plainTextLabel(r.quotaBox);
    r.quota = new QLineEdit(r.quotaBox);
    r.quota->setObjectName(QStringLiteral("onlineQuota"));
    r.quota->setFixedWidth(220);
    r.quota->setMaxLength(kOnlineQuotaDigits);
    // Digits only, typed or pasted: a letter or a minus never enters.
    r.quota->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), r.quota));
    // setText() does not emit textEdited, so filling in the stored quota does not count as an
    // edit.
    r.quota->setText(form_.quota(variant.id));
    r.hint = plainTextLabel(r.quotaBox);
    r.hint->setWordWrap(true);
    r.hint->setMaximumHeight(40);
    r.problem = plainTextLabel(r.quotaBox);
    r.problem->setObjectName(QStringLiteral("onlineQuotaProblem"));
    quota->addWidget(r.upTo);
    quota->addWidget(r.quota);
    quota->addWidget(r.problem);
    quota->addWidget(r.hint);
    rows->addWidget(r.quotaBox);
    variantColumn->addWidget(r.box);
    // The handlers keep the id, since r is a local of this loop and its copy is stored in rows_
    // further down.
    const QString id = variant.id;
    r.limit->setOnChanged([this, id](bool on) {
      form_.setLimited(id, on);
      render();
    });
    connect(r.quota, &QLineEdit::textEdited, this, [this, id](const QString& text) {
      form_.setQuota(id, text);
      render();
    });
    rows_[id] = r;
  }
  column->addWidget(variants_);
  column->addStretch(1);
  // This makes body a descendant of the dialog. render() finds it by name to measure it, so no
  // render may run before this point.
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  auto* tailBox = new QWidget(this);
  auto* tailColumn = new QVBoxLayout(tailBox);
  tailColumn->setContentsMargins(24, 4, 24, 20);
  tail_ = new DialogTail(this, QStringLiteral("onlineCancel"), QStringLiteral("onlineSave"));
  tailColumn->addWidget(tail_);
  outer->addWidget(tailBox);
  guardClose(nullptr, tail_);
  tail_->setAction([this] { return save(); });
  // Checking the button fires its toggled handler and with it a first render, so the rows, the
  // maps and the tail must already exist. The visibility has to be one for which a button was
  // built above.
  choices_[form_.visibility()]->setChecked(true);
  setFixedWidth(kOnlineDialogWidth);
  render();
}

// Gives nullptr for a visibility without a button. find() is used because operator[] would add an
// empty entry, which render() would then walk into; the three lookups below follow the same
// pattern for variants.
QRadioButton* OnlineQuotaDialog::visibilityButton(const QString& visibility) const {
  const auto found = choices_.find(visibility);
  return found == choices_.end() ? nullptr : found->second;
}

SettingSwitch* OnlineQuotaDialog::limitSwitch(const QString& variantId) const {
  const auto found = rows_.find(variantId);
  return found == rows_.end() ? nullptr : found->second.limit;
}

QLineEdit* OnlineQuotaDialog::quotaField(const QString& variantId) const {
  const auto found = rows_.find(variantId);
  return found == rows_.end() ? nullptr : found->second.quota;
}

QLabel* OnlineQuotaDialog::quotaProblem(const QString& variantId) const {
  const auto found = rows_.find(variantId);
  return found == rows_.end() ? nullptr : found->second.problem;
}

// Brings every widget in line with form_. It runs after each edit, because one change can show or
// hide whole blocks and so alter the height the dialog wants.
void OnlineQuotaDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(form_.product().name);
  hint_->setText(s("sf.online.quotaHint"));
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  caption_->setText(s("sf.online.onWebsite"));
  setTextStyle(caption_, &TextTheme::labelLarge);
  for (const auto& [visibility, choice] : choices_) {
    choice->setText(visibilityLabel(s, visibility));
    QLabel* help = helps_.at(visibility);
    help->setText(s(QStringLiteral("sf.vis.") + visibility + QStringLiteral(".help")));
    setTextStyle(help, &TextTheme::bodySmall);
    setInk(help, &AppColors::inkMuted);
  }
  // Variant limits show for a sellable product alone. Hiding them does not clear what form_ holds,
  // so the values are still there when the choice goes back.
  variants_->setVisible(form_.visibility() == u"SELLABLE");
  for (const api::OnlineVariantDto& variant : form_.product().variants) {
    const VariantRows& r = rows_.at(variant.id);
    // A missing or empty label falls back on the product's name: "Red" with SKU A1 reads "Red ·
    // A1", and without a label a product called Mug reads "Mug · A1".
    const QString label = variant.label && !variant.label->isEmpty() ? *variant.label : form_.product().name;
    r.title->setText(label + QStringLiteral(" · ") + variant.sku);
    setTextStyle(r.title, &TextTheme::titleSmall);
    r.stock->setText(s("sf.online.variantStock", {{QStringLiteral("onHand"), qint64(variant.onHand.toInt64())},
                                                  {QStringLiteral("available"), qint64(variant.available.toInt64())}}));
    setTextStyle(r.stock, &TextTheme::bodySmall);
    setInk(r.stock, &AppColors::inkMuted);
    r.limit->setTitle(s("sf.online.limit"));
    r.limit->setValue(form_.limited(variant.id));
    r.quotaBox->setVisible(form_.limited(variant.id));
    r.upTo->setText(s("sf.online.upTo"));
    setTextStyle(r.upTo, &TextTheme::labelMedium);
    r.hint->setText(s("sf.online.upToHint"));
    setTextStyle(r.hint, &TextTheme::bodySmall);
    setInk(r.hint, &AppColors::inkMuted);
    // One test drives both the field's error look and the message below it, so they cannot
    // disagree.
    const bool missing = form_.quotaMissing(variant.id);
    setInputError(r.quota, missing);
    r.problem->setVisible(missing);
    r.problem->setText(s("sf.online.quotaWhole"));
    setTextStyle(r.problem, &TextTheme::bodySmall);
    setInk(r.problem, &AppColors::bad);
  }
  tail_->setLabels(s("desk.cancel"), s("desk.save"));
  // An empty action is set while the form cannot be saved. A frozen or busy dialog keeps its
  // action even so, which leaves a write under way or a repeat of it in place.
  tail_->setAction(form_.canSave() || frozen() || tail_->busy() ? BusyButton::Action([this] { return save(); })
                                                                : BusyButton::Action());
  QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
  const int room = over ? over->height() - 40 : 760;
  // The name must match the one given to body in the constructor, or there is no layout to
  // measure.
  const QLayout* body = findChild<QWidget*>(QStringLiteral("onlineQuotaBody"))->layout();
  const int want =
      (body->hasHeightForWidth() ? body->totalHeightForWidth(kOnlineDialogWidth) : body->totalSizeHint().height()) +
      110;
  // Fits the content between 240 and the room in the parent window. With a window 700 high the
  // room is 660, so a body of 600 wants 710 and gets 660, while a body of 100 wants 210 and gets
  // 240. The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // does not allow.
  resize(kOnlineDialogWidth, std::clamp(want, 240, std::max(240, room)));
}

// Repeats the test that render() makes for the button, then writes. Without a record the dialog
// stays open with its input.
QCoro::Task<> OnlineQuotaDialog::save() {
  QPointer<OnlineQuotaDialog> self(this);
  if (!frozen() && !form_.canSave()) co_return;
  const KeyedWrite write{.send = keyedSender(container_.read(posApiProvider)->httpClient())};
  const QString name = form_.product().name;
  const std::optional<Json> record = co_await attemptWrite(write, form_.request());
  if (!self || !record) co_return;
  // The parent is fetched first, because accept() closes the dialog and WA_DeleteOnClose then
  // disposes of it. The toast and its wording use the parent for the same reason.
  QWidget* over = parentWidget();
  accept();
  showToast(over, t(over)("sf.online.saved", {{QStringLiteral("name"), name}}), ToastTone::good);
}

QCoro::Task<bool> showOnlineDialog(QPointer<QWidget> context, ProviderContainer& container,
                                   api::OnlineProductDto product) {
  // With no widget to open over, the answer is the same as for a cancelled dialog.
  if (!context) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new OnlineQuotaDialog(context->window(), container, std::move(product));
  QPointer<DialogAnswer> carrier(answer.get());
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier](int code) {
    // save() calls accept() after a record has come back, so true tells the caller that the
    // listing needs a refresh.
    if (carrier) emit carrier->answered(code == QDialog::Accepted);
  });
  dialog->open();
  const bool saved = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return saved;
}

}  // namespace ivrelt::inventory

#include "moc_online_screen.cpp"
