/*
 * Shows the modal dialog that connects a courier account or edits an existing connection. The
 * constructor builds every widget once, without most of its texts; render() then derives texts,
 * visibility and the save action from the inputs and the dialog's state, and runs again after each
 * change. Three coroutines, for saving, fetching pickup points and issuing a webhook secret,
 * change that state and call render() to show it. The dialog deletes itself on closing, so they
 * check a QPointer after each wait before touching a member. showCourierDialog opens the dialog
 * and turns its end into a single bool.
 */
#include "features/connections/ui/courier_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/async/async.h"
#include "core/settings/settings_values.h"
#include "core/ui/attempt.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/connections/model/courier_shelves.h"
#include "features/connections/ui/credential_inputs.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Used both as the list's maximum when it is built and as the cap in showPickups().
constexpr int kPickupListHeight = 220;

// Word wrap matters here because the dialog has a fixed width and its scroll area has no
// horizontal scroll bar.
QLabel* courierLabel(QWidget* parent, const QString& name) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}

// The ink is a pointer to a member of AppColors, so a caller names a colour role, such as bad for
// the weight error, and not a fixed colour.
QLabel* courierSmall(QWidget* parent, const QString& name, QColor AppColors::*ink = &AppColors::inkMuted) {
  QLabel* label = courierLabel(parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, ink);
  return label;
}

}  // namespace

