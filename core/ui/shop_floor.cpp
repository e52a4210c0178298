/*
 * Provides the shared widgets and text helpers of back-office screens. The table wraps a DataTable
 * and passes labels and rows on to its TableModel, while the search field sends each text change
 * through a Debounce before its owner hears of it. The range picker holds the current range but
 * never changes it on its own: a choice goes to the owner's callback, and the owner answers with
 * setValue(). Elements with a render() restyle themselves there, whereas texts given by the owner
 * stay as they are until a setter replaces them.
 */
#include "core/ui/shop_floor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/list/debounce.h"
#include "core/ui/data_table.h"
#include "core/ui/date_range_dialog.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

// Only the width share and the numeric flag go into the specs. The labels are already translated,
// so they reach the model through setHeaders() and not as keys to look up.
std::vector<ColumnSpec> specsOf(const std::vector<SfColumn>& columns) {
  std::vector<ColumnSpec> specs;
  for (const SfColumn& column : columns) specs.push_back({"", {.flex = column.flex, .numeric = column.numeric}});
  return specs;
}

}  // namespace

// A QLabel guesses by default whether its text is rich text; fixing the format stops a name that
// contains tags from being rendered as markup.
QLabel* plainTextLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

SfTable::SfTable(std::vector<SfColumn> columns, std::function<void(const QString& id)> onTap, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("sfTable"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* model = new TableModel(specsOf(columns));
  table_ = new DataTable(model, {.onOpen = std::move(onTap), .fitRows = true, .rowHeight = 40}, this);
  column->addWidget(table_);
  QStringList labels;
  for (const SfColumn& c : columns) labels.push_back(c.label);
  model->setHeaders(labels);
}

// Labels are matched to columns by position. A shorter list leaves the remaining headers blank,
// and a list equal to the current one changes nothing.
void SfTable::setColumnLabels(const QStringList& labels) { table_->tableModel()->setHeaders(labels); }

// The model matches rows by id and signals only the differences, so passing a whole refreshed page
// does not reset the view.
void SfTable::setRows(std::vector<TableRow> rows) { table_->tableModel()->setRows(std::move(rows)); }

// The back button exists only when `onBack` is given, and its handler cannot be replaced later.
// Without one back_ stays null, so render() and users of backButton() have to check for that.
SfHeading::SfHeading(QString title, std::optional<QString> subtitle, QList<QWidget*> actions,
                     std::function<void()> onBack, QWidget* parent)
    : Live<QWidget>(parent) {
  setObjectName(QStringLiteral("sfHeading"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 14);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  outer->addLayout(row);
  if (onBack) {
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("sfBack"));
    back_->setAutoRaise(true);
    back_->setIconSize(QSize(20, 20));
    connect(back_, &QToolButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
    row->addWidget(back_, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = plainTextLabel(this);
  title_->setText(title);
  subtitle_ = plainTextLabel(this);
  subtitle_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  // Adding the actions to the layout makes them children of the heading, which then deletes them
  // with itself. They appear from left to right in list order.
  for (QWidget* action : actions) row->addWidget(action, 0, Qt::AlignTop);
  setSubtitle(subtitle);
  render();
}

void SfHeading::setTitle(const QString& title) { title_->setText(title); }

// Only a missing subtitle hides the line; an empty string leaves it visible with no text.
void SfHeading::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_->setText(subtitle.value_or(QString()));
  subtitle_->setVisible(subtitle.has_value());
}

// Renews styles, the icon and the back tooltip, but not the title or subtitle. After a change of
// language the owner has to set those two again.
void SfHeading::render() {
  setTextStyle(title_, &TextTheme::headlineSmall);
  setTextStyle(subtitle_, &TextTheme::bodyMedium);
  setInk(subtitle_, &AppColors::inkMuted);
  if (back_ != nullptr) {
    back_->setIcon(glyphIcon(Glyph::chevronLeft, themeColorsOrLight().ink));
    back_->setToolTip(t(this)("desk.back"));
  }
}

SfSearch::SfSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString& text)> onChanged, int width,
                   QWidget* parent, std::chrono::milliseconds pause)
    : QLineEdit(parent), debounce_(std::make_unique<Debounce>(std::move(scheduler), pause, std::move(onChanged))) {
  setObjectName(QStringLiteral("sfSearch"));
  setFixedWidth(width);
  setClearButtonEnabled(false);
  addAction(glyphIcon(Glyph::search, themeColorsOrLight().inkMuted, 18), QLineEdit::LeadingPosition);
  // textChanged also fires for setText(), so a text set by code is reported after the pause just
  // like typing.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { debounce_->typed(text); });
}

SfSearch::~SfSearch() = default;

bool SfSearch::pending() const { return debounce_->pending(); }

// Only Down without modifiers leaves the field. Other keys, Shift+Down among them, keep their
// QLineEdit behaviour. Accepting the event stops it from travelling on to the parent widget.
void SfSearch::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
    emit downPressed();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// A range is named after a preset only if it matches one as of `today`, so the same two dates may
// show a name on one day and plain dates on another.
QString rangePickerLabel(const PosStrings& strings, const DayRange& value, const QDate& today) {
  if (const std::optional<const char*> key = presetKeyOf(value, today)) return strings(*key);
  return dayRangeText(value);
}

SfRangePicker::SfRangePicker(DayRange value, std::function<void(const DayRange&)> onChanged,
                             std::function<QDate()> today, QWidget* parent)
    : Live<QPushButton>(parent), value_(value), onChanged_(std::move(onChanged)), today_(std::move(today)) {
  setObjectName(QStringLiteral("sfRangePicker"));
  setUiRole(this, UiRole::outlinedButton);
  setIconSize(QSize(18, 18));
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("sfRangeMenu"));
  // The presets follow today's date at the moment the menu opens.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    // Clearing deletes the actions the menu owns, and their connections go with them, so reopening
    // does not pile up entries.
    menu_->clear();
    const PosStrings strings = t(this);
    for (const RangePreset& preset : rangePresets(today_())) {
      QAction* action = menu_->addAction(buttonLabel(strings(preset.key)));
      // A copy, because `preset` refers into a list that lives only as long as this loop, while
      // the action may be triggered much later.
      const DayRange range = preset.range;
      connect(action, &QAction::triggered, this, [this, range] {
        // value_ is left as it was: the button shows the new range only once the owner calls
        // setValue().
        if (onChanged_) onChanged_(range);
      });
    }
    menu_->addSeparator();
    QAction* custom = menu_->addAction(buttonLabel(strings("sf.range.custom")));
    connect(custom, &QAction::triggered, this, [this] { openDialog(); });
  });
  setMenu(menu_);
  render();
}

