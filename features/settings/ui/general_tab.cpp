/*
 * Builds and runs the editing form for a store's own details, with the shop's open or closed state
 * and its sales channel beside it. Two flows run here. The texts live in a form draft, are
 * compared with the last loaded baseline and go out together through the save bar, while status
 * and channel are each written at once by their own buttons. Records arrive through setStore and
 * the tenant watch; the writes of status and channel change nothing on screen themselves but
 * invalidate the provider. Each write is a coroutine that may outlast the tab, so it keeps its own
 * hold on the commands and checks that the tab still exists before touching it.
 */
#include "features/settings/ui/general_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/api/generated/models/store_tenant.h"
#include "core/form/form_draft.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/settings/model/store_settings_data.h"
#include "features/settings/ui/settings_parts.h"
#include "l10n/strings.h"

namespace ivrelt::settings {

namespace {

// Letters are capitalised as they are typed.
class CapitalsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // QLineEdit takes back the text rewritten here, so a typed "bd" becomes "BD" in the field.
  // Nothing is refused: a wrong code still gets in and is left to the country problem shown under
  // the row.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// The form's field keys apart from the address ones. The same spellings recur in generalJson, in
// draft() and in the rows of the constructor, so a key changed here has to change there too.
const char* const kTextKeys[] = {"name", "tagline", "description", "email", "phone", "whatsapp", "closedMessage"};

// The form's load takes its values by field key, so this object is flat: the address lines sit
// beside the other texts under their own keys, not in a nested object. It is the inverse of
// draft().
Json generalJson(const GeneralDraft& d) {
  Json j = {{"name", d.name.toStdString()},
            {"tagline", d.tagline.toStdString()},
            {"description", d.description.toStdString()},
            {"email", d.email.toStdString()},
            {"phone", d.phone.toStdString()},
            {"whatsapp", d.whatsapp.toStdString()},
            {"closedMessage", d.closedMessage.toStdString()}};
  for (const QString& key : addressKeys()) j[key.toStdString()] = d.line(key).toStdString();
  return j;
}

}  // namespace

GeneralTab::GeneralTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("generalTab"));
  form_ = new FormDraft(this);
  for (const char* key : kTextKeys) form_->addField(QString::fromLatin1(key), "");
  for (const QString& key : addressKeys()) form_->addField(key, "");

  body_ = new TabBody(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  viewOnly_ = new ViewOnlyNotice;
  body_->addSection(viewOnly_);

  // Each row is also filed under its field key, which is how the layout below and render() find
  // it. Looking up a key that was never made here would give a null row, so a row has to be made
  // before its panel is put together.
  const auto makeRow = [this](const QString& key, int maxLength, bool counter = false) {
    auto* row = new FormRow(form_, key, {.maxLength = maxLength, .counter = counter});
    rows_.insert(key, row);
    return row;
  };
  makeRow(QStringLiteral("name"), kNameMax, true);
  makeRow(QStringLiteral("tagline"), kTaglineMax, true);
  description_ = new FormTextArea(form_, QStringLiteral("description"), 4, kDescriptionMax);
  descriptionHint_ = mutedLine("descriptionHint");
  identity_ = new Panel(stacked({rows_["name"], rows_["tagline"], stacked({description_, descriptionHint_}, 4)}),
                        {.title = QString()});
  body_->addSection(identity_);

  makeRow(QStringLiteral("email"), 0);
  makeRow(QStringLiteral("phone"), 0);
  makeRow(QStringLiteral("whatsapp"), 0);
  rows_["email"]->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  rows_["phone"]->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  rows_["whatsapp"]->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  contact_ = new Panel(stacked({sideBySide({{rows_["email"], 1}, {rows_["phone"], 1}}), rows_["whatsapp"]}),
                       {.title = QString()});
  body_->addSection(contact_);

  makeRow(QStringLiteral("line1"), kAddressLineMax);
  makeRow(QStringLiteral("line2"), kAddressLineMax);
  makeRow(QStringLiteral("area"), kAddressPartMax);
  makeRow(QStringLiteral("district"), kAddressPartMax);
  makeRow(QStringLiteral("division"), kAddressPartMax);
  makeRow(QStringLiteral("city"), kAddressPartMax);
  makeRow(QStringLiteral("postalCode"), kPostcodeMax);
  makeRow(QStringLiteral("country"), 2);
  // setValidator does not take ownership; with the input as its parent, the validator is deleted
  // together with it.
  rows_["country"]->input()->setValidator(new CapitalsValidator(rows_["country"]->input()));
  address_ = new Panel(stacked({rows_["line1"], rows_["line2"],
                                sideBySide({{rows_["area"], 1}, {rows_["district"], 1}, {rows_["division"], 1}}),
                                sideBySide({{rows_["city"], 3}, {rows_["postalCode"], 2}, {rows_["country"], 2}})}),
                       {.title = QString()});
  body_->addSection(address_);

  // The shop's status: its badge in the header, the button beside the text.
  badge_ = new StatusBadge({}, Tone::neutral);
  badge_->setObjectName(QStringLiteral("storeStatusBadge"));
  statusText_ = new QLabel;
  statusText_->setObjectName(QStringLiteral("storeStatusText"));
  statusText_->setTextFormat(Qt::PlainText);
  statusText_->setWordWrap(true);
  // The task is returned to the button rather than detached, unlike the channel change, which is
  // started with runDetached.
  statusButton_ = new BusyButton({}, [this] { return changeStatus(); });
  statusButton_->setObjectName(QStringLiteral("storeStatusButton"));
  status_ = new Panel(sideBySide({{statusText_, 1}, {statusButton_, 0}}), {.title = QString(), .actions = {badge_}});
  body_->addSection(status_);

  closed_ = new FormTextArea(form_, QStringLiteral("closedMessage"), 2, kClosedMessageMax);
  closedHint_ = mutedLine("closedHint");
  closedPanel_ = new Panel(stacked({closed_, closedHint_}, 4), {.title = QString()});
  body_->addSection(closedPanel_);

  channelText_ = mutedLine("channelText");
  auto* segments = new QWidget;
  auto* segmentRow = new QHBoxLayout(segments);
  segmentRow->setContentsMargins(0, 0, 0, 0);
  segmentRow->setSpacing(0);
  // The segments are added in the order of salesChannels(), and the index is the only link between
  // the two: render(), showTenant() and chooseChannel() all use it to get from a button to its
  // channel.
  for (int i = 0; i < salesChannels().size(); ++i) {
    auto* button = new QPushButton(segments);
    button->setObjectName(QStringLiteral("salesChannel.") + salesChannels()[i]);
    button->setCheckable(true);
    setUiRole(button, UiRole::outlinedButton);
    connect(button, &QPushButton::clicked, this, [this, i] { chooseChannel(i); });
    segmentRow->addWidget(button);
    channels_ << button;
  }
  segmentRow->addStretch(1);
  channelProgress_ = thinProgress();
  channelPanel_ = new Panel(stacked({channelText_, segments}), {.title = QString()});
  body_->addSection(channelProgress_);
  body_->addSection(channelPanel_);

  currency_ = new InfoRow({}, {});
  timezone_ = new InfoRow({}, {});
  slug_ = new InfoRow({}, {});
  fixedBody_ = mutedLine("fixedBody");
  fixed_ = new Panel(stacked({currency_, timezone_, slug_, fixedBody_}, 8), {.title = QString()});
  body_->addSection(fixed_);

  // Discarding passes the baseline to load() as its own new value; the assignment to itself there
  // is harmless, and the form gets the loaded texts back.
  body_->saveBar()->setOnDiscard([this] { load(initial_); });
  connect(form_, &FormDraft::changed, this, [this] { refresh(); });

  tenantWatch_ = new Watch(this, container_);
  tenantWatch_->on(
      tenantProvider, [this](const AsyncValue<api::TenantDto>&) { showTenant(); }, false);
  // Gives the labels their first texts and draws the tenant's state as it stands. With no store
  // yet, the status panel and the fixed rows stay without values until setStore.
  render();
}

