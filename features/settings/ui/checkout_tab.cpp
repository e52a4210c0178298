/*
 * Builds the checkout settings page, where payment, delivery rates, zones and the contact dock are
 * edited as one draft and saved as one set of changes. Typed text lives in a form, switch values
 * in a draft struct and each zone in a row with its own form; draft() joins them into one value.
 * Loading a record sets the baseline that this value is compared with. Edits to text, switches or
 * zones lead to refresh(), which rebuilds everything that depends on the draft, while render()
 * sets the fixed texts and then calls it. Saving checks the draft, writes the differences and
 * loads the answer as the new baseline.
 */
#include "features/settings/ui/checkout_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/form/form_draft.h"
#include "core/format/money_input.h"
#include "core/settings/settings_values.h"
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

// The keys of the tab's own text fields. The constructor registers them before any row is made,
// and draft(), load() and row() rely on the same spellings, so a key changed here must change
// there too.
const char* const kCheckoutTexts[] = {"codFee", "inside", "flat", "free", "messengerId", "whatsappText"};

// An empty result means the amount has no problem, which is how the error functions given to the
// rows report a clean field.
QString amountError(const PosStrings& s, const QString& text) {
  const std::optional<AmountProblem> problem = amountProblem(text);
  if (!problem) return {};
  return s(*problem == AmountProblem::invalid ? "desk.settings.amount.invalid" : "desk.settings.amount.negative");
}

QFrame* dividerLine() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

}  // namespace

// Each row has a form of its own, so the keys "name", "areas" and "rate" can repeat from zone to
// zone. The row doesn't decide when its errors appear or how it is removed; both are left to the
// functions passed in.
ZoneRow::ZoneRow(const ZoneDraft& zone, std::function<bool(const ZoneRow&)> showsErrors,
                 std::function<void(ZoneRow*)> onRemove, QWidget* parent)
    : Live<QWidget>(parent), showsErrors_(std::move(showsErrors)) {
  setObjectName(QStringLiteral("zoneRow"));
  form_ = new FormDraft(this);
  form_->addField(QStringLiteral("name"), zone.name.toStdString());
  form_->addField(QStringLiteral("areas"), zone.areas.toStdString());
  form_->addField(QStringLiteral("rate"), zone.rate.toStdString());
  name_ = new FormRow(form_, QStringLiteral("name"));
  areas_ = new FormRow(form_, QStringLiteral("areas"));
  rate_ = new FormRow(form_, QStringLiteral("rate"));
  rate_->input()->setValidator(moneyInputValidator());
  suffix_ = addSuffix(rate_->input());
  rate_->setFixedWidth(150);
  remove_ = new QToolButton;
  remove_->setObjectName(QStringLiteral("zoneRemove"));
  remove_->setAutoRaise(true);
  // The callback runs inside the click of a button that belongs to this row, so whoever receives
  // it must not delete the row on the spot. removeZoneRow() uses deleteLater() for that reason.
  connect(remove_, &QToolButton::clicked, this, [this, onRemove = std::move(onRemove)] { onRemove(this); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The rate has a fixed width and no stretch, so the name and the areas share what is left at 2
  // to 3: with 500 pixels to spare, about 200 go to the name and 300 to the areas.
  row->addWidget(name_, 2, Qt::AlignTop);
  row->addWidget(areas_, 3, Qt::AlignTop);
  row->addWidget(rate_, 0, Qt::AlignTop);
  row->addWidget(remove_, 0, Qt::AlignTop);
  render();
}

// Returns the fields as typed, untrimmed and unchecked; zoneProblems() does the judging.
ZoneDraft ZoneRow::zone() const {
  return {form_->text(QStringLiteral("name")), form_->text(QStringLiteral("areas")),
          form_->text(QStringLiteral("rate"))};
}

void ZoneRow::setEditable(bool editable, const QString& currency) {
  form_->setEditable(editable);
  remove_->setVisible(editable);
  suffix_->setText(currency);
}

void ZoneRow::render() {
  const PosStrings s = t(this);
  name_->setLabel(s("desk.settings.zones.name"));
  areas_->setLabel(s("desk.settings.zones.areas"));
  areas_->setHint(s("desk.settings.zones.areasHint"));
  rate_->setLabel(s("desk.settings.zones.rate"));
  remove_->setToolTip(s("desk.settings.zones.remove"));
  remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 18));
  // Gives each field a function, not a finished text, so the zone, the language and the wish to
  // show errors are all read when it is called. An empty string stands for no error, also while
  // showsErrors_ holds errors back.
  const auto errorOf = [this](ZoneProblem problem, const char* key) {
    return [this, problem, key] {
      if (!showsErrors_(*this)) return QString();
      return zoneProblems(zone()).count(problem) ? t(this)(key) : QString();
    };
  };
  name_->setError(errorOf(ZoneProblem::name, "desk.settings.zones.nameError"));
  areas_->setError(errorOf(ZoneProblem::areas, "desk.settings.zones.areasError"));
  rate_->setError(errorOf(ZoneProblem::rate, "desk.settings.zones.rateError"));
}