// The parameters are moved into members, so the code below must read entry_ and existing_. fields_
// is computed from entry_ and therefore needs entry_ to be declared before it in the class. A
// courier without a credential schema gets an empty field list.
CourierDialog::CourierDialog(QWidget* parent, CourierCommands commands, api::CourierCatalogueDto entry,
                             std::optional<api::CourierConnectionDto> existing)
    : FormDialog(parent),
      commands_(std::move(commands)),
      entry_(std::move(entry)),
      existing_(std::move(existing)),
      fields_(entry_.credentialSchema ? credentialFieldsFrom(entry_.credentialSchema->json())
                                      : std::vector<CredentialField>{}) {
  setObjectName(QStringLiteral("courierDialog"));
  // Closing destroys the dialog, even while one of its coroutines is still waiting.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(kCourierDialogWidth);
  setMaximumHeight(780);
  // The starting values for both cases; without an existing connection they come from the entry
  // alone.
  const CourierForm start = courierFormStart(entry_, existing_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(10);
  header_ = new DialogHeader(this);
  outer->addWidget(header_);
  // Only the middle part scrolls. The header and the tail are added to the outer layout, so title
  // and buttons stay in view when the content is taller than the dialog.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("courierScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setBackgroundRole(QPalette::Base);
  scroll->viewport()->setAutoFillBackground(true);
  auto* content = new QWidget(scroll);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  // Handed to the inputs whose value changes what render() shows.
  const auto changed = [this] { render(); };

  intro_ = courierLabel(content, QStringLiteral("courierIntro"));
  setInk(intro_, &AppColors::inkSoft);
  column->addWidget(intro_);
  keysTitle_ = new GroupTitle(content);
  column->addWidget(keysTitle_);
  sandbox_ = new QCheckBox(content);
  sandbox_->setObjectName(QStringLiteral("courierSandbox"));
  // Set before the signal is connected, so the starting value does not count as a change.
  sandbox_->setChecked(start.sandbox);
  connect(sandbox_, &QCheckBox::toggled, this, changed);
  column->addWidget(sandbox_);
  sandboxHint_ = courierSmall(content, QStringLiteral("courierSandboxHint"));
  sandboxHint_->setContentsMargins(26, 0, 0, 0);
  column->addWidget(sandboxHint_);
  sandboxWarning_ = new Callout(Tone::warn, content);
  sandboxWarning_->setObjectName(QStringLiteral("courierSandboxWarning"));
  column->addWidget(sandboxWarning_);
  credentials_ = new CredentialInputs(fields_, editing(), changed, content);
  column->addWidget(credentials_);
  verified_ = courierSmall(content, QStringLiteral("courierVerified"));
  column->addWidget(verified_);

  defaultsTitle_ = new GroupTitle(content);
  column->addWidget(defaultsTitle_);
  labelCaption_ = courierLabel(content, QStringLiteral("courierLabelCaption"));
  column->addWidget(labelCaption_);
  // Not connected to render(), since nothing on display depends on the account name; form() reads
  // it when needed.
  label_ = new QLineEdit(start.label, content);
  label_->setObjectName(QStringLiteral("courierLabel"));
  column->addWidget(label_);
  labelHint_ = courierSmall(content, QStringLiteral("courierLabelHint"));
  column->addWidget(labelHint_);

  // Groups pickup point, delivery type and weight so that render() can hide them together while
  // connecting. The account name lies outside and stays visible in both cases.
  defaults_ = new QWidget(content);
  defaults_->setObjectName(QStringLiteral("courierDefaults"));
  auto* defaultsColumn = new QVBoxLayout(defaults_);
  defaultsColumn->setContentsMargins(0, 0, 0, 0);
  defaultsColumn->setSpacing(8);
  pickupBlock_ = new QWidget(defaults_);
  auto* pickupColumn = new QVBoxLayout(pickupBlock_);
  pickupColumn->setContentsMargins(0, 0, 0, 0);
  pickupColumn->setSpacing(4);
  pickupCaption_ = courierLabel(pickupBlock_, QStringLiteral("courierPickupCaption"));
  pickupColumn->addWidget(pickupCaption_);
  auto* pickupRow = new QHBoxLayout;
  pickupRow->setSpacing(8);
  pickup_ = new QLineEdit(start.pickup, pickupBlock_);
  pickup_->setObjectName(QStringLiteral("courierPickup"));
  connect(pickup_, &QLineEdit::textChanged, this, changed);
  pickupRow->addWidget(pickup_, 1);
  fetch_ = new QPushButton(pickupBlock_);
  fetch_->setObjectName(QStringLiteral("courierFetchPickups"));
  setUiRole(fetch_, UiRole::outlinedButton);
  // A click handler cannot wait, so the coroutine runs detached and has to deal with its own
  // failures and with the dialog closing.
  connect(fetch_, &QPushButton::clicked, this, [this] { runDetached(fetchPickups()); });
  pickupRow->addWidget(fetch_);
  pickupColumn->addLayout(pickupRow);
  pickupHint_ = courierSmall(pickupBlock_, QStringLiteral("courierPickupHint"));
  pickupColumn->addWidget(pickupHint_);
  noPickups_ = courierSmall(pickupBlock_, QStringLiteral("courierNoPickups"));
  pickupColumn->addWidget(noPickups_);
  pickupList_ = new QScrollArea(pickupBlock_);
  pickupList_->setObjectName(QStringLiteral("courierPickupList"));
  pickupList_->setWidgetResizable(true);
  pickupList_->setMaximumHeight(kPickupListHeight);
  pickupList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listBody = new QWidget(pickupList_);
  pickupColumn_ = new QVBoxLayout(listBody);
  pickupColumn_->setContentsMargins(8, 6, 8, 6);
  pickupColumn_->setSpacing(6);
  // The stretch stays the last item and keeps the choices at the top; showPickups() inserts in
  // front of it.
  pickupColumn_->addStretch(1);
  pickupList_->setWidget(listBody);
  pickupColumn->addWidget(pickupList_);
  defaultsColumn->addWidget(pickupBlock_);

  // Builds a caption, a line edit and a hint, and stores them in the members passed by reference.
  // It returns the box and its layout so that the caller can add to them. The inner handler
  // captures only this, because it outlives the constructor's local variables.
  const auto fieldBox = [&](const QString& name, const QString& value, QLabel*& caption, QLineEdit*& edit,
                            QLabel*& hint) {
    auto* box = new QWidget(defaults_);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    caption = courierLabel(box, name + QStringLiteral("Caption"));
    col->addWidget(caption);
    edit = new QLineEdit(value, box);
    edit->setObjectName(name);
    connect(edit, &QLineEdit::textChanged, this, [this] { render(); });
    col->addWidget(edit);
    hint = courierSmall(box, name + QStringLiteral("Hint"));
    col->addWidget(hint);
    return std::pair{box, col};
  };
  auto* sideBySide = new QHBoxLayout;
  sideBySide->setSpacing(16);
  auto [typeBox, typeColumn] = fieldBox(QStringLiteral("courierDeliveryType"), start.deliveryType, deliveryCaption_,
                                        deliveryType_, deliveryHint_);
  // Takes up the spare height, so that both columns keep their captions level although the weight
  // column can also show an error.
  typeColumn->addStretch(1);
  auto [weightBox, weightColumn] =
      fieldBox(QStringLiteral("courierWeight"), start.weight, weightCaption_, weight_, weightHint_);
  // Only a hint to on-screen keyboards: other characters can still be typed, and parseWeight
  // judges the text.
  weight_->setInputMethodHints(Qt::ImhDigitsOnly);
  // The unit follows the field.
  weightColumn->removeWidget(weight_);
  auto* unitRow = new QHBoxLayout;
  unitRow->setSpacing(8);
  unitRow->addWidget(weight_, 1);
  QLabel* unit = courierLabel(weightBox, QStringLiteral("courierWeightUnit"));
  unit->setText(QStringLiteral("g"));
  setInk(unit, &AppColors::inkMuted);
  unitRow->addWidget(unit);
  // Index 1 is the place the field had between caption at 0 and hint. Removing it from the layout
  // did not delete it, so it can go back as part of this row.
  weightColumn->insertLayout(1, unitRow);
  weightError_ = courierSmall(weightBox, QStringLiteral("courierWeightError"), &AppColors::bad);
  weightColumn->addWidget(weightError_);
  weightColumn->addStretch(1);
  sideBySide->addWidget(typeBox, 1);
  sideBySide->addWidget(weightBox, 1);
  defaultsColumn->addLayout(sideBySide);
  column->addWidget(defaults_);

  updates_ = new QWidget(content);
  updates_->setObjectName(QStringLiteral("courierUpdates"));
  auto* updatesColumn = new QVBoxLayout(updates_);
  updatesColumn->setContentsMargins(0, 0, 0, 0);
  updatesColumn->setSpacing(8);
  updatesTitle_ = new GroupTitle(updates_);
  updatesColumn->addWidget(updatesTitle_);
  lastUpdate_ = courierSmall(updates_, QStringLiteral("courierLastUpdate"));
  updatesColumn->addWidget(lastUpdate_);
  // Shown only for a courier with webhooks and until a secret has been issued in this dialog.
  secretButton_ = new QPushButton(updates_);
  secretButton_->setObjectName(QStringLiteral("courierSecretButton"));
  setUiRole(secretButton_, UiRole::outlinedButton);
  connect(secretButton_, &QPushButton::clicked, this, [this] { runDetached(issueSecret()); });
  updatesColumn->addWidget(secretButton_, 0, Qt::AlignLeft);
  url_ = new CopyField({}, updates_);
  url_->setObjectName(QStringLiteral("courierWebhookUrl"));
  updatesColumn->addWidget(url_);
  secretField_ = new CopyField({.secret = true}, updates_);
  secretField_->setObjectName(QStringLiteral("courierWebhookSecret"));
  updatesColumn->addWidget(secretField_);
  secretWarning_ = new Callout(Tone::warn, updates_);
  secretWarning_->setObjectName(QStringLiteral("courierSecretWarning"));
  updatesColumn->addWidget(secretWarning_);
  instructions_ = courierSmall(updates_, QStringLiteral("courierInstructions"));
  updatesColumn->addWidget(instructions_);
  column->addWidget(updates_);

  // Sits at the end of the scrolling content, below the settings, and is hidden while there is no
  // problem.
  problemCallout_ = new Callout(Tone::bad, content);
  problemCallout_->setObjectName(QStringLiteral("courierProblem"));
  column->addWidget(problemCallout_);
  column->addStretch(1);

  tail_ = new DialogTail(this, QStringLiteral("courierCancel"), QStringLiteral("courierSave"));
  outer->addWidget(tail_);
  guardClose(nullptr, tail_);
  // Enter in the account name field triggers the tail's button.
  tail_->triggerOnEnter(label_);
  // What was typed and the issued secret go with the dialog.
  connect(this, &QDialog::finished, this, [this] {
    credentials_->clear();
    // No render() follows the closing, so resetting secret_ would not empty the field; that is
    // done separately.
    secret_.reset();
    secretField_->setValue(QString());
  });
  // Must come after tail_ is set, or it would return at once and leave the dialog without texts.
  render();
  resize(kCourierDialogWidth, 720);
}

// Takes the inputs as they stand, with the weight still as text. render() and save() each work on
// one such snapshot.
CourierForm CourierDialog::form() const {
  CourierForm out;
  out.credentials = credentials_->values();
  out.label = label_->text();
  out.pickup = pickup_->text();
  out.deliveryType = deliveryType_->text();
  out.weight = weight_->text();
  out.sandbox = sandbox_->isChecked();
  return out;
}

// Rebuilds the radio buttons from pickups_, one for each point and in the same order, because
// render() finds a button by the index of its point. It has to run whenever pickups_ is replaced.
void CourierDialog::showPickups() {
  // Deleting a widget also takes it out of its layout, so the column is left with its stretch
  // alone.
  for (QRadioButton* choice : std::as_const(choices_)) delete choice;
  choices_.clear();
  if (!pickups_) return;
  auto* group = new QButtonGroup(pickupList_->widget());
  for (const api::PickupStoreDto& point : *pickups_) {
    auto* choice = new QRadioButton(pickupList_->widget());
    choice->setObjectName(QStringLiteral("courierPickupChoice"));
    // Plain text: a radio button never reads markup; the sub-text is cut to two lines' worth.
    choice->setText(point.name + QLatin1Char('\n') + pickupSubText(point));
    group->addButton(choice);
    // Copied for the handler, since point refers into pickups_, which the next fetch replaces.
    const QString id = point.id;
    // The text field is the one source for the chosen point: a click writes the id there, and its
    // textChanged signal runs render(). clicked is not emitted by setChecked(), so updating the
    // buttons in render() does not write back.
    connect(choice, &QRadioButton::clicked, this, [this, id] { pickup_->setText(id); });
    // One before the end, which keeps the stretch last.
    pickupColumn_->insertWidget(pickupColumn_->count() - 1, choice);
    choices_.append(choice);
  }
  // As tall as its points, and scrolling beyond the cap: inside the dialog's own scroll it would
  // otherwise be squeezed to a sliver.
  const QMargins margins = pickupColumn_->contentsMargins();
  // With a frame of 1, margins and frame take 6 + 6 + 2 = 14. Three choices 40 high, each with a
  // spacing of 6, make 14 + 138 = 152, which is used as it is; five make 244, which is cut to 220
  // and scrolls.
  int height = margins.top() + margins.bottom() + 2 * pickupList_->frameWidth();
  for (QRadioButton* choice : std::as_const(choices_)) height += choice->sizeHint().height() + pickupColumn_->spacing();
  pickupList_->setFixedHeight(std::min(height, kPickupListHeight));
}

// Brings every widget in line with the current state, so callers change the state first and then
// call this, without updating widgets one by one. It does not set the text of any line edit, so
// the textChanged signals that lead here cannot start a loop.
void CourierDialog::render() {
  // An input's signal can arrive while the constructor is still building; the tail is created
  // last, so its presence means that all the widgets used below exist.
  if (tail_ == nullptr) return;
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), entry_.label}};
  const CourierForm now = form();
  const bool sandboxCap = courierCap(entry_, "sandbox");
  const bool webhooks = courierCap(entry_, "webhooks");
  header_->setTitle(
      s(editing() ? "desk.settings.provider.settingsTitle" : "desk.settings.provider.connectTitle", name));
  intro_->setText(s("desk.settings.provider.weCheck", name));
  keysTitle_->setTitle(s(editing() ? "desk.settings.provider.keys" : "desk.settings.provider.yourKeys", name));
  keysTitle_->setHint(editing() ? std::optional<QString>(s("desk.settings.provider.keysEditHint")) : std::nullopt);
  sandbox_->setText(buttonLabel(s("desk.settings.provider.sandboxKeys", name)));
  sandbox_->setVisible(sandboxCap);
  sandboxHint_->setText(s("desk.settings.shipping.sandboxHint"));
  sandboxHint_->setVisible(sandboxCap);
  sandboxWarning_->setText(s("desk.settings.provider.sandboxSwitch", name));
  // Warns while the check box differs from the saved mode and goes away when it is set back. The
  // editing() test must come first, because existing_ is empty for a new connection.
  sandboxWarning_->setVisible(editing() && now.sandbox != existing_->sandbox);
  // Missing keys are not marked before the first attempt to save.
  credentials_->setShowErrors(tried_);
  // A connection without a test result counts as unverified.
  verified_->setText(s(existing_ && existing_->lastTestOk.value_or(false) ? "desk.settings.shipping.verified"
                                                                          : "desk.settings.shipping.unverified"));
  verified_->setVisible(editing());

  defaultsTitle_->setTitle(s("desk.settings.shipping.defaults"));
  defaultsTitle_->setHint(s("desk.settings.shipping.defaultsHint"));
  defaultsTitle_->setVisible(editing());
  labelCaption_->setText(s("desk.settings.shipping.accountName"));
  labelHint_->setText(s("desk.settings.shipping.accountNameHint"));
  defaults_->setVisible(editing());
  // Needs both an existing connection, whose id the fetch uses, and a courier that offers pickup
  // points.
  pickupBlock_->setVisible(editing() && courierCap(entry_, "pickupStores"));
  pickupCaption_->setText(s("desk.settings.shipping.pickup"));
  pickupHint_->setText(s("desk.settings.shipping.pickupHint", name));
  fetch_->setText(
      buttonLabel(s(pickups_ ? "desk.settings.shipping.refreshPickups" : "desk.settings.shipping.fetchPickups")));
  fetch_->setIcon(glyphIcon(Glyph::download, themeColorsOrLight().brandInk));
  fetch_->setEnabled(!fetching_);
  noPickups_->setText(s("desk.settings.shipping.noPickups", name));
  // pickups_ has three states: not fetched shows neither this line nor the list, fetched but empty
  // shows this line, and fetched with points shows the list.
  noPickups_->setVisible(pickups_ && pickups_->empty());
  pickupList_->setVisible(pickups_ && !pickups_->empty());
  if (pickups_) {
    const std::optional<int> chosen = chosenPickup(*pickups_, now.pickup);
    for (qsizetype i = 0; i < choices_.size(); ++i) {
      // Exclusive only while one is chosen, so that none can be shown as chosen.
      choices_[i]->setAutoExclusive(false);
      choices_[i]->setChecked(chosen && *chosen == i);
      choices_[i]->setAutoExclusive(true);
    }
  }
  const QString code = courierCode(entry_);
  deliveryCaption_->setText(s("desk.settings.shipping.deliveryType"));
  deliveryHint_->setText(s(deliveryTypeHintKey(code)));
  weightCaption_->setText(s("desk.settings.shipping.weight"));
  weightHint_->setText(s("desk.settings.shipping.weightHint"));
  // Checked on every change, unlike the credentials, whose errors wait for an attempt to save.
  const bool weightWrong = !parseWeight(now.weight).has_value();
  weightError_->setText(s("desk.settings.shipping.weightError"));
  weightError_->setVisible(weightWrong);
  setInputError(weight_, weightWrong);

  updates_->setVisible(editing());
  updatesTitle_->setTitle(s("desk.settings.shipping.updates"));
  updatesTitle_->setHint(
      s(webhooks ? "desk.settings.shipping.updatesWebhook" : "desk.settings.shipping.updatesPolled", name));
  // True until a secret is issued here. Then the last update and the button give way to the
  // address, the secret and its warning, so a second rotation needs the dialog to be opened again.
  const bool before = !secret_ && webhooks;
  if (existing_ && existing_->lastWebhookAt)
    lastUpdate_->setText(s("desk.settings.shipping.lastUpdate",
                           {{QStringLiteral("when"), settings::relativeTime(s, *existing_->lastWebhookAt)}}));
  else
    lastUpdate_->setText(s("desk.settings.shipping.noUpdateYet"));
  lastUpdate_->setVisible(before);
  const bool hasSecret = existing_ && existing_->hasWebhookSecret;
  secretButton_->setText(
      buttonLabel(s(hasSecret ? "desk.settings.shipping.rotateButton" : "desk.settings.shipping.setupButton")));
  secretButton_->setIcon(glyphIcon(Glyph::lock, themeColorsOrLight().brandInk));
  secretButton_->setVisible(before);
  url_->setLabel(s("desk.settings.shipping.webhookUrl"));
  // The address, the secret and the instructions all come from the one issued answer and are empty
  // without it.
  url_->setValue(secret_ ? secret_->url : QString());
  url_->setVisible(secret_.has_value());
  secretField_->setLabel(s("desk.settings.shipping.secretOnce"));
  secretField_->setValue(secret_ ? secret_->secret : QString());
  secretField_->setVisible(secret_.has_value());
  secretWarning_->setText(s("desk.settings.shipping.secretWarn"));
  secretWarning_->setVisible(secret_.has_value());
  instructions_->setText(secret_ ? secret_->instructions : QString());
  instructions_->setVisible(secret_ && !secret_->instructions.isEmpty());

  // The courier's own detail, if there is one, follows the general description after a blank line.
  if (problem_) {
    QString body = describeProblem(s, *problem_);
    if (const std::optional<QString> detail = problem_->detail()) body += QStringLiteral("\n\n") + *detail;
    problemCallout_->setTitle(s("desk.settings.provider.said", name));
    problemCallout_->setText(body);
  }
  problemCallout_->setVisible(problem_.has_value());

  // Once a secret is issued, the change has been made whether or not the form is saved, so the
  // button says close and no longer cancel.
  tail_->setLabels(s(secret_ ? "desk.close" : "desk.cancel"),
                   editing() ? s("desk.save") : s("desk.settings.shipping.connectAndTest"));
  // Missing credentials leave the button with an empty action. A frozen write lifts this, since
  // its retry does not depend on what the inputs hold now.
  const bool heldBack = credentialsHoldBack(fields_, now.credentials, editing()) && !frozen();
  tail_->setAction(heldBack ? BusyButton::Action() : BusyButton::Action([this] { return save(); }));
}

