#pragma once
// The shop's saved replies: the list, and an editor for a new or a stored reply; without the
// right to reply the list alone, read-only.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "core/form/form_draft.h"
#include "core/ui/form_dialog.h"
#include "features/inbox/model/saved_replies.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace ivrelt {

class ContainerInvalidator;
class EmptyState;
class FormRow;
class PageStates;
class ProviderContainer;
class RowList;
class Watch;
class WidgetFeedback;

class SavedRepliesDialog : public FormDialog {
  Q_OBJECT

 public:
  SavedRepliesDialog(ProviderContainer& container, bool canEdit, QWidget* parent = nullptr);
  ~SavedRepliesDialog() override;

  bool editing() const { return editorOpen_; }
  const std::optional<api::SavedReplyDto>& editingReply() const { return editingReply_; }
  // Opens the editor on a stored reply, or on a new one.
  void openEditor(const std::optional<api::SavedReplyDto>& reply);
  void back();

  DialogHeader* header() const { return header_; }
  PageStates* states() const { return states_; }
  EmptyState* empty() const { return empty_; }
  RowList* rows() const { return rows_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* closeButton() const { return close_; }
  FormRow* titleRow() const { return title_; }
  QPlainTextEdit* bodyInput() const { return body_; }
  QLabel* bodyCounter() const { return bodyCounter_; }
  DialogTail* tail() const { return tail_; }
  SavedReplyCommands* commands() const { return commands_; }

 protected:
  void render() override;

 private:
  void renderList();
  QCoro::Task<> save();

  ProviderContainer& container_;
  bool canEdit_;
  bool editorOpen_ = false;
  std::optional<api::SavedReplyDto> editingReply_;
  FormDraft draft_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::shared_ptr<ContainerInvalidator> invalidator_;
  SavedReplyCommands* commands_;
  DialogHeader* header_;
  QStackedWidget* modes_;
  PageStates* states_;
  EmptyState* empty_;
  RowList* rows_;
  QWidget* listActions_;
  QPushButton* add_;
  QPushButton* close_;
  QWidget* editor_;
  FormRow* title_;
  QLabel* bodyLabel_;
  QPlainTextEdit* body_;
  QLabel* bodyCounter_;
  DialogTail* tail_;
  Watch* watch_;
};

// Modal; every change reaches whoever reads the saved replies through their invalidation.
void showSavedRepliesDialog(QWidget* parent, ProviderContainer& container, bool canEdit);

}  // namespace ivrelt