// Fields are registered first because the rows are made on them by key. The sections appear in the
// order they are added. render() comes last, since it ends in refresh(), which touches widgets
// from every panel.
CheckoutTab::CheckoutTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("checkoutTab"));
  form_ = new FormDraft(this);
  for (const char* key : kCheckoutTexts) form_->addField(QString::fromLatin1(key), "");
  body_ = new TabBody(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  viewOnly_ = new ViewOnlyNotice;
  body_->addSection(viewOnly_);

  // Makes a money field and keeps its suffix label in suffixes_, so that refresh() can put the
  // currency on all four amounts once a store is known.
  const auto amountRow = [this](const char* key) {
    auto* row = new FormRow(form_, QString::fromLatin1(key));
    row->input()->setValidator(moneyInputValidator());
    suffixes_ << addSuffix(row->input());
    return row;
  };
  cod_ = new SettingSwitch;
  cod_->setObjectName(QStringLiteral("codSwitch"));
  codFee_ = amountRow("codFee");
  // Only the input is narrow: a narrow row wraps its hint onto lines the panel does not make room for.
  codFee_->input()->setMaximumWidth(320);
  codPanel_ = new Panel(stacked({cod_, codFee_}), {.title = QString()});
  body_->addSection(codPanel_);

  ratesBody_ = mutedLine("ratesBody");
  inside_ = amountRow("inside");
  flat_ = amountRow("flat");
  free_ = amountRow("free");
  split_ = new Callout(Tone::info);
  split_->setObjectName(QStringLiteral("splitCallout"));
  ratesPanel_ = new Panel(stacked({ratesBody_, sideBySide({{inside_, 1}, {flat_, 1}, {free_, 1}}), split_}),
                          {.title = QString()});
  body_->addSection(ratesPanel_);

  addZone_ = new QPushButton;
  addZone_->setObjectName(QStringLiteral("addZone"));
  setUiRole(addZone_, UiRole::outlinedButton);
  connect(addZone_, &QPushButton::clicked, this, [this] {
    // The limit is checked for added zones only. load() shows every zone of a record, even beyond
    // kMaxZones.
    if (zones_.size() >= kMaxZones) return;
    addZoneRow({});
    refresh();
  });
  zonesBody_ = mutedLine("zonesBody");
  zonesNone_ = mutedLine("zonesNone");
  auto* zoneBox = new QWidget;
  zoneList_ = new QVBoxLayout(zoneBox);
  zoneList_->setContentsMargins(0, 0, 0, 0);
  zoneList_->setSpacing(10);
  cartNote_ = new Callout(Tone::info);
  zonesPanel_ =
      new Panel(stacked({zonesBody_, zonesNone_, zoneBox, cartNote_}), {.title = QString(), .actions = {addZone_}});
  body_->addSection(zonesPanel_);

  notes_ = new SettingSwitch;
  duplicates_ = new SettingSwitch;
  duplicates_->setObjectName(QStringLiteral("duplicatesSwitch"));
  fieldsPanel_ = new Panel(stacked({notes_, duplicates_}), {.title = QString()});
  body_->addSection(fieldsPanel_);

  dockBody_ = mutedLine("dockBody");
  dockPhone_ = new SettingSwitch;
  phoneWarn_ = new Callout(Tone::warn);
  dockMessenger_ = new SettingSwitch;
  dockMessenger_->setObjectName(QStringLiteral("messengerSwitch"));
  messengerId_ = new FormRow(form_, QStringLiteral("messengerId"));
  handleWarn_ = new Callout(Tone::warn);
  handleWarn_->setObjectName(QStringLiteral("handleWarning"));
  dockWhatsapp_ = new SettingSwitch;
  dockWhatsapp_->setObjectName(QStringLiteral("whatsappSwitch"));
  whatsappText_ =
      new FormRow(form_, QStringLiteral("whatsappText"), {.maxLength = kMaxOpeningMessage, .counter = true});
  whatsappWarn_ = new Callout(Tone::warn);
  dockPanel_ = new Panel(stacked({dockBody_, dockPhone_, phoneWarn_, dividerLine(), dockMessenger_, messengerId_,
                                  handleWarn_, dividerLine(), dockWhatsapp_, whatsappText_, whatsappWarn_}),
                         {.title = QString()});
  body_->addSection(dockPanel_);

  body_->saveBar()->setOnDiscard([this] {
    // Cleared before load(), whose refresh would otherwise still show errors on blank zone rows.
    showAll_ = false;
    load(initial_);
  });
  body_->saveBar()->setOnSave([this] { return save(); });
  connect(form_, &FormDraft::changed, this, [this] { refresh(); });
  render();
}

