/*
 * Holds a table's rows for Qt views and also turns them into CSV text. Rows are identified by id:
 * a new list is merged into the current one through remove, move, insert and change signals, so
 * views can keep their selection and scroll position. Columns are fixed at construction, while
 * header texts and header marks are kept apart and joined only for display. Cells are found by
 * position, and a row may have fewer cells than there are columns.
 */
#include "core/ui/table_model.h"

#include <QHash>

#include <algorithm>
#include <utility>

#include "core/ui/plain_text.h"

namespace ivrelt {

namespace {

// A comma, quote or line break would otherwise split the field, so inner quotes are doubled and
// the whole is wrapped: 5" pipe, black becomes "5"" pipe, black".
QString csvField(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
  QString quoted = text;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

}  // namespace

// Until setStrings() or setHeaders() is called, the headers show the raw keys.
TableModel::TableModel(std::vector<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
  for (const ColumnSpec& column : columns_) headers_.push_back(QString::fromLatin1(column.headerKey));
}

void TableModel::setStrings(const PosStrings& strings) {
  QStringList headers;
  for (const ColumnSpec& column : columns_) {
    // A column with an empty key gets a blank header and no lookup.
    headers.push_back(column.headerKey[0] == '\0' ? QString() : strings(column.headerKey));
  }
  setHeaders(headers);
}

void TableModel::setHeaders(const QStringList& headers) {
  if (headers == headers_) return;
  headers_ = headers;
  // With no columns the last section would be -1, which is not a valid range to signal.
  if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

// Marks are appended to the header text only in headerData(), so they appear on screen but not in
// csvText().
void TableModel::setHeaderMarks(const QStringList& marks) {
  if (marks == marks_) return;
  marks_ = marks;
  if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(columns_.size()) - 1);
}

// Relies on ids being unique. Example: A B C D becoming C A X Y first drops D, then B, which
// leaves A C; C then moves to place 0, A already fits at place 1, and X and Y go in together as
// rows 2 to 3.
void TableModel::setRows(std::vector<TableRow> rows) {
  // Rows whose id is gone leave first, in runs from the end so the indexes stay right.
  QHash<QString, int> wanted;
  for (std::size_t i = 0; i < rows.size(); ++i) wanted.insert(rows[i].id, static_cast<int>(i));
  for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
    if (wanted.contains(rows_[static_cast<std::size_t>(i)].id)) {
      --i;
      continue;
    }
    int first = i;
    while (first > 0 && !wanted.contains(rows_[static_cast<std::size_t>(first - 1)].id)) --first;
    // Qt requires the begin call before the data changes and the matching end call after it; views
    // and persistent indexes go wrong if the vector is touched outside such a pair.
    beginRemoveRows({}, first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    endRemoveRows();
    i = first - 1;
  }
  // Then, place by place: the row already there is updated, one further down moves up, and a new
  // id is inserted (new rows in a run go in together).
  const int last = static_cast<int>(columns_.size()) - 1;
  for (int i = 0; i < static_cast<int>(rows.size());) {
    TableRow& want = rows[static_cast<std::size_t>(i)];
    if (i < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(i)].id == want.id) {
      // An equal row sends no signal, so refreshing with the same data causes no repainting.
      if (!(rows_[static_cast<std::size_t>(i)] == want)) {
        rows_[static_cast<std::size_t>(i)] = std::move(want);
        emit dataChanged(index(i, 0), index(i, last));
      }
      ++i;
      continue;
    }
    int at = -1;
    // Places before i are already final, so the search starts after it and a row can only move up.
    for (int j = i + 1; j < static_cast<int>(rows_.size()); ++j) {
      if (rows_[static_cast<std::size_t>(j)].id == want.id) {
        at = j;
        break;
      }
    }
    if (at >= 0) {
      // Both positions use the numbering before the move. As `at` is greater than i, the target
      // lies outside the moved row, which beginMoveRows() demands.
      beginMoveRows({}, at, at, {}, i);
      TableRow moved = std::move(rows_[static_cast<std::size_t>(at)]);
      rows_.erase(rows_.begin() + at);
      rows_.insert(rows_.begin() + i, std::move(moved));
      endMoveRows();
      continue;  // compared on the next pass
    }
    int end = i + 1;
    QHash<QString, bool> present;
    // The run of new rows ends at the first id the model already holds, because that row has to be
    // moved or updated and not inserted a second time.
    for (const TableRow& row : rows_) present.insert(row.id, true);
    while (end < static_cast<int>(rows.size()) && !present.contains(rows[static_cast<std::size_t>(end)].id)) ++end;
    // The last row is inclusive here, while `end` points one past the run.
    beginInsertRows({}, i, end - 1);
    rows_.insert(rows_.begin() + i, std::make_move_iterator(rows.begin() + i),
                 std::make_move_iterator(rows.begin() + end));
    endInsertRows();
    i = end;
  }
}

// Updates one row in place. An unknown id is ignored, so this never adds a row or changes the
// order.
void TableModel::setRow(const TableRow& row) {
  const int at = rowOf(row.id);
  if (at < 0 || rows_[static_cast<std::size_t>(at)] == row) return;
  rows_[static_cast<std::size_t>(at)] = row;
  emit dataChanged(index(at, 0), index(at, static_cast<int>(columns_.size()) - 1));
}

// Takes the largest count among the row's cells, as the lines of neighbouring cells sit side by
// side: counts of 0, 2 and 1 give 2. A row out of range gives 0.
int TableModel::extraLines(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
  std::size_t most = 0;
  for (const TableCell& cell : rows_[static_cast<std::size_t>(row)].cells) most = std::max(most, cell.lines.size());
  return static_cast<int>(most);
}

// A linear scan that returns -1 when the id is absent; callers have to check for that before
// indexing.
int TableModel::rowOf(const QString& id) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

QString TableModel::idAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
  return rows_[static_cast<std::size_t>(row)].id;
}

