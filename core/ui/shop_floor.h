#pragma once
// The small elements every back-office screen is built from: a plain table of one page with
// proportional columns, a page heading with back and actions, the search field that reports
// after a pause, the range chooser with its presets, figures in equal-width digits, the purchase
// order badge and a label-and-value line.
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/format/day_range.h"
#include "core/list/debounce.h"
#include "core/sse/scheduler.h"
#include "core/ui/live.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

class QMenu;
class QToolButton;

namespace ivrelt {

class DataTable;
class StatusBadge;
struct TableRow;

// The label is already in the screen's language; numeric columns (amounts, counts) align right.
struct SfColumn {
  QString label;
  int flex = 2;
  bool numeric = false;
};

// One page of rows under a header line, as tall as its rows (its owner scrolls); with no rows it
// is the header alone. With `onTap` a row opens on a click or Enter.
class SfTable : public QWidget {
  Q_OBJECT

 public:
  SfTable(std::vector<SfColumn> columns, std::function<void(const QString& id)> onTap = {}, QWidget* parent = nullptr);
  void setColumnLabels(const QStringList& labels);
  void setRows(std::vector<TableRow> rows);
  DataTable* table() const { return table_; }

 private:
  DataTable* table_;
};

// Title, optional subtitle (also when empty), a back arrow before them when `onBack`, the actions
// at the right.
class SfHeading : public Live<QWidget> {
  Q_OBJECT

 public:
  SfHeading(QString title, std::optional<QString> subtitle = std::nullopt, QList<QWidget*> actions = {},
            std::function<void()> onBack = {}, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  void setSubtitle(const std::optional<QString>& subtitle);
  QToolButton* backButton() const { return back_; }

 protected:
  void render() override;

 private:
  QToolButton* back_ = nullptr;
  QLabel* title_;
  QLabel* subtitle_;
};

// A search field that reports its trimmed text a pause (300 ms unless given) after the last
// change; Enter does not hurry it, and a field taken off the screen never reports.
class SfSearch : public QLineEdit {
  Q_OBJECT

 public:
  SfSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString& text)> onChanged, int width = 300,
           QWidget* parent = nullptr, std::chrono::milliseconds pause = kSearchPause);
  ~SfSearch() override;
  bool pending() const;

 signals:
  // Down in the field: its owner moves the keyboard into the rows under it.
  void downPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Debounce> debounce_;
};

// A chip-style button with the range's preset name or its dates; its menu offers the presets and
// the date dialog (from 1 January five years back up to today).
class SfRangePicker : public Live<QPushButton> {
  Q_OBJECT

 public:
  SfRangePicker(DayRange value, std::function<void(const DayRange&)> onChanged, std::function<QDate()> today,
                QWidget* parent = nullptr);
  void setValue(const DayRange& value);
  const DayRange& value() const { return value_; }
  QMenu* presetMenu() const { return menu_; }
  // What the dialog opens: its first and last selectable days.
  std::pair<QDate, QDate> dialogBounds() const;

 protected:
  void render() override;

 private:
  void openDialog();

  DayRange value_;
  std::function<void(const DayRange&)> onChanged_;
  std::function<QDate()> today_;
  QMenu* menu_;
};

// A label that shows service and user text as it is, never as rich text.
QLabel* plainTextLabel(QWidget* parent = nullptr);

// The text a chooser shows for a range today.
QString rangePickerLabel(const PosStrings& strings, const DayRange& value, const QDate& today);

// A number already formatted by the caller, in equal-width digits so columns of them line up.
QLabel* figure(const QString& text, bool strong = false, std::optional<QColor AppColors::*> color = std::nullopt,
               QWidget* parent = nullptr);
// The body (or strong) font with equal-width digits.
QFont figureFont(bool strong = false);

struct BadgeText {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const BadgeText&, const BadgeText&) = default;
};
// A purchase order's status by its exact upper-case value; anything else is neutral, its label
// the text of its key (the key itself when there is none).
BadgeText poStatus(const PosStrings& strings, const QString& status);
StatusBadge* poStatusBadge(const PosStrings& strings, const QString& status, QWidget* parent = nullptr);

// A label 140 wide and a selectable value: "—" without a value, nothing for an empty one.
class ContactLine : public QWidget {
  Q_OBJECT

 public:
  ContactLine(QString label, std::optional<QString> value, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setValue(const std::optional<QString>& value);
  QString shownValue() const;

 private:
  QLabel* label_;
  QLabel* value_;
};

}  // namespace ivrelt
