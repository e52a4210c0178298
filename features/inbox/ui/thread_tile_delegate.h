#pragma once
// Paints one thread of the inbox's list from its row of the kit's table model: the round avatar
// (the picture through the kit's image loader, else the name's letter), the name (semibold while
// unread), the preview, the waiting / assignee / tags line, the time and the unread count. Rows
// are painted, never made of widgets: a list of hundreds of threads scrolls and merges at once.
#include <QHash>
#include <QSet>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "core/api/generated/models/threads.h"
#include "core/ui/table_model.h"
#include "features/inbox/model/inbox_view.h"

namespace ivrelt {

class ImageLoader;

inline constexpr int kThreadRowHeight = 76;
inline constexpr int kThreadAvatar = 40;

// The row the delegate paints: the tile's fields in the one cell.
TableRow threadTableRow(const ThreadTileView& tile);

class ThreadTileDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ThreadTileDelegate(ImageLoader* pictures, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void setOpenId(const QString& id) { openId_ = id; }
  // The rows painted since the last reset, for the benchmark and the tests.
  const QSet<int>& paintedRows() const { return painted_; }
  void resetPainted() { painted_.clear(); }

 private:
  const QStaticText& line(const QString& text, const QFont& font, int width, int face) const;

  ImageLoader* pictures_;
  QString openId_;
  mutable QSet<int> painted_;
  mutable QHash<QString, QStaticText> lines_;
};

}  // namespace ivrelt