QStringList TableModel::ids() const {
  QStringList out;
  out.reserve(static_cast<qsizetype>(rows_.size()));
  for (const TableRow& row : rows_) out.push_back(row.id);
  return out;
}

// The header line is written even without rows, and each line, the last one included, ends in
// CRLF.
QString TableModel::csvText() const {
  QStringList lines;
  QStringList header;
  for (const QString& text : headers_) header.push_back(csvField(text));
  lines.push_back(header.join(u','));
  for (const TableRow& row : rows_) {
    QStringList fields;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      // Missing cells become empty fields so that the columns stay aligned: a row with the single
      // cell A in a three-column table gives "A,,". Cells beyond the columns are left out.
      const TableCell* cell = c < row.cells.size() ? &row.cells[c] : nullptr;
      fields.push_back(cell ? csvField(cell->csv.value_or(cell->text)) : QString());
    }
    lines.push_back(fields.join(u','));
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A table has no child rows, so a valid parent gives 0, here and in columnCount().
int TableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const TableRow& row = rows_[static_cast<std::size_t>(index.row())];
  // Answered before the cell lookup, so the id is available even from a column for which the row
  // has no cell.
  if (role == idRole) return row.id;
  const auto column = static_cast<std::size_t>(index.column());
  // Cells beyond the row's own are empty; a row never shows more cells than there are columns.
  if (column >= row.cells.size() || column >= columns_.size()) return {};
  const TableCell& cell = row.cells[column];
  switch (role) {
    case Qt::DisplayRole:
      return cell.text;
    case Qt::ToolTipRole:
      // Names and service texts reach tooltips here: never read as markup.
      return plainTip(cell.tip.value_or(cell.text));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(columns_[column].alignment() | Qt::AlignVCenter));
    case toneRole:
      // An empty QVariant means no tone, which keeps it distinct from a tone whose number is 0.
      return cell.tone ? QVariant(static_cast<int>(*cell.tone)) : QVariant();
    case badgeRole:
      return columns_[column].layout.badge;
    case csvRole:
      return cell.csv.value_or(cell.text);
    case subRole:
      return cell.sub ? QVariant(*cell.sub) : QVariant();
    case struckRole:
      return cell.struckSub;
    default:
      return {};
  }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
  // value() returns an empty string past the end of a list, so either list may be shorter than the
  // columns.
  if (role == Qt::DisplayRole) return headers_.value(section) + marks_.value(section);
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(
        Qt::Alignment(columns_[static_cast<std::size_t>(section)].alignment() | Qt::AlignVCenter));
  }
  return {};
}

}  // namespace ivrelt

#include "moc_table_model.cpp"
