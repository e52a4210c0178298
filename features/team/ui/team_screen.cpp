/*
 * Builds the team page, keeps it in step with its data and runs the actions on its rows. render()
 * is the one place where texts, counts, filters and rows are filled in; it reads access, members
 * and invitations from the provider container and runs again when one of them changes, on typing
 * in the search and on a change of view. Each row holds a copy of its record and calls back into
 * TeamScreen with the id alone. The action looks the record up by that id, asks first where a
 * question is needed, sends the command and invalidates the provider on success. The lists are not
 * edited in place, so a change shows once the provider has been read again.
 */
#include "features/team/ui/team_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/store_team.h"
#include "core/async/async.h"
#include "core/auth/session_controller.h"
#include "core/format/dates.h"
#include "core/format/relative_time.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/attempt.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/team/model/team_data.h"
#include "features/team/ui/team_dialogs.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

using team::StatusTone;

// Neutral leaves the switch by break and shares the final return with a value outside the enum.
// There is no default case, so a compiler with switch warnings on can point out a tone added
// later.
Tone toneOf(StatusTone tone) {
  switch (tone) {
    case StatusTone::good:
      return Tone::good;
    case StatusTone::info:
      return Tone::info;
    case StatusTone::bad:
      return Tone::bad;
    case StatusTone::neutral:
      break;
  }
  return Tone::neutral;
}

// Plain text is forced because these labels show names and addresses from data, and QLabel would
// otherwise render text that looks like markup as rich text.
QLabel* teamLine(QWidget* parent, bool muted = false) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  if (muted) {
    setInk(label, &AppColors::inkMuted);
    setTextStyle(label, &TextTheme::bodySmall);
  }
  return label;
}

// Cuts by grapheme, not by QChar, so that a surrogate pair or a letter with a combining mark stays
// whole: for "e" followed by U+0301 the boundary is at 2, and left(2) in upper case is the
// accented capital. Empty text gives "?", and a finder that reports no boundary (-1) falls back to
// one code unit.
QString firstGrapheme(const QString& text) {
  if (text.isEmpty()) return QStringLiteral("?");
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return text.left(end > 0 ? end : 1).toUpper();
}

// The row's frame: a divider above every row but the first.
class TeamRow : public Live<QWidget> {
 public:
  // Lays out only the frame; a subclass adds its own widgets to row_ in its constructor, which
  // runs after this one.
  TeamRow() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    divider_ = new QFrame(this);
    divider_->setFixedHeight(1);
    outer->addWidget(divider_);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 10, 0, 10);
    row_->setSpacing(12);
    outer->addLayout(row_);
  }
  // Depends on the row's position and not on its record, so the screen sets it again on each pass:
  // a search can make the third row the first.
  void setFirst(bool first) { divider_->setVisible(!first); }

 protected:
  // The colour is read from the theme at each call, so a subclass calls this from its render() for
  // the divider to follow a theme change.
  void renderDivider() {
    divider_->setStyleSheet(QStringLiteral("background: %1;").arg(themeColorsOrLight().divider.name()));
  }
  QHBoxLayout* row_;

 private:
  QFrame* divider_;
};

// The role's label, and "POS only" beside it for a limited member.
class RoleText : public QWidget {
 public:
  explicit RoleText(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = teamLine(this);
    label_->setObjectName(QStringLiteral("teamRole"));
    badge_ = new StatusBadge(QString(), Tone::info, this);
    badge_->setObjectName(QStringLiteral("teamPosOnly"));
    row->addWidget(label_);
    row->addWidget(badge_);
    row->addStretch();
    // The width is fixed so that the role column has the same size in a row with the badge and in
    // one without it.
    setFixedWidth(200);
  }
  // The badge gets its text even while hidden, so showing it later needs nothing but the
  // visibility.
  void set(const PosStrings& s, const QString& role, bool posOnly) {
    label_->setText(team::roleLabel(s, role));
    badge_->setLabel(s("desk.settings.team.posOnly"));
    badge_->setVisible(posOnly);
  }

 private:
  QLabel* label_;
  StatusBadge* badge_;
};