// Sends the form as one write and closes the dialog only on success; after any other outcome it
// stays open with the inputs as typed.
QCoro::Task<> CourierDialog::save() {
  QPointer<CourierDialog> self(this);
  const CourierForm typed = form();
  // Set before render(), so that the field errors are visible if the check below stops the save.
  tried_ = true;
  problem_.reset();
  render();
  // A retry while the last outcome is unknown sends the held bytes whatever the inputs say.
  if (!frozen() && courierFormStops(fields_, typed, editing())) co_return;
  const KeyedRequest made = courierWriteRequest(entry_, existing_, fields_, typed);
  const KeyedWrite write = commands_.dialogWrite();
  const bool created = !editing();
  // An empty result means that the write did not succeed; lastResult() then tells how it ended.
  const std::optional<Json> record = co_await attemptWrite(write, made);
  // The dialog may have been deleted during the wait, so this must precede any use of a member.
  if (!self) co_return;
  if (!record) {
    // Only a refusal that carries a problem is moved to the callout; other outcomes stay with the
    // tail.
    if (lastResult() == WriteOutcome::Result::refused && lastProblem()) {
      // The courier's refusal is shown in the dialog's own callout, not the tail's line.
      problem_ = lastProblem();
      tail_->setProblem(std::nullopt);
    }
    render();
    co_return;
  }
  const StringArgs name{{QStringLiteral("name"), entry_.label}};
  const QString text = t(this)(created ? "desk.settings.provider.connected" : "desk.settings.provider.updated", name);
  // Shown on the parent where there is one, because the dialog is about to close and would take
  // the toast with it.
  showToast(parentWidget() != nullptr ? parentWidget() : this, text, ToastTone::good);
  // Emits finished with Accepted, which showCourierDialog reports as true.
  accept();
}