CheckoutTab::~CheckoutTab() = default;

SaveBar* CheckoutTab::saveBar() const { return body_->saveBar(); }

// Finds one of the tab's own text rows by key and gives null for any other key. Zone fields aren't
// reachable here, as they belong to the forms of their rows.
FormRow* CheckoutTab::row(const QString& key) const {
  for (FormRow* r : {codFee_, inside_, flat_, free_, messengerId_, whatsappText_})
    if (r->key() == key) return r;
  return nullptr;
}

// Starts from switches_ for the on/off values, then replaces every text and the zone list with
// what the widgets hold. The texts and zones inside switches_ may therefore be out of date and
// must not be read directly.
CheckoutDraft CheckoutTab::draft() const {
  CheckoutDraft d = switches_;
  d.codFee = form_->text(QStringLiteral("codFee"));
  d.inside = form_->text(QStringLiteral("inside"));
  d.flat = form_->text(QStringLiteral("flat"));
  d.free = form_->text(QStringLiteral("free"));
  d.messengerId = form_->text(QStringLiteral("messengerId"));
  d.whatsappText = form_->text(QStringLiteral("whatsappText"));
  d.zones.clear();
  for (const ZoneRow* row : zones_) d.zones.push_back(row->zone());
  return d;
}

// Takes the record and the edit right. The right is applied on each call, even when the record is
// the same as before.
void CheckoutTab::setStore(const api::StoreDto& store, bool canEdit) {
  const bool first = !store_.has_value();
  const bool differs = first || !(*store_ == store);
  canEdit_ = canEdit;
  form_->setEditable(canEdit);
  if (differs) {
    const bool unsaved = !first && !checkoutChanges(initial_, draft()).empty();
    // Replaced even when unsaved edits keep the form from loading, so the currency, phone and
    // WhatsApp number on show follow the new record while the typed values stay.
    store_ = store;
    if (!unsaved) load(CheckoutDraft::fromSettings(store.settings ? store.settings->json() : Json()));
  }
  render();
}