// Keeps its own copy of the member, so that render() can repaint it without going back to the
// provider's list, whose elements may have been replaced since.
class MemberRow : public TeamRow {
 public:
  explicit MemberRow(TeamScreen* screen) : screen_(screen) {
    setObjectName(QStringLiteral("teamMember"));
    avatar_ = new QLabel(this);
    avatar_->setFixedSize(34, 34);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setTextFormat(Qt::PlainText);
    name_ = teamLine(this);
    name_->setObjectName(QStringLiteral("teamMemberName"));
    contact_ = teamLine(this, true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(contact_);
    role_ = new RoleText(this);
    // The badge sits in a column of its own width, so that the role column lines up.
    auto* statusColumn = new QWidget(this);
    statusColumn->setFixedWidth(110);
    auto* statusLayout = new QHBoxLayout(statusColumn);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    status_ = new StatusBadge(QString(), Tone::neutral, statusColumn);
    status_->setObjectName(QStringLiteral("teamMemberStatus"));
    statusLayout->addWidget(status_);
    statusLayout->addStretch();
    activity_ = teamLine(this, true);
    activity_->setFixedWidth(210);
    lock_ = new QLabel(this);
    lock_->setObjectName(QStringLiteral("teamMemberLock"));
    lock_->setFixedWidth(32);
    lock_->setAlignment(Qt::AlignCenter);
    menu_ = new MenuButton(this);
    menu_->setObjectName(QStringLiteral("teamMemberMenu"));
    auto* menu = new QMenu(menu_);
    changeRole_ = menu->addAction(QString());
    pos_ = menu->addAction(QString());
    menu->addSeparator();
    remove_ = menu->addAction(QString());
    menu_->setMenu(menu);
    // The three actions read id_ when triggered, not when connected, so they act on the member
    // that set() gave last. A slot cannot await the task, hence runDetached.
    QObject::connect(changeRole_, &QAction::triggered, this, [this] { runDetached(screen_->changeRole(id_)); });
    QObject::connect(pos_, &QAction::triggered, this, [this] { runDetached(screen_->togglePos(id_)); });
    QObject::connect(remove_, &QAction::triggered, this, [this] { runDetached(screen_->remove(id_)); });
    row_->addWidget(avatar_);
    // The name and contact take the spare width by the stretch of 1; the columns after them keep
    // their own widths and so line up from row to row.
    row_->addLayout(texts, 1);
    row_->addWidget(role_);
    row_->addWidget(statusColumn);
    row_->addWidget(activity_);
    row_->addWidget(lock_);
    row_->addWidget(menu_);
  }

  QMenu* menu() const { return menu_->menu(); }

  // The fields are stored before render(), which reads them together. The instant comes from the
  // screen, so that the rows of one pass measure their relative times from the same moment.
  void set(const api::MemberDto& m, const QString& me, const Instant& now) {
    id_ = m.id;
    member_ = m;
    me_ = me;
    now_ = now;
    render();
  }

 protected:
  void render() override {
    renderDivider();
    // Before the first set() there is no member to show, and only the divider can be drawn.
    if (!member_) return;
    const PosStrings s = t(this);
    const AppColors& colors = themeColorsOrLight();
    const api::MemberDto& m = *member_;
    const QString name = team::memberName(s, m);
    avatar_->setText(firstGrapheme(name));
    // The radius of 17 is half the label's fixed 34, which makes the square a circle; a change of
    // one needs the other.
    avatar_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 17px; font-weight: 600;")
                               .arg(colors.brandTint.name(), colors.brandInk.name()));
    name_->setText(m.userId == me_ ? name + QStringLiteral("  ") + s("desk.settings.team.you") : name);
    // The email goes before the phone, and a dash stands in when the member has neither, so the
    // line keeps its height.
    contact_->setText(m.email ? *m.email : (m.phone ? *m.phone : QStringLiteral("—")));
    role_->set(s, m.role, m.posOnly);
    const team::StatusBadge badge = team::memberStatus(s, m.status);
    status_->setLabel(badge.text);
    status_->setTone(toneOf(badge.tone));
    // A member with a recorded access shows it as relative time; one without shows the date of
    // joining instead.
    activity_->setText(
        m.lastAccessAt
            ? s("desk.settings.team.lastIn", {{QStringLiteral("when"), relativeTime(s, *m.lastAccessAt, now_)}})
            : s("desk.settings.team.joined", {{QStringLiteral("date"), shortDateTime(m.createdAt)}}));
    // The lock and the menu exclude each other: exactly one of them is visible, at the end of the
    // row.
    const bool editable = team::memberEditable(m.role, m.userId, me_);
    lock_->setVisible(!editable);
    menu_->setVisible(editable);
    lock_->setPixmap(glyphIcon(Glyph::lock, colors.inkMuted, 18).pixmap(18, 18));
    // The reason is picked by role alone, so owners looking at their own row read the owner's
    // text, not the one about oneself.
    setPlainTip(lock_, s(m.role == u"OWNER" ? "desk.settings.team.ownerLocked" : "desk.settings.team.selfLocked"));
    setPlainTip(menu_, s("desk.settings.team.actionsFor", {{QStringLiteral("name"), name}}));
    changeRole_->setText(buttonLabel(s("desk.settings.team.changeRole")));
    // A member who is already limited keeps this entry even if the role cannot be limited, as
    // otherwise there would be no entry to lift the limit with.
    pos_->setVisible(m.posOnly || team::canBePosOnly(m.role));
    // The text names what a click will do, so it is the opposite of the present state: a limited
    // member is offered the release.
    pos_->setText(buttonLabel(s(m.posOnly ? "desk.settings.team.posFree" : "desk.settings.team.posLimit")));
    remove_->setText(buttonLabel(s("desk.settings.team.remove")));
  }