// Does not call onChanged_, so an owner may call this from inside its own callback without
// starting a loop.
void SfRangePicker::setValue(const DayRange& value) {
  value_ = value;
  render();
}

// In the year 2030 the first day is 1 January 2025. Starting from 1 January also keeps the date
// valid when today is 29 February.
std::pair<QDate, QDate> SfRangePicker::dialogBounds() const {
  const QDate today = today_();
  return {QDate(today.year() - 5, 1, 1), today};
}

// open() returns at once, so the answer arrives through the accepted signal. The range is read
// there because the dialog deletes itself once closed, and cancelling calls nothing. The bounds
// are fixed at the moment of opening.
void SfRangePicker::openDialog() {
  const auto [first, last] = dialogBounds();
  auto* dialog = new DateRangeDialog(value_, first, last, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<SfRangePicker> self(this);
  connect(dialog, &QDialog::accepted, this, [self, dialog] {
    if (self && self->onChanged_) self->onChanged_(dialog->range());
  });
  dialog->open();
}

void SfRangePicker::render() {
  const PosStrings strings = t(this);
  setText(buttonLabel(rangePickerLabel(strings, value_, today_())));
  setToolTip(strings("sf.range.choose"));
  setIcon(glyphIcon(Glyph::calendar, themeColorsOrLight().ink, 18));
}

// Size and weight come from the theme and only the families are replaced. If currentTheme() throws
// std::logic_error, the default QFont is used with those same families.
QFont figureFont(bool strong) {
  QFont font;
  try {
    font = strong ? currentTheme().text.labelLarge.font() : currentTheme().text.bodyMedium.font();
  } catch (const std::logic_error&) {
  }
  // The bundled faces have no switchable tabular digits in this Qt; the mono face's digits are
  // all one width, with the Bengali face behind it for Bengali digits.
  font.setFamilies({QStringLiteral("GeistMono"), QStringLiteral("NotoSansBengali")});
  return font;
}

QLabel* figure(const QString& text, bool strong, std::optional<QColor AppColors::*> color, QWidget* parent) {
  auto* label = plainTextLabel(parent);
  label->setObjectName(QStringLiteral("figure"));
  label->setText(text);
  setTextStyle(label, strong ? &TextTheme::labelLarge : &TextTheme::bodyMedium);
  if (color) setInk(label, *color);
  // Goes on last, so that a font set by the text style above does not replace the equal-width one.
  label->setFont(figureFont(strong));
  return label;
}

// Matching is case-sensitive: "PARTIAL" gives warn and the key sf.po.status.PARTIAL, while
// "partial" stays neutral and looks up a different key.
BadgeText poStatus(const PosStrings& strings, const QString& status) {
  Tone tone = Tone::neutral;
  if (status == u"ORDERED") tone = Tone::info;
  if (status == u"PARTIAL") tone = Tone::warn;
  if (status == u"RECEIVED") tone = Tone::good;
  if (status == u"CANCELLED") tone = Tone::bad;
  const QByteArray key = "sf.po.status." + status.toUtf8();
  return {strings(key.constData()), tone};
}

StatusBadge* poStatusBadge(const PosStrings& strings, const QString& status, QWidget* parent) {
  const BadgeText text = poStatus(strings, status);
  return new StatusBadge(text.label, text.tone, parent);
}

// The fixed label width makes the values of stacked lines start at the same x. Nothing here reacts
// to a change of language, so the owner has to call setLabel() again.
ContactLine::ContactLine(QString label, std::optional<QString> value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("contactLine"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  label_ = plainTextLabel(this);
  label_->setFixedWidth(140);
  setTextStyle(label_, &TextTheme::bodySmall);
  value_ = plainTextLabel(this);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  value_->setWordWrap(true);
  row->addWidget(label_, 0, Qt::AlignTop);
  row->addWidget(value_, 1, Qt::AlignTop);
  setLabel(label);
  setValue(value);
}

void ContactLine::setLabel(const QString& label) { label_->setText(label); }

// No value shows as an em dash and an empty one as blank, so the two can be told apart on screen.
void ContactLine::setValue(const std::optional<QString>& value) {
  value_->setText(value ? *value : QString(QChar(0x2014)));
}

// Returns what is on screen, so a missing value comes back as the dash.
QString ContactLine::shownValue() const { return value_->text(); }

}  // namespace ivrelt

#include "moc_shop_floor.cpp"
