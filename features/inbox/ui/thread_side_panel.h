/*
 * Declares two widgets that draw through a render() override: a dialog that searches for a
 * customer and the scrolling panel that shows one conversation. The panel is built for a thread id
 * without any detail and gets its data afterwards through setDetail. pickCustomer gives the
 * dialog's result as an awaitable optional, and answerInto lets that result outlive the dialog.
 * The void methods are the plain way in, while the private methods returning a task can wait for
 * work to finish.
 */
#pragma once
// The panel beside an open conversation: owner, status and snooze, tags, the linked customer,
// the order from the chat and the team's notes. It shows the detail it is given and keeps no
// copy of its own; every write goes through its commands.
#include <QDialog>
#include <QScrollArea>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/customers.h"
#include "core/api/generated/models/threads.h"
#include "core/ui/live.h"
#include "features/inbox/model/thread_side.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace ivrelt {

// Forward declarations are enough because the classes below hold these types only by pointer,
// reference or smart pointer. A member held by value would need the full header here.
class BusyButton;
class ContainerInvalidator;
class ThreadCustomerSearch;
class EmptyState;
class InfoRow;
class PageStates;
class ProviderContainer;
class RowList;
class WidgetFeedback;
class Watch;

// The search dialog that picks the customer a conversation links to.
class CustomerPickerDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  CustomerPickerDialog(ProviderContainer& container, QWidget* parent = nullptr);
  ~CustomerPickerDialog() override;

  // Refers to the dialog's own member, so copy the value if it is needed after the dialog is
  // destroyed.
  const std::optional<api::CustomerDto>& chosen() const { return chosen_; }
  // Where the choice is also written: it outlives the dialog, which is gone once it closes.
  void answerInto(std::shared_ptr<std::optional<api::CustomerDto>> out) { out_ = std::move(out); }
  QLineEdit* search() const { return search_; }
  QListWidget* rows() const { return rows_; }
  PageStates* states() const { return states_; }
  ThreadCustomerSearch* model() const { return model_; }

 protected:
  void render() override;
  // QDialog sends both accept() and reject() through done(), so this one override sees a confirmed
  // choice as well as a cancel.
  void done(int result) override;

 private:
  void renderRows();

  ThreadCustomerSearch* model_;
  QLabel* title_;
  QLineEdit* search_;
  QListWidget* rows_;
  EmptyState* empty_;
  PageStates* states_;
  QPushButton* cancel_;
  std::optional<api::CustomerDto> chosen_;
  // Null unless answerInto was called, so check it before writing through it. Ownership is shared:
  // the result stays alive while either the dialog or the other holder keeps it.
  std::shared_ptr<std::optional<api::CustomerDto>> out_;
};

// Opens the picker; the chosen customer, none when cancelled.
QCoro::Task<std::optional<api::CustomerDto>> pickCustomer(QWidget* parent, ProviderContainer& container);

class ThreadSidePanel : public Live<QScrollArea> {
  Q_OBJECT

 public:
  // The container is kept by reference and must outlive the panel. No public method changes the
  // thread id, so another conversation needs another panel.
  ThreadSidePanel(ProviderContainer& container, QString threadId, std::function<void(const QString&)> go,
                  QWidget* parent = nullptr);
  // Defined out of line because feedback_ is a unique_ptr to a type only declared here, and
  // destroying it needs the complete type.
  ~ThreadSidePanel() override;

  void setDetail(const api::ThreadDetailDto& detail);

  // The accessors hand out the panel's own widgets as plain pointers; callers must not delete
  // them.
  QComboBox* owner() const { return owner_; }
  QPushButton* assignToMe() const { return assignMe_; }
  QPushButton* statusButton() const { return status_; }
  QToolButton* snoozeButton() const { return snooze_; }
  QLineEdit* tagInput() const { return tagInput_; }
  QToolButton* addTagButton() const { return addTag_; }
  QWidget* tagChips() const { return tagChips_; }
  QWidget* suggestionChips() const { return suggestions_; }
  QPushButton* linkButton() const { return link_; }
  QPushButton* unlinkButton() const { return unlink_; }
  QPushButton* orderButton() const { return order_; }
  QPlainTextEdit* noteInput() const { return noteInput_; }
  BusyButton* addNoteButton() const { return addNote_; }
  RowList* notes() const { return notes_; }
  ThreadSideCommands* commands() const { return commands_; }

  void addTypedTag();
  void openOrderFromChat();

 protected:
  void render() override;

 private:
  void renderCustomer();
  void followCustomer();
  SideRights rights() const;
  std::optional<QString> me() const;
  // A task that suspends uses the panel's members again when it resumes, so the panel must still
  // exist at that point or the body must check before touching them.
  QCoro::Task<> addTypedTagNow();
  QCoro::Task<> addNoteNow();
  QCoro::Task<> linkNow();

  ProviderContainer& container_;
  QString threadId_;
  std::function<void(const QString&)> go_;
  // Empty until a detail has been given, so code that reads it must cope with having nothing to
  // show.
  std::optional<api::ThreadDetailDto> detail_;
  std::optional<QString> followedCustomer_;
  std::shared_ptr<ContainerInvalidator> invalidator_;
  std::unique_ptr<WidgetFeedback> feedback_;
  // The raw pointers from here on have no initialisers, so the constructor must set each one
  // before render() or an accessor reads it. Members are initialised in declared order, whatever
  // order the constructor lists them in.
  ThreadSideCommands* commands_;
  QLabel* ownerTitle_;
  QComboBox* owner_;
  QPushButton* assignMe_;
  QPushButton* status_;
  QToolButton* snooze_;
  QLabel* snoozedLine_;
  QLabel* lastAnswered_;
  QLabel* tagsTitle_;
  QWidget* tagChips_;
  QLabel* noTags_;
  QWidget* tagRow_;
  QLineEdit* tagInput_;
  QToolButton* addTag_;
  QWidget* suggestions_;
  QLabel* customerTitle_;
  QLabel* notLinked_;
  QPushButton* link_;
  QWidget* card_;
  QPushButton* customerName_;
  QPushButton* customerPage_;
  std::vector<InfoRow*> infoRows_;
  RowList* orders_;
  QPushButton* unlink_;
  QPushButton* order_;
  QLabel* notesTitle_;
  QLabel* notesHint_;
  RowList* notes_;
  QPlainTextEdit* noteInput_;
  BusyButton* addNote_;
  QStringList shownTags_;
  QStringList shownSuggestions_;
  bool tagDeletes_ = false;
  Watch* watch_;
  Watch* customerWatch_;
};

}  // namespace ivrelt