 private:
  TeamScreen* screen_;
  QString id_;
  std::optional<api::MemberDto> member_;
  QString me_;
  Instant now_;
  QLabel* avatar_;
  QLabel* name_;
  QLabel* contact_;
  RoleText* role_;
  StatusBadge* status_;
  QLabel* activity_;
  QLabel* lock_;
  MenuButton* menu_;
  QAction* changeRole_;
  QAction* pos_;
  QAction* remove_;
};

// Built like MemberRow: it holds a copy of the invitation, repaints from that copy and hands only
// the id to the screen. Its two actions are plain buttons instead of a menu.
class InvitationRow : public TeamRow {
 public:
  explicit InvitationRow(TeamScreen* screen) : screen_(screen) {
    setObjectName(QStringLiteral("teamInvitation"));
    icon_ = new QLabel(this);
    email_ = teamLine(this);
    sent_ = teamLine(this, true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(email_);
    texts->addWidget(sent_);
    role_ = new RoleText(this);
    auto* badgeColumn = new QWidget(this);
    // The same 110 as the status column of a member row, so that the badges of both panels have
    // equal columns.
    badgeColumn->setFixedWidth(110);
    auto* badgeLayout = new QHBoxLayout(badgeColumn);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badge_ = new StatusBadge(QString(), Tone::info, badgeColumn);
    badge_->setObjectName(QStringLiteral("teamInvitationBadge"));
    badgeLayout->addWidget(badge_);
    badgeLayout->addStretch();
    // The callback returns the task itself instead of detaching it, which lets the button follow
    // the resend to its end; revoke below is an ordinary button and has to detach its task.
    resend_ = new BusyButton(QString(), [this] { return screen_->resend(id_); }, {}, {.outlined = true});
    resend_->setObjectName(QStringLiteral("teamResend"));
    revoke_ = new QPushButton(this);
    revoke_->setObjectName(QStringLiteral("teamRevoke"));
    setUiRole(revoke_, UiRole::textButton);
    setDanger(revoke_, true);
    QObject::connect(revoke_, &QPushButton::clicked, this, [this] { runDetached(screen_->revoke(id_)); });
    row_->addWidget(icon_);
    row_->addLayout(texts, 1);
    row_->addWidget(role_);
    row_->addWidget(badgeColumn);
    // The resend button was made without a parent; adding it to a layout installed on this row
    // gives it one, and with that an owner.
    row_->addWidget(resend_);
    row_->addWidget(revoke_);
  }

  void set(const api::InvitationDto& i, const Instant& now) {
    id_ = i.id;
    invitation_ = i;
    now_ = now;
    render();
  }

 protected:
  void render() override {
    renderDivider();
    // As in MemberRow, a render before the first set() has no record to read.
    if (!invitation_) return;
    const PosStrings s = t(this);
    const api::InvitationDto& i = *invitation_;
    icon_->setPixmap(glyphIcon(Glyph::mail, themeColorsOrLight().inkMuted, 20).pixmap(20, 20));
    email_->setText(i.email);
    sent_->setText(s("desk.settings.team.sent", {{QStringLiteral("when"), relativeTime(s, i.createdAt, now_)}}));
    role_->set(s, i.role, i.posOnly);
    // Expiry is judged at the instant the screen passed in, the same one it gives to teamCounts,
    // so badge and waiting count work from one clock reading.
    const bool expired = team::invitationExpired(i, now_);
    badge_->setLabel(s(expired ? "desk.settings.team.expired" : "desk.settings.team.waitingBadge"));
    badge_->setTone(expired ? Tone::warn : Tone::info);
    resend_->setLabel(buttonLabel(s("desk.settings.team.resend")));
    revoke_->setText(buttonLabel(s("desk.settings.team.revoke")));
  }

 private:
  TeamScreen* screen_;
  QString id_;
  std::optional<api::InvitationDto> invitation_;
  Instant now_;
  QLabel* icon_;
  QLabel* email_;
  QLabel* sent_;
  RoleText* role_;
  StatusBadge* badge_;
  BusyButton* resend_;
  QPushButton* revoke_;
};

}  // namespace

