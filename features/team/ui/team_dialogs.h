#pragma once
// The team page's two dialogs: the role of one member, and the invitation of someone new.
#include <QDialog>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/store_team.h"
#include "core/form/opening_key.h"
#include "core/ui/live.h"
#include "features/team/model/team_rules.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class Callout;
class DialogHeader;
class GroupTitle;
class SettingSwitch;

namespace team {

class TeamCommands;

// One radio entry per role, its label over its description.
class RoleList : public Live<QWidget> {
  Q_OBJECT

 public:
  RoleList(std::vector<RoleDef> roles, std::function<void(QString)> onChoose, QWidget* parent = nullptr);
  // A role outside the list selects nothing.
  void select(const QString& role);
  QStringList offered() const;
  void choose(const QString& role);

 protected:
  void render() override;

 private:
  std::vector<RoleDef> roles_;
  std::function<void(QString)> onChoose_;
  QButtonGroup* group_;
  std::vector<QLabel*> descriptions_;
};

class RoleDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  RoleDialog(QWidget* parent, QString name, QString current, const QString& ownRole);
  RoleList* roles() const { return list_; }
  Callout* callout() const { return callout_; }
  QPushButton* confirmButton() const { return confirm_; }
  const QString& selected() const { return role_; }

 protected:
  void render() override;

 private:
  QString name_;
  QString current_;
  QString role_;
  DialogHeader* header_;
  RoleList* list_;
  Callout* callout_;
  QPushButton* keep_;
  QPushButton* confirm_;
};
// The chosen role, or none.
QCoro::Task<std::optional<QString>> askRole(QWidget* context, QString name, QString current, QString ownRole);

class InviteDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  InviteDialog(QWidget* parent, std::shared_ptr<TeamCommands> commands, const QString& ownRole);
  QLineEdit* emailField() const { return email_; }
  QLabel* emailError() const { return emailError_; }
  RoleList* roles() const { return list_; }
  SettingSwitch* posSwitch() const { return pos_; }
  Callout* problemCallout() const { return problemBox_; }
  BusyButton* sendButton() const { return send_; }
  const QString& role() const { return role_; }

 protected:
  void render() override;

 private:
  QCoro::Task<> send();

  std::shared_ptr<TeamCommands> commands_;
  OpeningKey key_;
  // The invitation as sent while its outcome is unknown: a retry sends it again under the same
  // key, with the inputs held as they were.
  std::optional<api::InviteMemberDto> held_;
  QString role_ = QStringLiteral("STAFF");
  bool posOnly_ = false;
  bool tried_ = false;
  std::optional<ApiProblem> problem_;
  DialogHeader* header_;
  QLabel* emailLabel_;
  QLineEdit* email_;
  QLabel* emailHint_;
  QLabel* emailError_;
  GroupTitle* what_;
  RoleList* list_;
  SettingSwitch* pos_;
  Callout* problemBox_;
  QPushButton* cancel_;
  BusyButton* send_;
};
// True once an invitation went out.
QCoro::Task<bool> invite(QWidget* context, std::shared_ptr<TeamCommands> commands, QString ownRole);

}  // namespace team
}  // namespace ivrelt