GeneralTab::~GeneralTab() = default;

SaveBar* GeneralTab::saveBar() const { return body_->saveBar(); }

// Takes the texts exactly as they stand in the form, with no trimming or checking here; comparing
// and judging them is left to generalChanges and generalProblems.
GeneralDraft GeneralTab::draft() const {
  GeneralDraft d;
  d.name = form_->text(QStringLiteral("name"));
  d.tagline = form_->text(QStringLiteral("tagline"));
  d.description = form_->text(QStringLiteral("description"));
  d.email = form_->text(QStringLiteral("email"));
  d.phone = form_->text(QStringLiteral("phone"));
  d.whatsapp = form_->text(QStringLiteral("whatsapp"));
  d.closedMessage = form_->text(QStringLiteral("closedMessage"));
  for (const QString& key : addressKeys()) d.address.insert(key, form_->text(key));
  return d;
}

// The record is always kept when it differs, so status and fixed values follow it, but the form is
// reloaded only when nothing is unsaved. With "A" loaded and "B" typed, a record naming the shop
// "C" leaves "B" in the field and "A" as the baseline.
void GeneralTab::setStore(const api::StoreDto& store, bool canEdit) {
  const bool first = !store_.has_value();
  const bool differs = first || !(*store_ == store);
  canEdit_ = canEdit;
  form_->setEditable(canEdit);
  if (differs) {
    const bool unsaved = !first && !generalChanges(initial_, draft()).empty();
    store_ = store;
    if (!unsaved) load(GeneralDraft::fromStore(store));
  }
  // Runs even for an unchanged record, because the right to edit may have changed and the status
  // button, the segments and the save bar depend on it.
  render();
}