// Creates the widgets with empty texts, since render() sets titles, labels and tips in the current
// language. The order matters at the end: render() touches nearly every widget, so both the
// watches and the first render come after the last of them exists.
TeamScreen::TeamScreen(ProviderContainer& container, QWidget* parent) : Live<QWidget>(parent), container_(container) {
  setObjectName(QStringLiteral("teamScreen"));
  // Shared, so that a command still running can hold its own reference and outlast the screen.
  commands_ = std::make_shared<team::TeamCommands>(container_.read(apiProvider));
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("teamRefresh"));
  refresh_->setAutoRaise(true);
  connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });
  invite_ = new QPushButton;
  invite_->setObjectName(QStringLiteral("teamInvite"));
  setUiRole(invite_, UiRole::filledButton);
  connect(invite_, &QPushButton::clicked, this, [this] { runDetached(openInvite()); });

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* cards = new QHBoxLayout;
  activeCard_ = new StatCard(QString(), QString());
  waitingCard_ = new StatCard(QString(), QString());
  cards->addWidget(activeCard_);
  cards->addWidget(waitingCard_);
  column->addLayout(cards);

  auto* filters = new QHBoxLayout;
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("teamSearch"));
  search_->setClearButtonEnabled(true);
  // Typing filters the lists already loaded; it starts no request.
  connect(search_, &QLineEdit::textChanged, this, [this] { render(); });
  filters->addWidget(search_, 1);
  // The index doubles as the TeamView value, here, in render() and in viewButton(). The enum
  // therefore has to run from 0 to 2 in the order of viewKeys, and a fourth view needs a change in
  // each of these places and in the array's size.
  for (int i = 0; i < 3; ++i) {
    views_[i] = new QPushButton;
    views_[i]->setCheckable(true);
    connect(views_[i], &QPushButton::clicked, this, [this, i] {
      view_ = static_cast<team::TeamView>(i);
      render();
    });
    filters->addWidget(views_[i]);
  }
  column->addLayout(filters);

  auto* membersBody = new QWidget;
  auto* membersColumn = new QVBoxLayout(membersBody);
  membersColumn->setContentsMargins(0, 0, 0, 0);
  members_ = new RowList(membersBody);
  members_->setSpacing(0);
  membersEmpty_ = teamLine(membersBody, true);
  membersEmpty_->setAlignment(Qt::AlignCenter);
  membersEmpty_->setWordWrap(true);
  membersColumn->addWidget(members_);
  membersColumn->addWidget(membersEmpty_);
  membersPanel_ = new Panel(membersBody, {.title = QString()});
  column->addWidget(membersPanel_);

  auto* invitationsBody = new QWidget;
  auto* invitationsColumn = new QVBoxLayout(invitationsBody);
  invitationsColumn->setContentsMargins(0, 0, 0, 0);
  invitations_ = new RowList(invitationsBody);
  invitations_->setSpacing(0);
  invitationsEmpty_ = teamLine(invitationsBody, true);
  invitationsEmpty_->setAlignment(Qt::AlignCenter);
  invitationsEmpty_->setWordWrap(true);
  invitationsColumn->addWidget(invitations_);
  invitationsColumn->addWidget(invitationsEmpty_);
  invitationsPanel_ = new Panel(invitationsBody, {.title = QString()});
  column->addWidget(invitationsPanel_);
  column->addStretch();

  forbidden_ = new EmptyState({}, QIcon());
  forbidden_->setObjectName(QStringLiteral("teamForbidden"));
  // The empty state of this page stands for missing permission. A list without rows is not an
  // empty page: it stays in the content state and shows the label in its own panel.
  states_ = new PageStates(content, {.onRetry = [this] { refresh(); }, .empty = forbidden_});
  frame_ = new PageFrame({}, states_, {.actions = {refresh_, invite_}, .scroll = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame_);

  watch_ = new Watch(this, container_);
  // These are the three providers that decide which state the page is in, so a change to any of
  // them needs a full render.
  watch_->on(accessProvider, [this](const auto&) { render(); });
  watch_->on(team::membersProvider, [this](const auto&) { render(); });
  watch_->on(team::invitationsProvider, [this](const auto&) { render(); });
  render();
}

