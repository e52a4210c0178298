/*
 * Draws the account security page from four container states: the session, the two-factor status,
 * the device sessions and the identities. The constructor builds the widgets without text, and
 * render() fills them again when one of these states changes. The buttons start detached
 * coroutines that ask in a dialog, act through the shared SecurityCommands and refresh what has
 * changed, which leads back to render(). The page can be destroyed during a wait, so the
 * coroutines check a QPointer before they touch its members again. DeviceRow shows one session and
 * reports its sign-out click to the page.
 */
#include "features/security/ui/security_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/api/api_problem.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/async/async.h"
#include "core/auth/session_controller.h"
#include "core/form/opening_key.h"
#include "core/format/dates.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/security/model/security_data.h"
#include "features/security/model/security_rules.h"
#include "features/security/ui/security_dialogs.h"
#include "features/security/ui/two_factor_dialog.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kSecurityColumnMax = 880;

// Plain text on purpose: device names and other values from the account go into these labels, and
// markup in them must show as characters instead of being rendered.
QLabel* securityText(QWidget* parent, bool muted = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (muted) setInk(label, &AppColors::inkMuted);
  return label;
}

// A range of 0 to 0 is Qt's busy indicator: the bar moves without claiming a share done, since the
// length of the load is unknown.
QProgressBar* thinProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  return bar;
}

// Null when nobody is signed in. The pointer reaches into the session state, which may be replaced
// during a wait, so callers copy what they need from it before their first co_await.
const api::AuthenticatedUserDto* signedInUser(ProviderContainer& container) {
  const SignedIn* in = container.read(sessionProvider).signedIn();
  return in ? &in->user : nullptr;
}

// One signed-in device: its kind, name, when it was last used and where from, and either the
// mark of this device or the button that signs it out.
class DeviceRow : public Live<QWidget> {
 public:
  // Builds the row without content; setSession() brings that. The callback gets the id and name as
  // they are at the moment of the click, so a row that was given another session in the meantime
  // still reports the one it shows.
  explicit DeviceRow(std::function<void(QString, QString)> onSignOut) : onSignOut_(std::move(onSignOut)) {
    setObjectName(QStringLiteral("securityDevice"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    divider_ = new QFrame(this);
    divider_->setFixedHeight(1);
    divider_->setObjectName(QStringLiteral("securityDeviceDivider"));
    outer->addWidget(divider_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 10);
    icon_ = new QLabel(this);
    name_ = securityText(this);
    name_->setObjectName(QStringLiteral("securityDeviceName"));
    line_ = securityText(this, true);
    // Both lines switch off the wrapping that securityText() turned on, so that a long device name
    // does not make its row taller than the others.
    line_->setWordWrap(false);
    name_->setWordWrap(false);
    setTextStyle(line_, &TextTheme::bodySmall);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(line_);
    badge_ = new StatusBadge(QString(), Tone::good, this);
    signOut_ = new QPushButton(this);
    signOut_->setObjectName(QStringLiteral("securityDeviceSignOut"));
    setUiRole(signOut_, UiRole::textButton);
    connect(signOut_, &QPushButton::clicked, this, [this] { onSignOut_(id_, shownName()); });
    row->addWidget(icon_);
    row->addSpacing(10);
    row->addLayout(texts, 1);
    row->addWidget(badge_);
    row->addWidget(signOut_);
    outer->addLayout(row);
  }

  // Stores the session before it draws, because render() reads session_ alone. The divider sits
  // above the row and is hidden on the first: three devices show two dividers.
  void setSession(const api::SessionDto& s, bool first) {
    id_ = s.id;
    session_ = s;
    divider_->setVisible(!first);
    render();
  }
  // Used for the row itself and for the sign-out question, so the user confirms the same name that
  // the row shows, the fallback included.
  QString shownName() const {
    return session_ && session_->deviceLabel ? *session_->deviceLabel : t(this)("m.unknownDevice");
  }
  // Without a label the rule is asked about an empty string; without a session the answer is false
  // and render() has not drawn an icon yet.
  bool phone() const { return session_ && security::phoneDevice(session_->deviceLabel.value_or(QString())); }

 protected:
  void render() override {
    // Until setSession() has run there is nothing to draw, and the lines below dereference
    // session_.
    if (!session_) return;
    const PosStrings s = t(this);
    const AppColors& colors = themeColorsOrLight();
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(colors.divider.name()));
    icon_->setPixmap(glyphIcon(phone() ? Glyph::phone : Glyph::computer, colors.inkSoft, 22).pixmap(22, 22));
    name_->setText(shownName());
    // The device in use is named as such instead of being dated. For another one the last use
    // counts, or the creation time when no use is recorded: a session created on Monday and
    // without a recorded use shows Monday. The network address follows after a dot when it is
    // known.
    QString line =
        session_->current
            ? s("m.thisDevice")
            : s("m.lastActive",
                {{QStringLiteral("when"), shortDateTime(session_->lastUsedAt.value_or(session_->createdAt))}});
    if (session_->ip) line += QStringLiteral(" · ") + *session_->ip;
    line_->setText(line);
    badge_->setLabel(s("m.thisDevice"));
    // Badge and button exclude each other: the session in use cannot be ended from its own row,
    // where doing so would sign the user out of this very page.
    badge_->setVisible(session_->current);
    signOut_->setVisible(!session_->current);
    signOut_->setText(buttonLabel(s("m.signOutDevice")));
    signOut_->setIcon(glyphIcon(Glyph::signOut, colors.brandInk, 18));
  }

 private:
  std::function<void(QString, QString)> onSignOut_;
  QString id_;
  std::optional<api::SessionDto> session_;
  QFrame* divider_;
  QLabel* icon_;
  QLabel* name_;
  QLabel* line_;
  StatusBadge* badge_;
  QPushButton* signOut_;
};

}  // namespace