// Loads the pickup points of the saved connection. fetching_ keeps a second fetch from starting
// and disables the button through render().
QCoro::Task<> CourierDialog::fetchPickups() {
  if (!existing_ || fetching_) co_return;
  QPointer<CourierDialog> self(this);
  fetching_ = true;
  render();
  // Copies that live in the coroutine, so the call does not depend on members of a dialog that may
  // be deleted while it waits.
  const CourierCommands commands = commands_;
  const QString id = existing_->id;
  std::optional<std::vector<api::PickupStoreDto>> points;
  // Keeps the exception until after the check on self and the reset of fetching_, which both
  // outcomes need.
  std::exception_ptr failure;
  try {
    points = co_await commands.pickupStores(id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  fetching_ = false;
  if (points) {
    // Reached only on success; after a failure the points fetched earlier stay on display.
    pickups_ = std::move(points);
    // Comes before render(), which looks up choices_ by the positions in pickups_.
    showPickups();
  } else if (failure) {
    showProblem(this, failure);
  }
  render();
}

// Asks first, then has a webhook secret issued for the saved connection and keeps it in secret_
// for display. The wording depends on whether a secret already exists and would be replaced.
QCoro::Task<> CourierDialog::issueSecret() {
  if (!existing_) co_return;
  QPointer<CourierDialog> self(this);
  const PosStrings s = t(this);
  const StringArgs name{{QStringLiteral("name"), entry_.label}};
  const bool rotating = existing_->hasWebhookSecret;
  const ConfirmRequest question{
      .confirmLabel = s(rotating ? "desk.settings.shipping.rotate" : "desk.settings.shipping.generate"),
      .title = s(rotating ? "desk.settings.shipping.rotateTitle" : "desk.settings.shipping.setupTitle", name),
      .body = s(rotating ? "desk.settings.shipping.rotateBody" : "desk.settings.shipping.setupBody", name)};
  const bool sure = co_await confirm(this, question);
  // The dialog can also close while the question is open, so a yes alone is not enough to go on.
  if (!sure || !self) co_return;
  const CourierCommands commands = self->commands_;
  const QString id = self->existing_->id;
  try {
    api::CourierWebhookSecretDto issued = co_await commands.rotateSecret(id);
    if (!self) co_return;
    // Kept only in this dialog; closing clears it.
    self->secret_ = std::move(issued);
    showToast(self->parentWidget() != nullptr ? self->parentWidget() : self.data(),
              s("desk.settings.shipping.secretIssued"), ToastTone::good);
    self->render();
  } catch (...) {
    // If the dialog is gone, there is nowhere to show the failure and it is dropped.
    if (self) showProblem(self, std::current_exception());
  }
}

// Resumes its caller with true after a successful save and with false for every other way the
// dialog ends.
QCoro::Task<bool> showCourierDialog(QWidget* screen, CourierCommands commands, api::CourierCatalogueDto entry,
                                    std::optional<api::CourierConnectionDto> existing) {
  if (screen == nullptr) co_return false;
  // Owned by this coroutine and not by the dialog, so it can still deliver an answer while the
  // dialog is being destroyed.
  auto answer = std::make_unique<DialogAnswer>();
  // No owner is kept here: the dialog is a child of the window and deletes itself on closing.
  auto* dialog = new CourierDialog(screen->window(), std::move(commands), std::move(entry), std::move(existing));
  QObject::connect(dialog, &QDialog::finished, dialog, [answered = QPointer<DialogAnswer>(answer.get())](int result) {
    if (answered) emit answered->answered(result == QDialog::Accepted);
  });
  // Covers a dialog destroyed without finishing, for instance together with its window; without
  // this the wait below would never end. After a normal finish the first answer has already
  // counted.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [answered = QPointer<DialogAnswer>(answer.get())] {
    if (answered) emit answered->answered(false);
  });
  // Returns at once, unlike exec(), and comes after both connections so that no ending is missed.
  dialog->open();
  const bool saved = co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return saved;
}

}  // namespace ivrelt

#include "moc_courier_dialog.cpp"