TeamScreen::~TeamScreen() = default;

// Serves the refresh button, the retry of a failed page and a sent invitation. Access is read
// again too, so that a permission granted or withdrawn meanwhile takes effect.
void TeamScreen::refresh() {
  container_.invalidate(team::membersProvider);
  container_.invalidate(team::invitationsProvider);
  container_.invalidate(accessProvider);
}

// Two kinds of absence end in an empty string: a null pointer, when no access value is at hand,
// and an empty optional, when the value holds no access.
QString TeamScreen::ownRole() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access && access->has_value() ? (*access)->dto.role : QString();
}

QString TeamScreen::signedInUserId() const {
  const SignedIn* in = container_.read(sessionProvider).signedIn();
  return in ? in->user.id : QString();
}

// The result points into the provider's list and is good only until that list is replaced. Code
// that awaits must copy what it needs beforehand and look the id up again afterwards; null means
// the member is not in the list, or no list is loaded.
const api::MemberDto* TeamScreen::member(const QString& id) const {
  const std::vector<api::MemberDto>* list = container_.read(team::membersProvider).valueOrPrevious();
  if (list)
    for (const api::MemberDto& m : *list)
      if (m.id == id) return &m;
  return nullptr;
}

// The same lifetime rule as for member() applies: the pointer must not be used across a co_await.
const api::InvitationDto* TeamScreen::invitation(const QString& id) const {
  const std::vector<api::InvitationDto>* list = container_.read(team::invitationsProvider).valueOrPrevious();
  if (list)
    for (const api::InvitationDto& i : *list)
      if (i.id == id) return &i;
  return nullptr;
}

