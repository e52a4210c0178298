#pragma once
// The rows of a list as a Qt table model, its columns described once: the header's text key, a
// fixed width or a share of the rest, the alignment. Each cell carries its text and optionally
// a muted second line, a tone (a badge's, or the text's colour) and its CSV text.
//
// setRows keeps rows by id: a row whose id stays is updated in place (dataChanged for it alone
// when it changed), new ids are inserted, ids gone removed, in the order given; the model is
// never reset, so the selection, the current row and the scroll position stay.
//
//   model_ = new TableModel({{"sales.colNumber", {.flex = 3}}, {"sales.colTotal", {.flex = 2, .numeric = true}}});
//   model_->setRowsOf(page.data, [&](const SaleListItemDto& s) { return TableRow{s.id, {...}}; });
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/ui/glyphs.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

enum TableRole {
  // The cell's tone (a Tone as int), absent for plain text.
  toneRole = Qt::UserRole + 1,
  // True for a cell drawn as a status badge.
  badgeRole,
  // The row's id, in every cell.
  idRole,
  // The cell's text for an export.
  csvRole,
  // The muted second line, when there is one.
  subRole,
  // The second line is struck through (a total before returns).
  struckRole,
};

struct ColumnLayout {
  int width = 0;  // fixed logical pixels; 0 takes `flex` parts of what the fixed ones leave
  int flex = 2;
  bool numeric = false;  // amounts and counts: aligned right, tabular digits
  bool badge = false;    // the cell's text drawn as a status badge in its tone
  int picture = 0;       // a square picture of this many logical pixels before the text
  bool mark = false;     // the cell's text (a name's initial) drawn in a round mark of the brand tint
  bool chevron = false;  // a forward chevron: the row leads somewhere
  // Shown only while the table is at least this wide (a figure the narrow window can spare).
  int fromWidth = 0;
  // The first line drawn as a link; a click on it goes to DataTableOptions::onLink.
  bool link = false;
  // The cell's first mark drawn as a button; a click on it goes to DataTableOptions::onCell.
  bool iconButton = false;
  // The first line in the monospaced family (codes a reader compares character by character).
  bool mono = false;
};

struct ColumnSpec {
  const char* headerKey;  // empty for a column of row buttons
  ColumnLayout layout = {};
  Qt::Alignment alignment() const { return layout.numeric ? Qt::AlignRight : Qt::AlignLeft; }
};

// A small status badge under a cell's lines.
struct CellBadge {
  QString text;
  Tone tone = Tone::neutral;
  friend bool operator==(const CellBadge&, const CellBadge&) = default;
};

// A small icon after the first line's text (a risk, a repeat), its meaning in the cell's tip.
struct CellMark {
  Glyph glyph;
  Tone tone = Tone::neutral;
  friend bool operator==(const CellMark&, const CellMark&) = default;
};

struct TableCell {
  QString text;
  std::optional<QString> sub = std::nullopt;
  std::optional<Tone> tone = std::nullopt;
  bool struckSub = false;
  std::optional<QString> csv = std::nullopt;  // when it differs from `text`
  // The picture's URL in a column with a picture; none shows the placeholder.
  std::optional<QString> picture = std::nullopt;
  // At the end of the first and the second line, never cut: the lines' own text gives way.
  std::optional<QString> end = std::nullopt;
  std::optional<QString> endSub = std::nullopt;
  std::vector<CellMark> marks = {};
  // Under the lines, wrapped to the cell's width while the row has room.
  std::vector<CellBadge> badges = {};
  // A badge just after the first line's text, on that line (a switched-off mark beside a name);
  // the text gives way to it.
  std::optional<CellBadge> badgeAfter = std::nullopt;
  // The text in small muted type, also in a column of badges (a note where a badge would be).
  bool small = false;
  // The cell's tooltip, shown as written; without it the cell's text.
  std::optional<QString> tip = std::nullopt;
  // The first line struck through in the muted ink (a voided entry that still counts as a line).
  bool struck = false;
  // The first line in the semibold body face (a total's label and figures).
  bool strong = false;
  // Lines in small muted type under the cell's lines, one each (a bill's items under its label):
  // the row grows by a small line for each, the other cells keep their place at its top.
  std::vector<QString> lines = {};
  friend bool operator==(const TableCell&, const TableCell&) = default;
};

struct TableRow {
  QString id;
  std::vector<TableCell> cells;
  friend bool operator==(const TableRow&, const TableRow&) = default;
};

class TableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TableModel(std::vector<ColumnSpec> columns, QObject* parent = nullptr);

  const std::vector<ColumnSpec>& columns() const { return columns_; }
  // The header texts follow the language.
  void setStrings(const PosStrings& strings);
  // Header texts already in the screen's language, in column order.
  void setHeaders(const QStringList& headers);
  // A mark after a header's text that outlives a change of language (a sort arrow); by column.
  void setHeaderMarks(const QStringList& marks);

  void setRows(std::vector<TableRow> rows);
  template <class T, class F>
  void setRowsOf(const std::vector<T>& items, F rowOf) {
    std::vector<TableRow> rows;
    rows.reserve(items.size());
    for (const T& item : items) rows.push_back(rowOf(item));
    setRows(std::move(rows));
  }
  // One row by its id: dataChanged for that row only, nothing when it is equal or not shown.
  void setRow(const TableRow& row);

  // How many further lines the row's fullest cell holds; 0 for a row of the table's own height.
  int extraLines(int row) const;

  int rowOf(const QString& id) const;
  const TableRow& rowAt(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  QString idAt(int row) const;
  QStringList ids() const;
  // The header and every row, each cell's CSV text, comma-separated with quotes where needed.
  QString csvText() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::vector<ColumnSpec> columns_;
  QStringList headers_;
  QStringList marks_;
  std::vector<TableRow> rows_;
};

}  // namespace ivrelt
