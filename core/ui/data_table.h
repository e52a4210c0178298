#pragma once
// The kit's table: a view over a TableModel with the columns laid out by their specs, rows drawn
// by one delegate (text with a muted second line, badges, right-aligned figures), and the keys of
// every list: Up/Down move, Enter opens, Space ticks a row when rows can be ticked, a click opens.
// With `fitRows` it takes the height of its rows and never scrolls itself (a page of a list in a
// scrolling page); otherwise it scrolls, drawing only the rows in view. Rows are `rowHeight` tall;
// a row whose cells hold further lines (TableCell::lines) grows by a small line for each.
#include <QFont>
#include <QHash>
#include <QSet>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

#include "core/list/selection.h"

class QCheckBox;

namespace ivrelt {

class ImageLoader;
class TableModel;
struct TableCell;

struct DataTableOptions {
  // A click or Enter on a row; without it rows react to nothing.
  std::function<void(const QString& id)> onOpen = {};
  bool fitRows = false;
  int rowHeight = 44;
  // Rows carry a tick box and the header a box for all of them.
  bool tickable = false;
  // Ticks stay when their rows leave (a selection that spans the pages of a list).
  bool keepTicks = false;
  // A press on a column's title (a sortable column); without it the titles react to nothing.
  std::function<void(int column)> onHeader = {};
  // Without it the column headers are not shown (a short list whose rows say what they are).
  bool header = true;
  // A click on a link column's first line, instead of onOpen.
  std::function<void(const QString& id)> onLink = {};
  // A click on the button of an icon-button column, instead of onOpen.
  std::function<void(const QString& id, int column)> onCell = {};
};

// Paints every cell; counts the rows it painted, for the benchmark and the tests.
class TableDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TableDelegate(QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  void setTicks(const RowSelection* ticks) { ticks_ = ticks; }
  void setPictures(ImageLoader* pictures) { pictures_ = pictures; }
  // The height of a row without further lines: a grown row's cells keep to its top part.
  void setBaseRowHeight(int height) { rowHeight_ = height; }
  // Reads the theme's fonts once for a whole paint, not once per cell.
  void beginPaint(const QFont& fallback);
  // The rows painted since the last reset.
  const QSet<int>& paintedRows() const { return painted_; }
  // The width of a cell's first line in the body face (where a link column's click lands).
  int lineWidth(const QString& text) const;
  void resetPainted() { painted_.clear(); }
  // How many lines of text are kept shaped.
  qsizetype shapedLines() const { return lines_.size(); }

 private:
  void paintPicture(QPainter* painter, const QRect& square, const std::optional<QString>& url, qreal ratio) const;
  // A cell with ends, marks or badges: its lines at the top, the badges wrapped under them.
  void paintLines(QPainter* painter, const QRect& box, const QRect& inner, const TableCell& cell,
                  Qt::Alignment align) const;
  enum class Face { body, small, smallStruck, badge, mark, link, mono };
  struct LineKey {
    QString text;
    Face face;
    int width;
    friend bool operator==(const LineKey&, const LineKey&) = default;
    friend size_t qHash(const LineKey& key, size_t seed = 0) noexcept {
      return qHashMulti(seed, key.text, static_cast<int>(key.face), key.width);
    }
  };
  const QFont& font(Face face) const;
  // One line of plain text in a face, cut with an ellipsis to `width`, shaped once and kept:
  // shaping is most of a cell's paint, and a list repeats its texts (a cashier, a tender, a
  // status) from row to row and from scroll to scroll.
  const QStaticText& line(const QString& text, Face face, int width) const;

  const RowSelection* ticks_ = nullptr;
  ImageLoader* pictures_ = nullptr;
  mutable QSet<int> painted_;
  mutable QHash<LineKey, QStaticText> lines_;
  QFont body_;
  QFont small_;
  QFont smallStruck_;
  QFont badge_;
  QFont mark_;
  QFont link_;
  QFont mono_;
  int bodyHeight_ = 0;
  int smallHeight_ = 0;
  int badgeHeight_ = 0;
  int rowHeight_ = 0;
  bool facesRead_ = false;
};

class DataTable : public QTableView {
  Q_OBJECT

 public:
  DataTable(TableModel* model, DataTableOptions options, QWidget* parent = nullptr);

  TableModel* tableModel() const { return model_; }
  TableDelegate* painter() const { return delegate_; }
  QString currentId() const;
  // Moves the current row to this id (none when it is not shown).
  void setCurrentId(const QString& id);
  const RowSelection& ticks() const { return ticks_; }
  RowSelection& ticks() { return ticks_; }
  // The header box over the rows shown.
  HeaderBox headerBox() const;
  void toggleAll();
  void toggleTick(const QString& id);
  // Rows made tickable show their boxes only while allowed (a member without the right sees none).
  void setTicksShown(bool shown);
  bool ticksShown() const { return ticksShown_; }
  // A column kept hidden whatever the width (a column of row actions a member without the right
  // does not get).
  void setColumnWithheld(int column, bool withheld);
  QCheckBox* headerCheck() const { return headerCheck_; }
  // The pictures of picture columns; a picture that arrives repaints only the rows showing it.
  void setPictures(ImageLoader* pictures);
  // The ticks were changed from outside (a bulk change done, the selection dropped).
  void ticksReset();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void ticksChanged();

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab into the rows makes the first one current; the current row is marked while they have the
  // focus, so the keyboard's place shows.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void layoutColumns();
  void rowsChanged();
  // Gives each row of the range the height of its further lines.
  void fitRowHeights(int first, int last);
  void syncHeaderCheck();
  void pictureArrived(const QString& url);

  TableModel* model_;
  DataTableOptions options_;
  TableDelegate* delegate_;
  RowSelection ticks_;
  QCheckBox* headerCheck_ = nullptr;
  bool ticksShown_ = true;
  // Some row has grown: from then on every row's height is checked, also one back to one line.
  bool tallRows_ = false;
  QSet<int> withheld_;
};

// The width each column gets of `width`: the fixed ones theirs, the rest shared by flex.
std::vector<int> columnWidths(const TableModel& model, int width);

}  // namespace ivrelt