// Works from the outside in: the frame's texts, then the permission, then the state of the two
// lists, then the content. Each early return leaves the content widgets as the last full pass left
// them, behind another page state.
void TeamScreen::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  frame_->setTitle(s("desk.settings.team.title"));
  setPlainTip(refresh_, s("desk.refresh"));
  refresh_->setIcon(glyphIcon(Glyph::refresh, colors.inkMuted));
  invite_->setText(buttonLabel(s("desk.settings.team.invite")));
  setPlainTip(invite_, s("desk.settings.team.inviteBody"));
  forbidden_->setTitle(s("desk.error.forbidden"));
  forbidden_->setIcon(glyphIcon(Glyph::lock, colors.brandInk, 28));

  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  // Forbidden needs a known access that lacks the permission. While access is still unknown, the
  // page goes on to the loading state or the lists instead of flashing the forbidden view.
  const bool forbidden = access && access->has_value() && !(*access)->can(QStringLiteral("team.manage"));
  frame_->setSubtitle(forbidden ? std::nullopt : std::optional<QString>(s("desk.settings.team.subtitle")));
  refresh_->setVisible(!forbidden);
  invite_->setVisible(!forbidden);
  if (forbidden) {
    states_->setState(PageState::empty);
    return;
  }
  const AsyncValue<std::vector<api::MemberDto>>& membersValue = container_.read(team::membersProvider);
  const AsyncValue<std::vector<api::InvitationDto>>& invitationsValue = container_.read(team::invitationsProvider);
  const std::vector<api::MemberDto>* memberList = membersValue.valueOrPrevious();
  const std::vector<api::InvitationDto>* invitationList = invitationsValue.valueOrPrevious();
  // The content needs both lists. A failure takes over the page only if the failing list has no
  // value to show: with members still loading and invitations failed without a value, the page
  // fails with the invitations' error, whereas a failed reload over an older list leaves that list
  // up. If both fail, the members' error is shown.
  if (memberList == nullptr || invitationList == nullptr) {
    if (membersValue.hasError() && memberList == nullptr)
      states_->setState(PageState::failed, membersValue.error());
    else if (invitationsValue.hasError() && invitationList == nullptr)
      states_->setState(PageState::failed, invitationsValue.error());
    else
      states_->setState(PageState::loading);
    return;
  }
  states_->setState(PageState::content);

  // Read once per pass, so that the counts, relative times and expiry badges agree with each
  // other.
  const Instant now = Instant::nowUtc();
  // Counted over the full lists, so neither the search nor the chosen view changes the cards.
  const team::TeamCounts counts = team::teamCounts(*memberList, *invitationList, now);
  activeCard_->setLabel(s("desk.settings.team.active"));
  activeCard_->setValue(QString::number(counts.active));
  activeCard_->setHint(s("desk.settings.team.admins", {{QStringLiteral("count"), counts.admins}}));
  waitingCard_->setLabel(s("desk.settings.team.waiting"));
  waitingCard_->setValue(QString::number(counts.waiting));
  waitingCard_->setHint(s("desk.settings.team.waitingHint"));

  search_->setPlaceholderText(s("desk.settings.team.search"));
  const char* viewKeys[] = {"desk.settings.team.view.all", "desk.settings.team.view.active",
                            "desk.settings.team.view.invited"};
  for (int i = 0; i < 3; ++i) {
    views_[i]->setText(buttonLabel(s(viewKeys[i])));
    const bool chosen = static_cast<int>(view_) == i;
    // A click toggles a checkable button by itself, so clicking the chosen view would uncheck it;
    // setting the state from view_ puts it back.
    views_[i]->setChecked(chosen);
    setUiRole(views_[i], chosen ? UiRole::filledButton : UiRole::outlinedButton);
  }

  const QString query = search_->text();
  const QString me = signedInUserId();
  // These are pointers into the provider's list, used only within this pass; set() copies each
  // record into its row.
  const std::vector<const api::MemberDto*> shownMembers = team::shownMembers(*memberList, query, view_);
  membersPanel_->setVisible(view_ != team::TeamView::invited);
  membersPanel_->setTitle(s("desk.settings.team.members"));
  QStringList memberIds;
  for (const api::MemberDto* m : shownMembers) memberIds << m->id;
  // The ids and shownMembers have the same order, which is what lets the second callback find the
  // record by the row's position i. Filtering or sorting one without the other would put data into
  // the wrong rows.
  members_->sync<MemberRow>(
      memberIds,
      [this](const QString&) {
        // Parented before its first render, so that it finds the page's language.
        auto* row = new MemberRow(this);
        row->setParent(members_);
        return row;
      },
      [&](MemberRow* row, qsizetype i) {
        row->set(*shownMembers[static_cast<std::size_t>(i)], me, now);
        row->setFirst(i == 0);
      });
  membersEmpty_->setVisible(shownMembers.empty());
  // A search of nothing but spaces counts as no search, so it does not claim that nothing matched.
  membersEmpty_->setText(s(query.trimmed().isEmpty() ? "desk.settings.team.onlyYou" : "desk.settings.team.noMatch"));

  const std::vector<const api::InvitationDto*> shownInvitations = team::shownInvitations(*invitationList, query, view_);
  // Unlike the members' panel, this one also depends on how many invitations are left after
  // filtering.
  invitationsPanel_->setVisible(team::invitationsPanelShown(view_, shownInvitations.size()));
  invitationsPanel_->setTitle(s("desk.settings.team.invitations"));
  QStringList invitationIds;
  for (const api::InvitationDto* i : shownInvitations) invitationIds << i->id;
  invitations_->sync<InvitationRow>(
      invitationIds,
      [this](const QString&) {
        // Parented here for the same reason as a member row: set() renders at once.
        auto* row = new InvitationRow(this);
        row->setParent(invitations_);
        return row;
      },
      [&](InvitationRow* row, qsizetype i) {
        row->set(*shownInvitations[static_cast<std::size_t>(i)], now);
        row->setFirst(i == 0);
      });
  invitationsEmpty_->setVisible(shownInvitations.empty());
  invitationsEmpty_->setText(s("desk.settings.team.noInvitations"));
}

