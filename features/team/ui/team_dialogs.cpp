/*
 * Asks for a member's new role or sends an invitation, each in a modal dialog that a coroutine
 * opens and awaits. Both dialogs embed the same radio list, whose callback stores the chosen role
 * and draws the dialog again. The role dialog just returns the choice, leaving the write to its
 * caller, while the invitation dialog sends by itself and closes once the invitation is recorded.
 * Its send step keeps the request key and, after an unclear answer, the body, so a retry repeats
 * the same request.
 */
#include "features/team/ui/team_dialogs.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "core/api/generated/models/store_team.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/problem_text.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/team/model/team_data.h"
#include "l10n/strings.h"

namespace ivrelt::team {

namespace {

// Plain text format shows names and service texts literally, even when they contain markup.
QLabel* teamText(QWidget* parent, bool muted = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  if (muted) setInk(label, &AppColors::inkMuted);
  return label;
}

// Waits for the dialog's end; `read` runs before the dialog goes.
template <class Read>
QCoro::Task<> teamOpenAndRead(QDialog* dialog, Read read) {
  // The coroutine owns the object whose signal it awaits. The dialog's handlers hold only a
  // guarded pointer, so they do nothing if the coroutine has already gone.
  auto answer = std::make_unique<DialogAnswer>();
  const QPointer<DialogAnswer> carrier(answer.get());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The callback runs before the answer is emitted, while the dialog still exists, so it can read
  // the dialog's fields.
  QObject::connect(dialog, &QDialog::finished, dialog, [carrier, read](int result) mutable {
    read(result == QDialog::Accepted);
    if (carrier) emit carrier->answered(result == QDialog::Accepted);
  });
  // A dialog destroyed without finishing, for example together with its parent, answers false;
  // without this the coroutine would wait forever.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [carrier] {
    if (carrier) emit carrier->answered(false);
  });
  // Opening returns at once, so the signals must be connected beforehand and the wait follows.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
}

}  // namespace

// A button's id is its index in roles_, and descriptions_ is filled in the same order. render,
// select and choose rely on this, so the three must stay aligned.
RoleList::RoleList(std::vector<RoleDef> roles, std::function<void(QString)> onChoose, QWidget* parent)
    : Live<QWidget>(parent), roles_(std::move(roles)), onChoose_(std::move(onChoose)) {
  group_ = new QButtonGroup(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (std::size_t i = 0; i < roles_.size(); ++i) {
    auto* radio = new QRadioButton(this);
    radio->setObjectName(QStringLiteral("role_") + QString::fromLatin1(roles_[i].role));
    group_->addButton(radio, static_cast<int>(i));
    QLabel* desc = teamText(this, true);
    setTextStyle(desc, &TextTheme::bodySmall);
    desc->setContentsMargins(26, 0, 0, 6);
    descriptions_.push_back(desc);
    column->addWidget(radio);
    column->addWidget(desc);
  }
  // idClicked fires for clicks, not for setChecked, so select can set the mark without calling
  // onChoose_.
  connect(group_, &QButtonGroup::idClicked, this,
          [this](int id) { onChoose_(QString::fromLatin1(roles_[static_cast<std::size_t>(id)].role)); });
  render();
}

void RoleList::select(const QString& role) {
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while the marks are cleared. A role not offered then leaves the list without a mark.
  group_->setExclusive(false);
  for (QAbstractButton* b : group_->buttons()) b->setChecked(false);
  group_->setExclusive(true);
  for (std::size_t i = 0; i < roles_.size(); ++i)
    if (role == QLatin1String(roles_[i].role)) group_->button(static_cast<int>(i))->setChecked(true);
}

QStringList RoleList::offered() const {
  QStringList out;
  for (const RoleDef& r : roles_) out << QString::fromLatin1(r.role);
  return out;
}

// Goes through click, so unlike select it runs onChoose_ as a user's click would. A disabled list
// ignores it, and so does a role not offered.
void RoleList::choose(const QString& role) {
  for (std::size_t i = 0; i < roles_.size(); ++i)
    if (role == QLatin1String(roles_[i].role)) group_->button(static_cast<int>(i))->click();
}

void RoleList::render() {
  const PosStrings s = t(this);
  for (std::size_t i = 0; i < roles_.size(); ++i) {
    const QString key = QStringLiteral("desk.settings.role.") + QString::fromLatin1(roles_[i].role);
    group_->button(static_cast<int>(i))->setText(buttonLabel(s(key)));
    descriptions_[i]->setText(s(key + QStringLiteral(".desc")));
  }
}

// role_ starts from the member current_, as the parameter has already been moved from. This needs
// current_ to be declared before role_.
RoleDialog::RoleDialog(QWidget* parent, QString name, QString current, const QString& ownRole)
    : Live<QDialog>(parent), name_(std::move(name)), current_(std::move(current)), role_(current_) {
  setObjectName(QStringLiteral("roleDialog"));
  setModal(true);
  header_ = new DialogHeader(this);
  // The callback draws widgets that are created further down. That works because it runs on
  // clicks, and the select call below does not trigger it.
  list_ = new RoleList(
      rolesFor(ownRole),
      [this](QString role) {
        role_ = std::move(role);
        render();
      },
      this);
  list_->select(role_);
  callout_ = new Callout(Tone::info);
  keep_ = new QPushButton(this);
  confirm_ = new QPushButton(this);
  confirm_->setObjectName(QStringLiteral("roleConfirm"));
  setUiRole(confirm_, UiRole::filledButton);
  connect(keep_, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  auto* content = new QWidget(this);
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->addWidget(list_);
  contentColumn->addWidget(callout_);
  contentColumn->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(keep_);
  buttons->addWidget(confirm_);
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(scroll, 1);
  column->addLayout(buttons);
  resize(520, 640);
  render();
}

void RoleDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("desk.settings.team.roleTitle", {{QStringLiteral("name"), name_}}));
  // Going back to the current role hides the callout and disables the confirm button again, so the
  // dialog cannot be accepted through that button without a change.
  const bool changed = role_ != current_;
  callout_->setVisible(changed);
  callout_->setText(s("desk.settings.team.roleConfirmBody", {{QStringLiteral("grants"), roleGrants(s, role_)},
                                                             {QStringLiteral("current"), roleLabel(s, current_)}}));
  keep_->setText(buttonLabel(s("desk.settings.team.keepRole")));
  confirm_->setText(buttonLabel(s("desk.settings.team.makeThem", {{QStringLiteral("role"), roleLabel(s, role_)}})));
  confirm_->setEnabled(changed);
}