// Makes d both the baseline and the content of the page, so the change count starts again from it.
void CheckoutTab::load(const CheckoutDraft& d) {
  // When changes are discarded, d is initial_ itself. The assignment then changes nothing, but
  // initial_ must stay as it is until the loop over d.zones below has ended.
  initial_ = d;
  switches_ = d;
  form_->load({{"codFee", d.codFee.toStdString()},
               {"inside", d.inside.toStdString()},
               {"flat", d.flat.toStdString()},
               {"free", d.free.toStdString()},
               {"messengerId", d.messengerId.toStdString()},
               {"whatsappText", d.whatsappText.toStdString()}},
              FormDraft::Load::always);
  // Fresh rows: the replaced ones go after this turn, once nothing shows them.
  for (ZoneRow* row : zones_) {
    row->hide();
    row->deleteLater();
  }
  // Rows waiting for deletion must leave the list before the refresh, or draft() would count their
  // zones along with the new ones.
  zones_.clear();
  for (const ZoneDraft& zone : d.zones) addZoneRow(zone);
  refresh();
}

// Adds one zone row at the end, for a loaded zone or a blank one. The order of zones_ is the order
// in which draft() lists the zones.
void CheckoutTab::addZoneRow(const ZoneDraft& zone) {
  auto* row = new ZoneRow(
      zone,
      [this](const ZoneRow& r) {
        // An untouched blank row shows no errors until a save has failed. Once any field has text,
        // all three are judged: with a rate of "60" and nothing else, a missing name can already
        // be reported.
        const ZoneDraft z = r.zone();
        return showAll_ || !z.name.isEmpty() || !z.areas.isEmpty() || !z.rate.isEmpty();
      },
      [this](ZoneRow* r) { removeZoneRow(r); });
  row->setEditable(canEdit_, store_ ? store_->currency : QString());
  connect(row->form(), &FormDraft::changed, this, [this] { refresh(); });
  zoneList_->addWidget(row);
  zones_ << row;
  row->refreshErrors();
}

void CheckoutTab::removeZoneRow(ZoneRow* row) {
  // removeOne() fails for a row that has already left the list, so a second call for the same row
  // does nothing.
  if (!canEdit_ || !zones_.removeOne(row)) return;
  row->hide();
  row->deleteLater();
  refresh();
}

// One setter serves all the switches: the member pointer names the field, as in
// &CheckoutDraft::cod. The value goes to switches_ first, because refresh() reads it back through
// draft().
void CheckoutTab::setSwitch(bool CheckoutDraft::*field, bool on) {
  switches_.*field = on;
  refresh();
}

