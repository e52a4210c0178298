#pragma once
// The team page: the two counts, the search and the three views over the members and the
// invitations waiting, each member's role, point-of-sale limit and removal, each invitation's
// resend and revoke, and the invitation of someone new. Without "team.manage" only the
// forbidden view shows.
#include <QWidget>

#include <memory>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/team/model/team_rules.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

class EmptyState;
class PageFrame;
class PageStates;
class Panel;
class RowList;
class StatCard;
class Watch;

namespace team {
class TeamCommands;
}

class TeamScreen : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit TeamScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~TeamScreen() override;

  PageStates* states() const { return states_; }
  RowList* members() const { return members_; }
  RowList* invitations() const { return invitations_; }
  Panel* invitationsPanel() const { return invitationsPanel_; }
  QLineEdit* search() const { return search_; }
  QPushButton* viewButton(team::TeamView view) const { return views_[static_cast<int>(view)]; }
  QPushButton* inviteButton() const { return invite_; }
  StatCard* activeCard() const { return activeCard_; }
  StatCard* waitingCard() const { return waitingCard_; }

  // The row actions, as the row menus and buttons run them.
  QCoro::Task<> changeRole(QString memberId);
  QCoro::Task<> togglePos(QString memberId);
  QCoro::Task<> remove(QString memberId);
  QCoro::Task<> resend(QString invitationId);
  QCoro::Task<> revoke(QString invitationId);

 protected:
  void render() override;

 private:
  void refresh();
  QCoro::Task<> openInvite();
  const api::MemberDto* member(const QString& id) const;
  const api::InvitationDto* invitation(const QString& id) const;
  QString ownRole() const;
  QString signedInUserId() const;

  ProviderContainer& container_;
  std::shared_ptr<team::TeamCommands> commands_;
  team::TeamView view_ = team::TeamView::all;
  PageFrame* frame_;
  QToolButton* refresh_;
  QPushButton* invite_;
  PageStates* states_;
  EmptyState* forbidden_;
  StatCard* activeCard_;
  StatCard* waitingCard_;
  QLineEdit* search_;
  QPushButton* views_[3];
  Panel* membersPanel_;
  RowList* members_;
  QLabel* membersEmpty_;
  Panel* invitationsPanel_;
  RowList* invitations_;
  QLabel* invitationsEmpty_;
  Watch* watch_;
};

}  // namespace ivrelt