// Gives none without a context widget, and after a cancel or the dialog's destruction. A role
// comes back only when the dialog was accepted.
QCoro::Task<std::optional<QString>> askRole(QWidget* context, QString name, QString current, QString ownRole) {
  if (context == nullptr) co_return std::nullopt;
  auto* dialog = new RoleDialog(context->window(), std::move(name), std::move(current), ownRole);
  // The result is shared with the callback stored in the dialog's connection, so it stays valid
  // whichever of the dialog and the coroutine ends first.
  auto out = std::make_shared<std::optional<QString>>();
  co_await teamOpenAndRead(dialog, [out, dialog](bool accepted) {
    if (accepted) *out = dialog->selected();
  });
  co_return std::optional<QString>(*out);
}

InviteDialog::InviteDialog(QWidget* parent, std::shared_ptr<TeamCommands> commands, const QString& ownRole)
    : Live<QDialog>(parent), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("inviteDialog"));
  setModal(true);
  header_ = new DialogHeader(this);
  auto* content = new QWidget(this);
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  emailLabel_ = teamText(content);
  email_ = new QLineEdit(content);
  email_->setObjectName(QStringLiteral("inviteEmail"));
  email_->setPlaceholderText(QStringLiteral("name@example.com"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  emailHint_ = teamText(content, true);
  setTextStyle(emailHint_, &TextTheme::bodySmall);
  emailError_ = teamText(content);
  emailError_->setObjectName(QStringLiteral("inviteEmailError"));
  setTextStyle(emailError_, &TextTheme::bodySmall);
  setInk(emailError_, &AppColors::bad);
  // Typing is checked only after a first attempt to send, so a half-typed address is not marked as
  // wrong. From then on the message follows each change.
  connect(email_, &QLineEdit::textChanged, this, [this] {
    if (tried_) render();
  });
  // Return acts as a click on the send button, but not while a request is running, so it cannot
  // start a second one.
  connect(email_, &QLineEdit::returnPressed, this, [this] {
    if (!send_->busy()) send_->click();
  });
  what_ = new GroupTitle(content);
  list_ = new RoleList(
      rolesFor(ownRole),
      [this](QString role) {
        role_ = std::move(role);
        render();
      },
      content);
  list_->select(role_);
  pos_ = new SettingSwitch(content);
  pos_->setObjectName(QStringLiteral("invitePosOnly"));
  // Only the value is stored; render puts it back on the switch, and inviteBody drops it for a
  // role that cannot be limited.
  pos_->setOnChanged([this](bool on) { posOnly_ = on; });
  problemBox_ = new Callout(Tone::bad);
  problemBox_->setObjectName(QStringLiteral("inviteProblem"));
  contentColumn->addWidget(emailLabel_);
  contentColumn->addWidget(email_);
  contentColumn->addWidget(emailHint_);
  contentColumn->addWidget(emailError_);
  contentColumn->addSpacing(8);
  contentColumn->addWidget(what_);
  contentColumn->addWidget(list_);
  contentColumn->addWidget(pos_);
  contentColumn->addWidget(problemBox_);
  contentColumn->addStretch();
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  cancel_ = new QPushButton(this);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  send_ = new BusyButton(QString(), [this] { return send(); });
  send_->setObjectName(QStringLiteral("inviteSend"));
  setUiRole(send_, UiRole::filledButton);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addWidget(send_);
  auto* column = new QVBoxLayout(this);
  column->addWidget(header_);
  column->addWidget(scroll, 1);
  column->addLayout(buttons);
  resize(560, 720);
  email_->setFocus();
  render();
}

void InviteDialog::render() {
  const PosStrings s = t(this);
  header_->setTitle(s("desk.settings.team.inviteTitle"));
  header_->setBody(s("desk.settings.team.inviteBody"));
  emailLabel_->setText(s("desk.settings.team.email"));
  emailHint_->setText(s("desk.settings.team.emailHint"));
  // Before the first attempt no error is looked up, so an empty field opens without a message.
  const std::optional<QString> error = tried_ ? emailErrorKey(email_->text()) : std::nullopt;
  emailError_->setVisible(error.has_value());
  if (error) emailError_->setText(s(*error));
  setInputError(email_, error.has_value());
  what_->setTitle(s("desk.settings.team.whatCanTheyDo"));
  what_->setHint(s("desk.settings.team.changeLater"));
  // The switch keeps its value while a role that cannot be limited hides it.
  pos_->setVisible(canBePosOnly(role_));
  pos_->setTitle(s("desk.settings.team.posOnlyInvite"));
  pos_->setHint(s("desk.settings.team.posOnlyInviteHint"));
  pos_->setValue(posOnly_);
  problemBox_->setVisible(problem_.has_value());
  if (problem_) problemBox_->setText(describeProblem(s, *problem_));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  send_->setLabel(buttonLabel(s("desk.settings.team.send")));
  // While an invitation is held, a retry sends that stored body, so the fields are locked; edits
  // would show something other than what is sent.
  email_->setReadOnly(held_.has_value());
  list_->setEnabled(!held_);
  pos_->setEnabled(!held_);
}

// Checks the address, sends, then sorts the outcome. Success closes the dialog, while a failure
// leaves it open with the problem shown. Example: the answer to key K is lost, so the body is held
// and the fields lock; the next click sends the same body under K again.
QCoro::Task<> InviteDialog::send() {
  QPointer<InviteDialog> self(this);
  tried_ = true;
  problem_.reset();
  render();
  // A held body passed this check when it was first sent, so it is not checked again.
  if (!held_ && emailErrorKey(email_->text())) co_return;
  const api::InviteMemberDto body = held_ ? *held_ : inviteBody(email_->text(), role_, posOnly_);
  // The body, commands and key are local copies, so the request does not depend on the dialog
  // while it is awaited.
  const std::shared_ptr<TeamCommands> commands = commands_;
  const QString key = key_.value();
  std::optional<ApiProblem> problem;
  try {
    co_await commands->invite(body, key);
  } catch (const ApiProblem& p) {
    // The problem is copied out of the handler so that success and failure share the check below
    // for a dialog that has gone.
    problem = p;
  }
  // If the dialog was destroyed during the request, its members must not be touched, so the
  // outcome is dropped.
  if (!self) co_return;
  const WriteOutcome::Result result = problem ? writeResultOf(*problem) : WriteOutcome::Result::done;
  // A refused invitation gets a new key, because the corrected one is a different request. Other
  // outcomes leave the key as it is.
  if (result == WriteOutcome::Result::refused) key_ = OpeningKey();
  // Only an unknown outcome holds the body; any other releases it, which unlocks the fields at the
  // next render.
  if (result == WriteOutcome::Result::unknown) {
    held_ = body;
  } else {
    held_.reset();
  }
  // A result of recorded counts as success even when it came with a problem, so it goes on to the
  // toast and closes the dialog.
  if (result != WriteOutcome::Result::done && result != WriteOutcome::Result::recorded) {
    // A lost answer keeps the key and the invitation, so that the retry is recorded once.
    problem_ = problem;
    render();
    co_return;
  }
  const PosStrings s = t(this);
  // The toast belongs to the parent because accept closes this dialog, which is deleted on close
  // and would take the toast with it.
  showToast(parentWidget(),
            s("desk.settings.team.invited",
              {{QStringLiteral("email"), body.email}, {QStringLiteral("role"), roleLabel(s, role_)}}),
            ToastTone::good);
  accept();
}

// True only when the dialog was accepted, which send does after success. A caller can use that to
// decide whether to reload the invitations.
QCoro::Task<bool> invite(QWidget* context, std::shared_ptr<TeamCommands> commands, QString ownRole) {
  if (context == nullptr) co_return false;
  auto* dialog = new InviteDialog(context->window(), std::move(commands), ownRole);
  auto out = std::make_shared<bool>(false);
  co_await teamOpenAndRead(dialog, [out](bool accepted) { *out = accepted; });
  co_return bool(*out);
}

}  // namespace ivrelt::team

#include "moc_team_dialogs.cpp"