// Sets the texts that depend on the language alone. Those that also depend on the draft or the
// store, such as the flat rate's label and the hint under the cash on delivery switch, are left to
// refresh().
void CheckoutTab::render() {
  const PosStrings s = t(this);
  codPanel_->setTitle(s("desk.settings.cod.title"));
  cod_->setTitle(s("desk.settings.cod.enabled"));
  codFee_->setLabel(s("desk.settings.cod.fee"));
  codFee_->setHint(s("desk.settings.cod.feeHint"));
  ratesPanel_->setTitle(s("desk.settings.rates.title"));
  ratesBody_->setText(s("desk.settings.rates.body"));
  inside_->setLabel(s("desk.settings.rates.inside"));
  inside_->setHint(s("desk.settings.rates.insideHint"));
  free_->setLabel(s("desk.settings.rates.free"));
  free_->setHint(s("desk.settings.rates.freeHint"));
  split_->setText(s("desk.settings.rates.splitBody"));
  zonesPanel_->setTitle(s("desk.settings.zones.title"));
  addZone_->setText(buttonLabel(s("desk.settings.zones.add")));
  zonesBody_->setText(s("desk.settings.zones.body"));
  zonesNone_->setText(s("desk.settings.zones.none"));
  cartNote_->setText(s("desk.settings.zones.cartNote"));
  fieldsPanel_->setTitle(s("desk.settings.checkout.fields"));
  notes_->setTitle(s("desk.settings.checkout.notes"));
  notes_->setHint(s("desk.settings.checkout.notesBody"));
  duplicates_->setTitle(s("desk.settings.checkout.duplicates"));
  duplicates_->setHint(s("desk.settings.checkout.duplicatesBody"));
  dockPanel_->setTitle(s("desk.settings.dock.title"));
  dockBody_->setText(s("desk.settings.dock.body"));
  dockPhone_->setTitle(s("desk.settings.dock.phone"));
  phoneWarn_->setText(s("desk.settings.dock.phoneWarn"));
  dockMessenger_->setTitle(s("desk.settings.dock.messenger"));
  dockMessenger_->setHint(s("desk.settings.dock.messengerBody"));
  messengerId_->setLabel(s("desk.settings.dock.handle"));
  messengerId_->setHint(s("desk.settings.dock.handleHint"));
  messengerId_->input()->setPlaceholderText(QStringLiteral("ivrelt"));
  handleWarn_->setText(s("desk.settings.dock.handleWarn"));
  dockWhatsapp_->setTitle(s("desk.settings.dock.whatsapp"));
  whatsappText_->setLabel(s("desk.settings.dock.opening"));
  whatsappText_->setHint(s("desk.settings.dock.openingHint"));
  whatsappWarn_->setText(s("desk.settings.dock.whatsappWarn"));

  const auto amountOf = [this](const char* key) {
    return [this, key] { return amountError(t(this), form_->text(QString::fromLatin1(key))); };
  };
  codFee_->setError(amountOf("codFee"));
  inside_->setError(amountOf("inside"));
  flat_->setError(amountOf("flat"));
  free_->setError(amountOf("free"));
  // A blank handle isn't an error. Two spaces, for example, trim to nothing and pass here, and
  // refresh() shows the handle warning instead if the Messenger switch is on.
  messengerId_->setError([this] {
    const QString handle = form_->text(QStringLiteral("messengerId")).trimmed();
    if (handle.isEmpty() || messengerHandle().match(handle).hasMatch()) return QString();
    return t(this)("desk.settings.dock.handleError");
  });
  refresh();
}

