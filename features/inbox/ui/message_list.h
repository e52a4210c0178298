#pragma once
// A conversation's history, newest at the bottom: an item model of bubbles painted by a delegate,
// so only the bubbles on screen are drawn, with the entry for older messages above the oldest.
// An older page arriving above keeps what is on screen where it is.
#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

#include "features/inbox/model/conversation.h"

namespace ivrelt {

class ImageLoader;

class MessageModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum class Earlier { none, button, loading };
  explicit MessageModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // `rows` oldest first. Returns how many rows were added above the ones held (0 when the list
  // was replaced).
  int setRows(std::vector<MessageRow> rows, Earlier earlier);
  Earlier earlier() const { return earlier_; }
  // The bubble of a row, none for the earlier entry.
  const MessageRow* rowAt(int row) const;
  int messageCount() const { return int(rows_.size()); }

 private:
  int offset() const { return earlier_ == Earlier::none ? 0 : 1; }

  std::vector<MessageRow> rows_;
  Earlier earlier_ = Earlier::none;
};

class BubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  BubbleDelegate(ImageLoader* pictures, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // Bubbles whose size was measured, dropped when the width changes.
  void forget() {
    layouts_.clear();
    measuredWidth_ = -1;
  }
  void forget(const QString& id) { layouts_.remove(id); }

 private:
  struct Layout {
    QRect bubble;
    std::vector<QRect> pictures;
    QRect text;
    QRect attachment;
    QRect footer;
    QRect tag;
    QRect tick;
  };
  Layout layout(const QStyleOptionViewItem& option, const MessageRow& row) const;
  // The row's layout at the top left of a row of the view's width, measured once.
  const Layout& measured(const QStyleOptionViewItem& option, const MessageRow& row) const;

  ImageLoader* pictures_;
  mutable QHash<QString, Layout> layouts_;
  mutable int measuredWidth_ = -1;
};

class MessageList : public QListView {
  Q_OBJECT

 public:
  explicit MessageList(QWidget* parent = nullptr);

  MessageModel* messages() const { return model_; }
  BubbleDelegate* bubbles() const { return delegate_; }
  // New rows: an older page above keeps the view where it was; the first fill and a new message
  // while at the bottom keep it at the bottom.
  void setMessages(std::vector<MessageRow> rows, MessageModel::Earlier earlier);
  // Pixels above what is shown.
  int distanceToOldest() const;

 signals:
  // Scrolled near the oldest message, or the entry pressed.
  void earlierWanted();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void sinkToBottom();

  MessageModel* model_;
  BubbleDelegate* delegate_;
  ImageLoader* pictures_;
  bool filled_ = false;
};

}  // namespace ivrelt