// The baseline is set before the form is filled, so a refresh set off by the filling already
// compares with the new one.
void GeneralTab::load(const GeneralDraft& d) {
  initial_ = d;
  form_->load(generalJson(d), FormDraft::Load::always);
  refresh();
}

// Runs on every change of the form. The count is the number of keys in the change object, so
// {"name": ..., "email": ...} counts 2, and it is 0 for a member who may not edit. While a problem
// stands the save bar gets an empty action, so no save can start from it.
void GeneralTab::refresh() {
  const GeneralDraft d = draft();
  const std::set<GeneralProblem> problems = generalProblems(d);
  const int count = canEdit_ ? int(generalChanges(initial_, d).size()) : 0;
  body_->saveBar()->setCount(count);
  body_->saveBar()->setOnSave(problems.empty() ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
  viewOnly_->setVisible(!canEdit_);
}

void GeneralTab::render() {
  const PosStrings s = t(this);
  identity_->setTitle(s("desk.settings.general.identity"));
  contact_->setTitle(s("desk.settings.general.contact"));
  address_->setTitle(s("desk.settings.general.address"));
  status_->setTitle(s("desk.settings.status.title"));
  closedPanel_->setTitle(s("desk.settings.general.closedTitle"));
  channelPanel_->setTitle(s("desk.settings.channel.title"));
  fixed_->setTitle(s("desk.settings.general.fixed"));

  // Gives a row a function rather than a text: the draft is judged afresh and the message looked
  // up each time the row asks, so the error follows both the typing and the language. An empty
  // string means no error.
  const auto problemOf = [this](GeneralProblem problem, const char* key) {
    return [this, problem, key] { return generalProblems(draft()).count(problem) ? t(this)(key) : QString(); };
  };
  FormRow* name = rows_["name"];
  name->setLabel(s("desk.settings.general.name"));
  name->setError(problemOf(GeneralProblem::name, "desk.settings.general.nameError"));
  rows_["tagline"]->setLabel(s("desk.settings.general.tagline"));
  rows_["tagline"]->setHint(s("desk.settings.general.taglineHint"));
  description_->setLabel(s("desk.settings.general.description"));
  descriptionHint_->setText(s("desk.settings.general.descriptionHint"));
  rows_["email"]->setLabel(s("m.contactEmail"));
  rows_["email"]->setError(problemOf(GeneralProblem::email, "m.emailInvalid"));
  rows_["phone"]->setLabel(s("m.contactPhone"));
  rows_["phone"]->input()->setPlaceholderText(s("m.phoneHintBd"));
  rows_["phone"]->setError(problemOf(GeneralProblem::phone, "m.phoneInvalid"));
  rows_["whatsapp"]->setLabel(s("m.whatsappNumber"));
  rows_["whatsapp"]->setHint(s("desk.settings.general.whatsappHint"));
  rows_["whatsapp"]->input()->setPlaceholderText(s("m.phoneHintBd"));
  rows_["whatsapp"]->setError(problemOf(GeneralProblem::whatsapp, "m.phoneInvalid"));
  rows_["line1"]->setLabel(s("desk.settings.general.line1"));
  rows_["line2"]->setLabel(s("desk.settings.general.line2"));
  rows_["line2"]->setHint(s("desk.settings.general.line2Hint"));
  rows_["area"]->setLabel(s("desk.settings.general.area"));
  rows_["district"]->setLabel(s("desk.settings.general.district"));
  rows_["division"]->setLabel(s("desk.settings.general.division"));
  rows_["city"]->setLabel(s("desk.settings.general.city"));
  rows_["postalCode"]->setLabel(s("desk.settings.general.postcode"));
  rows_["country"]->setLabel(s("desk.settings.general.country"));
  rows_["country"]->input()->setPlaceholderText(QStringLiteral("BD"));
  rows_["country"]->setError(problemOf(GeneralProblem::country, "desk.settings.general.countryError"));
  closed_->setLabel(s("desk.settings.general.closedMessage"));
  closedHint_->setText(s("desk.settings.general.closedHint"));
  channelText_->setText(s("desk.settings.channel.body"));
  for (int i = 0; i < channels_.size(); ++i) {
    const QString key = QStringLiteral("desk.settings.channel.") + salesChannels()[i];
    channels_[i]->setText(buttonLabel(s(key)));
    channels_[i]->setToolTip(s(key + QStringLiteral(".hint")));
  }
  currency_->setLabel(s("desk.settings.general.currency"));
  timezone_->setLabel(s("desk.settings.general.timezone"));
  slug_->setLabel(s("desk.settings.general.slug"));
  fixedBody_->setText(s("desk.settings.general.fixedBody"));

  if (store_) {
    const StatusView v = statusView(store_->status, canEdit_);
    // A status that is not known has no translation, so badgeKey is then shown as it is instead of
    // being looked up.
    badge_->setLabel(v.knownStatus ? s(v.badgeKey) : v.badgeKey);
    badge_->setTone(v.tone);
    statusText_->setText(s(v.active ? "desk.settings.status.liveBody" : "desk.settings.status.offBody"));
    statusButton_->setVisible(v.canChange);
    statusButton_->setLabel(s(v.active ? "desk.settings.status.close" : "desk.settings.status.open"));
    setDanger(statusButton_, v.active);
    currency_->setValue(store_->currency);
    timezone_->setValue(store_->timezone);
    slug_->setValue(store_->slug);
  }
  showTenant();
  refresh();
}

// A reload that still holds an earlier value keeps the segments in place; the thin bar shows only
// while loading with nothing to show. After an error the panel is hidden even if an earlier value
// exists.
void GeneralTab::showTenant() {
  const AsyncValue<api::TenantDto>& tenant = container_.read(tenantProvider);
  const api::TenantDto* value = tenant.hasError() ? nullptr : tenant.valueOrPrevious();
  channelProgress_->setVisible(value == nullptr && tenant.isLoading());
  channelPanel_->setVisible(value != nullptr);
  // The other branch makes the whole expression a QString, so the characters are copied before the
  // temporary std::string goes. An absent or unknown channel gives an empty text, which leaves the
  // named segments unchecked.
  const QString current = value && value->salesChannel && !value->salesChannel->isUnknown()
                              ? value->salesChannel->toJson().get<std::string>().c_str()
                              : QString();
  for (int i = 0; i < channels_.size(); ++i) {
    const bool chosen = salesChannels()[i] == current;
    channels_[i]->setChecked(chosen);
    // The chosen segment is the filled one; no check mark beside it.
    setUiRole(channels_[i], chosen ? UiRole::filledButton : UiRole::outlinedButton);
    // Without the right to edit, only the current segment stays enabled, so it still reads as the
    // chosen one; a click on it ends at the check in chooseChannel.
    channels_[i]->setEnabled(canEdit_ || salesChannels()[i] == current);
  }
}

// A click has already toggled the checkable button by the time this runs, and showTenant() puts
// the marks back. A click on the current channel therefore only restores its mark and writes
// nothing.
void GeneralTab::chooseChannel(int index) {
  const AsyncValue<api::TenantDto>& tenant = container_.read(tenantProvider);
  const api::TenantDto* value = tenant.valueOrPrevious();
  const QString chosen = salesChannels()[index];
  const QString current = value && value->salesChannel && !value->salesChannel->isUnknown()
                              ? QString::fromStdString(value->salesChannel->toJson().get<std::string>())
                              : QString();
  // The segments show the tenant's channel until the service has taken a new one.
  showTenant();
  if (!canEdit_ || chosen == current) return;
  runDetached(changeChannel(chosen));
}

// The channel is taken by value because the caller returns at the first suspension. The toast's
// text is fetched before the wait, while the tab is sure to exist.
QCoro::Task<> GeneralTab::changeChannel(QString channel) {
  QPointer<GeneralTab> self(this);
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  const QString saved = t(this)(channelSavedKey(channel));
  const bool ok = co_await attempt(
      this, [commands, channel]() { return commands->setSalesChannel(channel); }, saved);
  // container_ is reached through the tab, so self is tested first. The reloaded tenant then moves
  // the filled segment by way of the watch.
  if (ok && self) container_.invalidate(tenantProvider);
}

QCoro::Task<> GeneralTab::changeStatus() {
  if (!store_) co_return;
  QPointer<GeneralTab> self(this);
  // The view is worked out once, before the question is asked, so the write goes to the status the
  // member confirmed even if a new record arrives while the dialog is open.
  const StatusView v = statusView(store_->status, canEdit_);
  if (!v.canChange) co_return;
  const PosStrings s = t(this);
  ConfirmRequest question = v.active ? ConfirmRequest{.confirmLabel = s("desk.settings.status.closeConfirm"),
                                                      .title = s("desk.settings.status.closeTitle"),
                                                      .body = s("desk.settings.status.closeBody"),
                                                      .danger = true}
                                     : ConfirmRequest{.confirmLabel = s("desk.settings.status.openConfirm"),
                                                      .title = s("desk.settings.status.openTitle"),
                                                      .body = s("desk.settings.status.openBody"),
                                                      .danger = false};
  const bool sure = co_await confirm(this, std::move(question));
  // The tab may have gone while the question was open; commands_ is read only after this check.
  if (!sure || !self) co_return;
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  const QString target = v.target;
  const QString done = s(v.active ? "desk.settings.status.closed" : "desk.settings.status.opened");
  const bool ok = co_await attempt(
      this, [commands, target]() { return commands->setStatus(target); }, done);
  if (ok && self) container_.invalidate(storeProvider);
}

QCoro::Task<> GeneralTab::save() {
  QPointer<GeneralTab> self(this);
  const GeneralDraft d = draft();
  // The draft is judged again at the moment of saving, since the action was handed to the save bar
  // at an earlier refresh.
  if (!generalProblems(d).empty()) {
    showToast(this, t(this)("desk.settings.fixErrors"), ToastTone::bad);
    co_return;
  }
  const Json changes = generalChanges(initial_, d);
  if (changes.empty()) co_return;
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  try {
    const api::StoreDto stored = co_await commands->write(StoreWrite::details, changes);
    if (!self) co_return;
    // Loading the returned record comes before the invalidation: it makes the baseline equal to
    // the form, so when the reloaded store reaches setStore nothing counts as unsaved and the
    // record can be taken.
    load(GeneralDraft::fromStore(stored));
    container_.invalidate(storeProvider);
    showToast(this, t(this)("desk.settings.general.saved"), ToastTone::good);
  } catch (const ApiProblem& problem) {
    // Form and baseline are untouched after a refused write, so the typed texts and the count
    // remain and saving can be tried again.
    if (self) showProblem(this, problem);
  }
}

}  // namespace ivrelt::settings

#include "moc_general_tab.cpp"