// The dialog can stay open for longer than the screen lives, so the QPointer is tested before
// refresh() touches the screen.
QCoro::Task<> TeamScreen::openInvite() {
  QPointer<TeamScreen> self(this);
  const bool sent = co_await team::invite(this, commands_, ownRole());
  if (sent && self) refresh();
}

// The id is taken by value because the coroutine outlives the call, and the row's own id_ may
// change or vanish meanwhile.
QCoro::Task<> TeamScreen::changeRole(QString memberId) {
  QPointer<TeamScreen> self(this);
  const api::MemberDto* m = member(memberId);
  if (m == nullptr) co_return;
  const PosStrings s = t(this);
  const QString name = team::memberName(s, *m);
  // Name and role are copied before the dialog opens, since m may dangle once the task has been
  // suspended.
  const QString current = m->role;
  const std::optional<QString> chosen = co_await team::askRole(this, name, current, ownRole());
  // Nothing is sent when the dialog was dismissed, the role is unchanged, or the screen or the
  // member has gone meanwhile. The order counts: self is tested before member(), which reads
  // through the screen.
  if (!chosen || *chosen == current || !self || member(memberId) == nullptr) co_return;
  // The command's lambda captures this copy instead of the screen, so it does not depend on the
  // screen once the request runs.
  const std::shared_ptr<team::TeamCommands> commands = commands_;
  const QString role = *chosen;
  const bool ok = co_await attempt(
      this, [commands, memberId, role]() { return commands->changeRole(memberId, role); },
      s("desk.settings.team.roleChanged",
        {{QStringLiteral("name"), name}, {QStringLiteral("role"), team::roleLabel(s, role)}}));
  // Only the members are read again; a role change does not touch the invitations.
  if (ok && self) container_.invalidate(team::membersProvider);
}

