#pragma once
// The right-hand pane of the inbox for one open thread: the conversation and the side panel next
// to it from 820 px on, or the conversation with a details button and the side panel in its
// place on a narrower pane.
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/generated/models/threads.h"
#include "core/ui/live.h"
#include "features/inbox/model/conversation.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace ivrelt {

class ContainerInvalidator;
class ElidedLabel;
class ImageLoader;
class MessageList;
class NoticeStrip;
class PageStates;
class ProviderContainer;
class Spinner;
class StatusBadge;
class ThreadSidePanel;
class Watch;
class WidgetFeedback;

using Go = std::function<void(const QString&)>;

// The letter of the name on the soft brand circle, the picture over it once loaded.
class ThreadAvatar : public QWidget {
  Q_OBJECT

 public:
  ThreadAvatar(ImageLoader* pictures, int radius, QWidget* parent = nullptr);
  void set(const QString& name, const std::optional<QString>& pictureUrl);
  QSize sizeHint() const override { return {2 * radius_, 2 * radius_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageLoader* pictures_;
  int radius_;
  QString name_;
  std::optional<QString> url_;
};

// Enter sends; Shift, Ctrl, Alt or Meta with Enter are the field's own. Grows from one to six lines.
class ComposerEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit ComposerEdit(QWidget* parent = nullptr);
  // The selection or the caret once the field was used, none before (a saved reply then goes at
  // the end).
  std::optional<Selection> selection() const;
  void forgetSelection() { touched_ = false; }

 signals:
  void sendPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void fit();
  bool touched_ = false;
};

class ChatView : public Live<QWidget> {
  Q_OBJECT

 public:
  ChatView(ProviderContainer& container, QString threadId, QWidget* parent = nullptr);
  ~ChatView() override;

  void setDetail(const api::ThreadDetailDto& detail);
  // Given on a narrow pane only: the details button shows the side panel.
  void setShowDetails(std::function<void()> show);

  // Runs the text reply of the composer.
  void send();
  void sendPhoto();
  // A saved reply into the composer.
  void insert(const QString& text);

  ComposerEdit* composer() const { return edit_; }
  QToolButton* sendButton() const { return send_; }
  QToolButton* photoButton() const { return photo_; }
  QToolButton* savedRepliesButton() const { return saved_; }
  QToolButton* detailsButton() const { return details_; }
  NoticeStrip* closedStrip() const { return closedStrip_; }
  NoticeStrip* tagStrip() const { return tagStrip_; }
  QWidget* composerRow() const { return composerRow_; }
  MessageList* history() const { return list_; }
  ReplyCommands* commands() const { return commands_; }
  ReplyWindow window() const { return window_; }

 protected:
  void render() override;

 private:
  void renderMessages();
  void renderComposer();
  bool mayReply() const;
  QCoro::Task<> sendNow();
  QCoro::Task<> sendPhotoNow();
  void openRepliesMenu();

  ProviderContainer& container_;
  QString threadId_;
  std::optional<api::ThreadDetailDto> detail_;
  std::function<void()> showDetails_;
  ReplyWindow window_ = ReplyWindow::closed;
  BubbleCache bubbles_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  std::unique_ptr<WidgetFeedback> feedback_;
  ReplyCommands* commands_;
  ImageLoader* avatars_;
  ThreadAvatar* avatar_;
  ElidedLabel* name_;
  QLabel* line_;
  StatusBadge* badge_;
  QToolButton* details_;
  MessageList* list_;
  PageStates* historyStates_;
  NoticeStrip* closedStrip_;
  NoticeStrip* tagStrip_;
  QWidget* composerRow_;
  QToolButton* photo_;
  QToolButton* saved_;
  ComposerEdit* edit_;
  QLabel* hint_;
  QToolButton* send_;
  Spinner* spinner_;
  Watch* watch_;
};

class ThreadPane : public Live<QWidget> {
  Q_OBJECT

 public:
  ThreadPane(ProviderContainer& container, QString threadId, Go go, QWidget* parent = nullptr);

  ChatView* chat() const { return chat_; }
  ThreadSidePanel* side() const { return side_; }
  QPushButton* backButton() const { return back_; }
  bool sideShown() const { return sideShown_; }
  bool wide() const { return paneIsWide(width()); }

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange();
  void showSide(bool shown);

  ProviderContainer& container_;
  QString threadId_;
  Go go_;
  bool sideShown_ = false;
  PageStates* states_;
  QWidget* content_;
  ChatView* chat_ = nullptr;
  QWidget* divider_;
  QWidget* sideColumn_;
  QPushButton* back_;
  ThreadSidePanel* side_ = nullptr;
  Watch* watch_;
};

}  // namespace ivrelt