// Works from a single draft taken at the start, so labels, warnings and the change count agree
// with each other. It can be run at any time, also before the first store arrives, when the
// currency is empty.
void CheckoutTab::refresh() {
  const PosStrings s = t(this);
  const CheckoutDraft d = draft();
  const QString currency = store_ ? store_->currency : QString();
  for (QLabel* suffix : suffixes_) suffix->setText(currency);
  viewOnly_->setVisible(!canEdit_);

  // Without the edit right the switch gets an empty handler, so it shows its value but has no way
  // to reach setSwitch().
  const auto bind = [this](SettingSwitch* sw, bool CheckoutDraft::*field, bool value) {
    sw->setValue(value);
    sw->setOnChanged(canEdit_ ? std::function<void(bool)>([this, field](bool on) { setSwitch(field, on); })
                              : std::function<void(bool)>());
  };
  bind(cod_, &CheckoutDraft::cod, d.cod);
  cod_->setHint(s(d.cod ? "desk.settings.cod.onBody" : "desk.settings.cod.offBody"));
  bind(notes_, &CheckoutDraft::orderNotes, d.orderNotes);
  bind(duplicates_, &CheckoutDraft::duplicates, d.duplicates);
  bind(dockPhone_, &CheckoutDraft::dockPhone, d.dockPhone);
  bind(dockMessenger_, &CheckoutDraft::dockMessenger, d.dockMessenger);
  bind(dockWhatsapp_, &CheckoutDraft::dockWhatsapp, d.dockWhatsapp);
  // Switching an option off disables its input but keeps the text, which draft() still reads and
  // which is there again when the option is switched back on.
  codFee_->input()->setEnabled(d.cod);
  messengerId_->input()->setEnabled(d.dockMessenger);
  whatsappText_->input()->setEnabled(d.dockWhatsapp);

  // One field holds both meanings: with a split it is the rate outside, otherwise the flat rate
  // for everyone. Only its label and hint change, never its key or its value.
  const bool split = d.splitsDhaka();
  flat_->setLabel(s(split ? "desk.settings.rates.outside" : "desk.settings.rates.flat"));
  flat_->setHint(s(split ? "desk.settings.rates.outsideHint" : "desk.settings.rates.flatHint"));
  split_->setVisible(split);

  const std::optional<QString> phone = store_ ? store_->contactPhone : std::nullopt;
  // A number made of spaces counts as missing. With the phone switch on and a stored phone of "
  // ", the hint says it is missing and the warning appears.
  const bool hasPhone = phone && !phone->trimmed().isEmpty();
  dockPhone_->setHint(hasPhone ? s("desk.settings.dock.phoneDials", {{QStringLiteral("phone"), *phone}})
                               : s("desk.settings.dock.phoneMissing"));
  phoneWarn_->setVisible(d.dockPhone && !hasPhone);
  handleWarn_->setVisible(d.dockMessenger && d.messengerId.trimmed().isEmpty());
  const std::optional<QString> whatsapp = store_ ? store_->whatsapp : std::nullopt;
  const bool hasWhatsapp = whatsapp && !whatsapp->trimmed().isEmpty();
  dockWhatsapp_->setHint(hasWhatsapp ? s("desk.settings.dock.whatsappOpens", {{QStringLiteral("phone"), *whatsapp}})
                                     : s("desk.settings.dock.whatsappMissing"));
  whatsappWarn_->setVisible(d.dockWhatsapp && !hasWhatsapp);

  addZone_->setVisible(canEdit_);
  addZone_->setEnabled(zones_.size() < kMaxZones);
  zonesNone_->setVisible(zones_.isEmpty());
  for (ZoneRow* row : zones_) {
    row->setEditable(canEdit_, currency);
    row->refreshErrors();
  }
  // Counts differences from the baseline, not edits made: a value typed and then typed back adds
  // nothing. In view-only mode the count is held at 0.
  body_->saveBar()->setCount(canEdit_ ? int(checkoutChanges(initial_, d).size()) : 0);
}

// Runs as a coroutine, so the tab may be destroyed while the write is under way. After the wait,
// self must be tested before any member is used.
QCoro::Task<> CheckoutTab::save() {
  QPointer<CheckoutTab> self(this);
  const CheckoutDraft d = draft();
  if (!d.valid()) {
    // Stays set after this failed attempt, so blank zone rows now show what they lack as well.
    showAll_ = true;
    refresh();
    showToast(this, t(this)("desk.settings.fixErrors"), ToastTone::bad);
    co_return;
  }
  const Json changes = checkoutChanges(initial_, d);
  if (changes.empty()) co_return;
  // A copy held by the coroutine keeps the commands object alive until the write ends, even if the
  // tab that shared it is gone.
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  try {
    const api::StoreDto stored = co_await commands->write(StoreWrite::settings, changes);
    if (!self) co_return;
    // The baseline comes from the record the write returned, not from what was typed. It is loaded
    // before the provider is invalidated, so the saved values no longer count as unsaved when a
    // fresh record reaches setStore().
    load(CheckoutDraft::fromSettings(stored.settings ? stored.settings->json() : Json()));
    container_.invalidate(storeProvider);
    showToast(this, t(this)("desk.settings.checkout.saved"), ToastTone::good);
  } catch (const ApiProblem& problem) {
    // After a failed write neither the draft nor the baseline has changed, so the edits stay on
    // the page and can be saved again.
    if (self) showProblem(this, problem);
  }
}

}  // namespace ivrelt::settings

#include "moc_checkout_tab.cpp"