QCoro::Task<> TeamScreen::togglePos(QString memberId) {
  QPointer<TeamScreen> self(this);
  const api::MemberDto* m = member(memberId);
  if (m == nullptr) co_return;
  const PosStrings s = t(this);
  const QString name = team::memberName(s, *m);
  // This is the wanted state, fixed before the question: an unlimited member gives limit = true,
  // the question about limiting and setPosOnly(id, true). The answer applies to what was asked,
  // even if the record changes while the question is open.
  const bool limit = !m->posOnly;
  const StringArgs named{{QStringLiteral("name"), name}};
  // Built in full before the wait, including the role's grants read from m, which must not be used
  // afterwards.
  ConfirmRequest question = limit
                                ? ConfirmRequest{.confirmLabel = s("desk.settings.team.posLimit"),
                                                 .title = s("desk.settings.team.posLimitTitle", named),
                                                 .body = s("desk.settings.team.posLimitBody")}
                                : ConfirmRequest{.confirmLabel = s("desk.settings.team.posFree"),
                                                 .title = s("desk.settings.team.posFreeTitle", named),
                                                 .body = s("desk.settings.team.posFreeBody",
                                                           {{QStringLiteral("grants"), team::roleGrants(s, m->role)}})};
  const bool sure = co_await confirm(this, std::move(question));
  // After the wait the screen and the member are checked again, in this order, as in changeRole().
  if (!sure || !self || member(memberId) == nullptr) co_return;
  const std::shared_ptr<team::TeamCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands, memberId, limit]() { return commands->setPosOnly(memberId, limit); },
      s(limit ? "desk.settings.team.posLimited" : "desk.settings.team.posFreed", named));
  if (ok && self) container_.invalidate(team::membersProvider);
}

QCoro::Task<> TeamScreen::remove(QString memberId) {
  QPointer<TeamScreen> self(this);
  const api::MemberDto* m = member(memberId);
  if (m == nullptr) co_return;
  const PosStrings s = t(this);
  const QString name = team::memberName(s, *m);
  const StringArgs named{{QStringLiteral("name"), name}};
  // The question names the email, so that two people of the same name can be told apart; without
  // an email the name takes its place.
  ConfirmRequest question{
      .confirmLabel = s("desk.settings.team.remove"),
      .title = s("desk.settings.team.removeTitle", named),
      .body = s("desk.settings.team.removeBody", {{QStringLiteral("email"), m->email.value_or(name)}}),
      .danger = true};
  const bool sure = co_await confirm(this, std::move(question));
  // The member may have left the list while the question was open, in which case there is nothing
  // left to remove.
  if (!sure || !self || member(memberId) == nullptr) co_return;
  const std::shared_ptr<team::TeamCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands, memberId]() { return commands->remove(memberId); }, s("desk.settings.team.removed", named));
  if (ok && self) container_.invalidate(team::membersProvider);
}

// Runs without a question. The pointer i is last read while the arguments of attempt() are built,
// before the first suspension, so no copy of the address is needed here.
QCoro::Task<> TeamScreen::resend(QString invitationId) {
  QPointer<TeamScreen> self(this);
  const api::InvitationDto* i = invitation(invitationId);
  if (i == nullptr) co_return;
  const PosStrings s = t(this);
  const std::shared_ptr<team::TeamCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands, invitationId]() { return commands->resend(invitationId); },
      s("desk.settings.team.resent", {{QStringLiteral("email"), i->email}}));
  if (ok && self) container_.invalidate(team::invitationsProvider);
}

QCoro::Task<> TeamScreen::revoke(QString invitationId) {
  QPointer<TeamScreen> self(this);
  const api::InvitationDto* i = invitation(invitationId);
  if (i == nullptr) co_return;
  const PosStrings s = t(this);
  // The address is copied because the closing message uses it after the question, when i may no
  // longer be valid.
  const StringArgs mail{{QStringLiteral("email"), i->email}};
  ConfirmRequest question{.confirmLabel = s("desk.settings.team.revoke"),
                          .title = s("desk.settings.team.revokeTitle", mail),
                          .body = s("desk.settings.team.revokeBody"),
                          .danger = true};
  const bool sure = co_await confirm(this, std::move(question));
  // Also stops when the invitation disappeared from the list during the question, for instance
  // through a reload.
  if (!sure || !self || invitation(invitationId) == nullptr) co_return;
  const std::shared_ptr<team::TeamCommands> commands = commands_;
  const bool ok = co_await attempt(
      this, [commands, invitationId]() { return commands->revoke(invitationId); },
      s("desk.settings.team.revoked", mail));
  // A failed revoke leaves the provider alone, and with it the row, so that it can be tried again.
  if (ok && self) container_.invalidate(team::invitationsProvider);
}

}  // namespace ivrelt

#include "moc_team_screen.cpp"