// Creates the widgets once, with empty titles and labels. The texts are set in render(), so that a
// change of language or theme needs no rebuilding. The watches come after the widgets because
// their callbacks run render(), which touches nearly every member set here.
SecurityScreen::SecurityScreen(ProviderContainer& container, QWidget* parent)
    : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("securityScreen"));
  // Shared, because the coroutines below keep a copy of their own: a request under way can then
  // outlive the page.
  commands_ = std::make_shared<security::SecurityCommands>(container_.read(apiProvider),
                                                           security::sessionActionsOf(container_));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("securityRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

  auto* body = new QWidget;
  body->setMaximumWidth(kSecurityColumnMax);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  // Profile.
  editName_ = new QPushButton;
  editName_->setObjectName(QStringLiteral("securityEditName"));
  // A click handler cannot wait, so the coroutine is started detached and has to look after its
  // own lifetime; see the QPointer at the top of each one.
  connect(editName_, &QPushButton::clicked, this, [this] { runDetached(editName()); });
  auto* profileBody = new QWidget;
  auto* profileColumn = new QVBoxLayout(profileBody);
  profileColumn->setContentsMargins(0, 0, 0, 0);
  name_ = new InfoRow(QString(), QString());
  email_ = new InfoRow(QString(), QString());
  phone_ = new InfoRow(QString(), QString());
  for (QWidget* w : {static_cast<QWidget*>(name_), static_cast<QWidget*>(email_), static_cast<QWidget*>(phone_)})
    profileColumn->addWidget(w);
  profile_ = new Panel(profileBody, {.title = QString(), .actions = {editName_}});
  column->addWidget(profile_);

  // Password.
  changePassword_ = new QPushButton;
  changePassword_->setObjectName(QStringLiteral("securityChangePassword"));
  connect(changePassword_, &QPushButton::clicked, this, [this] { runDetached(changePassword()); });
  passwordBody_ = securityText(nullptr, true);
  passwordBody_->setObjectName(QStringLiteral("securityPasswordBody"));
  password_ = new Panel(passwordBody_, {.title = QString(), .actions = {changePassword_}});
  column->addWidget(password_);

  // Two-factor.
  auto* twoFactorBody = new QWidget;
  auto* twoFactorColumn = new QVBoxLayout(twoFactorBody);
  twoFactorColumn->setContentsMargins(0, 0, 0, 0);
  twoFactorLoading_ = thinProgress(twoFactorBody);
  // Retrying means invalidating the provider. The new state comes back through the watch below, so
  // the error panel needs no code to hide itself.
  twoFactorError_ = new ErrorState(nullptr, [this] { container_.invalidate(security::twoFactorStatusProvider); });
  twoFactorRow_ = new QWidget;
  auto* row = new QHBoxLayout(twoFactorRow_);
  row->setContentsMargins(0, 0, 0, 0);
  twoFactorIcon_ = new QLabel(twoFactorRow_);
  twoFactorText_ = securityText(twoFactorRow_);
  twoFactorText_->setObjectName(QStringLiteral("securityTwoFactorText"));
  turnOn_ = new QPushButton(twoFactorRow_);
  turnOn_->setObjectName(QStringLiteral("securityTurnOn"));
  setUiRole(turnOn_, UiRole::filledButton);
  turnOff_ = new QPushButton(twoFactorRow_);
  turnOff_->setObjectName(QStringLiteral("securityTurnOff"));
  setUiRole(turnOff_, UiRole::outlinedButton);
  connect(turnOn_, &QPushButton::clicked, this, [this] { runDetached(enableTwoFactor()); });
  connect(turnOff_, &QPushButton::clicked, this, [this] { runDetached(disableTwoFactor()); });
  row->addWidget(twoFactorIcon_);
  row->addWidget(twoFactorText_, 1);
  row->addWidget(turnOn_);
  row->addWidget(turnOff_);
  twoFactorColumn->addWidget(twoFactorLoading_);
  twoFactorColumn->addWidget(twoFactorError_);
  twoFactorColumn->addWidget(twoFactorRow_);
  twoFactor_ = new Panel(twoFactorBody, {.title = QString()});
  column->addWidget(twoFactor_);

  // Devices.
  auto* devicesBody = new QWidget;
  auto* devicesColumn = new QVBoxLayout(devicesBody);
  devicesColumn->setContentsMargins(0, 0, 0, 0);
  devicesLoading_ = thinProgress(devicesBody);
  devicesError_ = new ErrorState(nullptr, [this] { container_.invalidate(security::sessionsProvider); });
  // The spacing is zero because the rows bring their own: 10 pixels above and below their content,
  // and a divider between neighbours.
  devices_ = new RowList(devicesBody);
  devices_->setSpacing(0);
  devicesColumn->addWidget(devicesLoading_);
  devicesColumn->addWidget(devicesError_);
  devicesColumn->addWidget(devices_);
  devicesPanel_ = new Panel(devicesBody, {.title = QString()});
  column->addWidget(devicesPanel_);

  // Deletion.
  delete_ = new QPushButton;
  delete_->setObjectName(QStringLiteral("securityDelete"));
  setUiRole(delete_, UiRole::outlinedButton);
  setDanger(delete_, true);
  // Whether a password exists is read at the click and not when the page is built, since the
  // identities may arrive later than the widgets.
  connect(delete_, &QPushButton::clicked, this,
          [this] { runDetached(deleteAccount(security::hasPassword(container_.read(security::identitiesProvider)))); });
  deletionBody_ = securityText(nullptr, true);
  deletion_ = new Panel(deletionBody_, {.title = QString(), .actions = {delete_}});
  column->addWidget(deletion_);
  column->addStretch();

  auto* page = new QWidget;
  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  // The body takes the width up to its maximum and the stretch takes the rest, which keeps the
  // column at the leading edge: on a page 1200 pixels wide the body gets 880 and 320 stay free
  // beside it. The top alignment keeps the panels from being pulled apart in height.
  pageLayout->addWidget(body, 1, Qt::AlignTop);
  pageLayout->addStretch(0);
  frame_ = new PageFrame({}, page, {.actions = {refresh_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  // The callbacks ignore the value they are given and redraw the whole page, because render()
  // reads the states itself. The order in which the answers arrive therefore makes no difference.
  watch_->on(security::twoFactorStatusProvider, [this](const auto&) { render(); });
  watch_->on(security::sessionsProvider, [this](const auto&) { render(); });
  watch_->on(security::identitiesProvider, [this](const auto&) { render(); });
  watch_->on(
      sessionProvider, [this](const auto&) { render(); }, false);
  render();
}

SecurityScreen::~SecurityScreen() = default;

// A coroutine that is already past its dialog holds a copy of the earlier commands and finishes
// with those; the new ones serve the actions that come after.
void SecurityScreen::setCommands(std::shared_ptr<security::SecurityCommands> commands) {
  commands_ = std::move(commands);
}

// Marks the three fetched states as stale. The name, email and phone come from the session instead
// and are not fetched again here.
void SecurityScreen::refresh() {
  container_.invalidate(security::twoFactorStatusProvider);
  container_.invalidate(security::sessionsProvider);
  container_.invalidate(security::identitiesProvider);
}

// Derives the whole page from the current states and keeps nothing between calls, so it may run as
// often as needed and in whatever order the states change. New conditions belong here and not in
// the click handlers, or the next redraw would undo them.
void SecurityScreen::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(s("desk.settings.security.title"));
  frame_->setSubtitle(s("desk.settings.security.subtitle"));
  setPlainTip(refresh_, s("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted));

  // Without a signed-in user the name becomes a dash, the edit button goes, and the email and
  // phone rows are hidden. A signed-in user without an email or phone loses just that row.
  const api::AuthenticatedUserDto* user = signedInUser(container_);
  profile_->setTitle(s("m.profile"));
  editName_->setText(buttonLabel(s("desk.settings.security.editName")));
  editName_->setVisible(user != nullptr);
  name_->setLabel(s("desk.settings.security.name"));
  name_->setValue(user ? security::profileName(user->firstName, user->lastName) : QStringLiteral("—"));
  email_->setLabel(s("m.emailLabel"));
  email_->setVisible(user && user->email);
  email_->setValue(user && user->email ? *user->email : QString());
  phone_->setLabel(s("desk.settings.security.phone"));
  phone_->setVisible(user && user->phone);
  phone_->setValue(user && user->phone ? *user->phone : QString());

  // One answer decides both the button and the text, so that the panel does not offer a change to
  // an account that has no password and tells its owner so instead.
  const bool hasPassword = security::hasPassword(container_.read(security::identitiesProvider));
  password_->setTitle(s("m.changePassword"));
  changePassword_->setText(buttonLabel(s("m.changePassword")));
  changePassword_->setVisible(hasPassword);
  passwordBody_->setText(hasPassword ? s("desk.settings.security.passwordBody")
                                     : s("m.noPasswordYet") + QStringLiteral(". ") + s("m.noPasswordYetBody"));

  twoFactor_->setTitle(s("m.twoFactor"));
  const AsyncValue<api::TwoFactorStatusDto>& status = container_.read(security::twoFactorStatusProvider);
  // An error hides an older value, while a reload keeps it. So one of three parts shows at a time:
  // on the first load the progress bar, after success the row, during a later reload still the
  // row, and after a failure the error, even though a previous status may exist.
  const api::TwoFactorStatusDto* st = status.hasError() ? nullptr : status.valueOrPrevious();
  twoFactorLoading_->setVisible(st == nullptr && !status.hasError());
  twoFactorError_->setVisible(status.hasError());
  if (status.hasError()) twoFactorError_->setError(status.error());
  twoFactorRow_->setVisible(st != nullptr);
  if (st) {
    twoFactorIcon_->setPixmap(glyphIcon(Glyph::shield, st->enabled ? colors.good : colors.warn, 24).pixmap(24, 24));
    twoFactorText_->setText(st->enabled
                                ? s("m.twoFactorOn", {{QStringLiteral("count"), st->recoveryCodesRemaining.toInt()}})
                                : s("m.twoFactorOff"));
    // The two buttons are opposites, so the row offers the one change that is possible from the
    // status it shows.
    turnOn_->setVisible(!st->enabled);
    turnOff_->setVisible(st->enabled);
  }
  turnOn_->setText(buttonLabel(s("m.turnOn")));
  turnOff_->setText(buttonLabel(s("m.turnOff")));

  devicesPanel_->setTitle(s("m.devices"));
  const AsyncValue<std::vector<api::SessionDto>>& sessions = container_.read(security::sessionsProvider);
  // The same three-way choice as for the two-factor status: the error first, then the list or the
  // one before it, then the progress bar.
  const std::vector<api::SessionDto>* list = sessions.hasError() ? nullptr : sessions.valueOrPrevious();
  devicesLoading_->setVisible(list == nullptr && !sessions.hasError());
  devicesError_->setVisible(sessions.hasError());
  if (sessions.hasError()) devicesError_->setError(sessions.error());
  devices_->setVisible(list != nullptr);
  // The ids keep the order of the list, which lets the last callback below use its index for both.
  // Without a list they stay empty, so there is no index for which that callback would have to
  // dereference a null pointer.
  QStringList ids;
  if (list)
    for (const api::SessionDto& one : *list) ids << one.id;
  // Rows are matched by session id: the first callback makes a row for an id, the second fills the
  // row at an index with the session's present data. The row at index 0 is told that it is the
  // first and drops its divider.
  devices_->sync<DeviceRow>(
      ids,
      [this](const QString&) {
        // Parented before its first render, so that it finds the page's language.
        auto* row = new DeviceRow([this](QString id, QString name) { runDetached(signOutDevice(id, name)); });
        row->setParent(devices_);
        return row;
      },
      [list](DeviceRow* r, qsizetype i) { r->setSession((*list)[i], i == 0); });

  deletion_->setTitle(s("m.deleteAccount"));
  deletionBody_->setText(s("m.deleteAccountBody"));
  delete_->setText(buttonLabel(s("m.deleteAccountConfirm")));
  delete_->setIcon(glyphIcon(Glyph::close, colors.bad, 18));
}

// Asks for the name, saves it and then reloads the session's user, from whom render() takes the
// profile. Cancelling the form or a failed save ends it before the reload.
QCoro::Task<> SecurityScreen::editName() {
  QPointer<SecurityScreen> self(this);
  const api::AuthenticatedUserDto* user = signedInUser(container_);
  if (user == nullptr) co_return;
  // Copied out before the wait, as the user pointer may not hold once the dialog has been open.
  // Missing names open as empty fields.
  const security::NameEdit current{user->firstName.value_or(QString()), user->lastName.value_or(QString())};
  const std::optional<security::NameEdit> typed = co_await security::askName(this, current);
  if (!typed || !self) co_return;
  // From here the request depends on local copies: the lambda captures commands and the name by
  // value, so that neither the page nor a call of setCommands() can take them away while it runs.
  const std::shared_ptr<security::SecurityCommands> commands = commands_;
  const security::NameEdit name = *typed;
  const bool ok = co_await attempt(
      this, [commands, name]() { return commands->updateName(name.first, name.last); },
      t(this)("desk.settings.security.nameSaved"));
  if (!ok || !self) co_return;
  try {
    co_await commands->reloadShops();
  } catch (const ApiProblem&) {
    // The name is saved; the profile shows it with the next reload.
  }
}

// Sends both passwords exactly as the form returned them, without trimming, because spaces can be
// part of a password. The device list is fetched again after a success alone; a cancelled form or
// a failed request leaves it as it was.
QCoro::Task<> SecurityScreen::changePassword() {
  QPointer<SecurityScreen> self(this);
  const std::optional<security::PasswordChange> typed = co_await security::askPasswordChange(this);
  if (!typed || !self) co_return;
  const std::shared_ptr<security::SecurityCommands> commands = commands_;
  const security::PasswordChange change = *typed;
  const bool ok = co_await attempt(
      this, [commands, change]() { return commands->changePassword(change.current, change.fresh); },
      t(this)("m.passwordChanged"));
  // The service ended the other sessions.
  if (ok && self) container_.invalidate(security::sessionsProvider);
}

// The password is asked for first, and no password means no request. The strings are taken before
// the wait, since the success message is needed after the prompt has closed.
QCoro::Task<> SecurityScreen::disableTwoFactor() {
  QPointer<SecurityScreen> self(this);
  const PosStrings s = t(this);
  const std::optional<QString> password = co_await security::askPassword(
      this, {.title = s("m.turnOff"), .body = s("desk.settings.security.twoFactorOffBody")});
  if (!password || !self) co_return;
  const std::shared_ptr<security::SecurityCommands> commands = commands_;
  const QString typed = *password;
  const bool ok = co_await attempt(
      this, [commands, typed]() { return commands->disableTwoFactor(typed); }, s("m.twoFactorDisabled"));
  if (!ok || !self) co_return;
  // Invalidated before the reload, so that the panel is brought up to date even when the reload is
  // slow or fails.
  container_.invalidate(security::twoFactorStatusProvider);
  try {
    co_await commands->reloadShops();
  } catch (const ApiProblem&) {
    // The status panel already shows it off.
  }
}

// The dialog does the whole enrolment; the page just hands it what it needs and waits for it to
// close. The status is refreshed through turnedOn and not after the wait, because the dialog stays
// open on the recovery codes while two-factor sign-in is already on.
QCoro::Task<> SecurityScreen::enableTwoFactor() {
  QPointer<SecurityScreen> self(this);
  const api::AuthenticatedUserDto* user = signedInUser(container_);
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  ProviderContainer* container = &container_;
  // The parts may be missing: files is null without platform services, and the label is empty
  // without a user. turnedOn can be called after the page is gone, so it tests self first and
  // reaches for the container just when the page, which refers to it, still exists.
  security::TwoFactorDialogParts parts{
      .commands = commands_,
      .files = services ? services->get<platform::FileDialogs>() : nullptr,
      .accountLabel = user ? security::accountLabel(user->email, user->phone) : QString(),
      .turnedOn = [self, container] {
        if (self) container->invalidate(security::twoFactorStatusProvider);
      }};
  co_await security::turnOnTwoFactor(this, std::move(parts));
}

// Takes the id and name by value: the row that was clicked may be refilled or removed while the
// question is open, and the session that was confirmed must be the one that is revoked.
QCoro::Task<> SecurityScreen::signOutDevice(QString id, QString name) {
  QPointer<SecurityScreen> self(this);
  const PosStrings s = t(this);
  ConfirmRequest question{.confirmLabel = s("m.signOutDevice"),
                          .title = s("m.signOutDevice"),
                          .body = s("m.signOutDeviceBody", {{QStringLiteral("device"), name}}),
                          .danger = false};
  const bool sure = co_await confirm(this, std::move(question));
  if (!sure || !self) co_return;
  const std::shared_ptr<security::SecurityCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands, id]() { return commands->revokeSession(id); }, s("m.deviceSignedOut"));
  if (ok && self) container_.invalidate(security::sessionsProvider);
}

// Goes from question to password to request to receipt to sign-out. Up to the request each way out
// leaves the account and the session untouched; once the request has succeeded the sign-out must
// be reached, whatever has become of the page.
QCoro::Task<> SecurityScreen::deleteAccount(bool hasPassword) {
  QPointer<SecurityScreen> self(this);
  // Made once per run, before the first question, and sent with the request further down. Another
  // click on the button starts with a key of its own.
  const OpeningKey key;
  const PosStrings s = t(this);
  ConfirmRequest question{.confirmLabel = s("m.continueLabel"),
                          .title = s("m.deleteAccount"),
                          .body = s("m.deleteAccountBody"),
                          .danger = true};
  const bool sure = co_await confirm(this, std::move(question));
  if (!sure || !self) co_return;
  // Stays empty for an account without a password, which skips the prompt and goes straight from
  // the question to the request.
  QString password;
  if (hasPassword) {
    const std::optional<QString> typed = co_await security::askPassword(
        this, {.title = s("m.deleteAccount"), .confirm = s("m.deleteAccountConfirm"), .destructive = true});
    if (!typed || !self) co_return;
    password = *typed;
  }
  const std::shared_ptr<security::SecurityCommands> commands = commands_;
  std::optional<api::AppDeletionStatusDto> receipt;
  try {
    receipt = co_await commands->requestDeletion(password, key.value());
  } catch (const ApiProblem& problem) {
    // The account stays as it was: no sign-out.
    if (self) showProblem(this, problem);
    co_return;
  }
  // The receipt can stay open for a long time, so this copy of the password is dropped before it
  // is shown.
  password.clear();
  // A missing page skips just the receipt. The receipt has a value here, because the failed
  // request has already returned above.
  if (self) {
    co_await security::showDeletionReceipt(this, shortDateTime(receipt->deadlineAt), receipt->confirmationCode);
  }
  // The service has ended every session: the device forgets this one even when the page is gone.
  co_await commands->signOut();
}

}  // namespace ivrelt

#include "moc_security_screen.cpp"
