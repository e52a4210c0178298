/*
 * Shows the form that creates or edits one discount, and hands the stored discount back to the
 * caller. The form's state is draft_: a user's edit makes a changed copy, set() stores it, drops
 * the error it may have mended, and render() writes the whole draft back into the widgets. Names
 * of chosen products are kept beside the draft in names_, because the draft holds ids alone.
 * Saving checks the draft, sends a keyed write, and closes the dialog only once a record has come
 * back. Tasks that wait hold a QPointer, since the dialog can be deleted in the meantime.
 */
#include "features/discounts/ui/discount_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/date_time_dialog.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/list_frame.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/discounts/ui/discount_pickers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Letters, digits, "_" and "-" only, upper-cased as typed; the cursor stays after what it was after.
class DiscountCodeValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    // The part before the cursor is cleaned by itself, and its length becomes the new cursor
    // position. For "ab cd" with the cursor at 4, "ab c" becomes "ABC", so the cursor goes to 3,
    // still after the C.
    const qsizetype before = discountCodeInput(QStringView(input).left(position)).size();
    input = discountCodeInput(input);
    position = static_cast<int>(std::min(before, input.size()));
    // The text is put right in place rather than refused, so a pasted code with spaces goes in
    // without them.
    return Acceptable;
  }
};

// Digits only, Bengali ones folded to ASCII as in the money fields.
class DiscountWholeValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    const std::optional<QString> folded = wholeInputRule(input);
    // Invalid makes the line edit refuse the change and keep its earlier text, so a letter typed
    // among digits simply does not appear.
    if (!folded) return Invalid;
    input = *folded;
    return Acceptable;
  }
};

// Decides which validator and keyboard hints makeField gives a field; text gets neither.
enum class DiscountInput { text, money, whole };

QLabel* dialogLabel(QWidget* parent, const QString& name, bool wrap = true) {
  QLabel* label = plainTextLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(wrap);
  return label;
}

QLabel* mutedLabel(QWidget* parent, const QString& name) {
  QLabel* label = dialogLabel(parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

// Starts hidden; showErrors shows it while its key has an error.
QLabel* problemLabel(QWidget* parent, const QString& name) {
  QLabel* label = dialogLabel(parent, name);
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::bad);
  label->hide();
  return label;
}

// Help and error lines wrap to two lines at most.
void capLines(QLabel* label) { label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4); }

void setFieldText(QLineEdit* field, const QString& text) {
  // setText moves the cursor to the end and clears the undo history. As render() runs on each
  // keystroke, writing an unchanged text would throw the cursor out of the middle of a word.
  if (field->text() != text) field->setText(text);
}

const QStringList& discountTypes() {
  // The order must match the labels render() passes to fillCombo, which pairs the two lists by
  // index.
  static const QStringList all{QStringLiteral("PERCENTAGE"), QStringLiteral("FIXED_AMOUNT"),
                               QStringLiteral("FREE_SHIPPING")};
  return all;
}

const QStringList& discountScopes() {
  // Paired by index with the scope labels in render(), like the types above.
  static const QStringList all{QStringLiteral("ORDER"), QStringLiteral("PRODUCTS"), QStringLiteral("CATEGORIES")};
  return all;
}

// Rebuilds the box only when its labels differ, as after a change of language or currency symbol,
// and then selects the chosen value. Labels and values must be equally long. This runs inside
// render() without looping, because the boxes are connected to activated, which Qt emits for a
// user's choice and not for setCurrentIndex.
void fillCombo(QComboBox* box, const QStringList& labels, const QStringList& values, const QString& chosen) {
  bool same = box->count() == labels.size();
  for (int i = 0; same && i < labels.size(); ++i) same = box->itemText(i) == labels[i];
  if (!same) {
    box->clear();
    for (int i = 0; i < labels.size(); ++i) box->addItem(labels[i], values[i]);
  }
  // A value not in the list gives index -1, which is raised to 0, so the first entry is shown for
  // it.
  box->setCurrentIndex(std::max(0, static_cast<int>(values.indexOf(chosen))));
}

}  // namespace

// Builds all the widgets once, without most of their texts, and leaves texts, values and
// visibility to render(). An absent editing starts an empty draft; otherwise the draft is read
// from the discount given.
DiscountDialog::DiscountDialog(QWidget* parent, ProviderContainer& container, QString currency,
                               std::optional<api::DiscountDto> editing)
    : FormDialog(parent), container_(container), currency_(std::move(currency)), editing_(std::move(editing)) {
  setObjectName(QStringLiteral("discountDialog"));
  // The dialog deletes itself after closing, so no caller may keep the bare pointer past that.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setFixedWidth(kDiscountDialogWidth);
  setMaximumHeight(760);
  draft_ = editing_ ? DiscountDraft::from(*editing_) : DiscountDraft();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(10);
  header_ = new DialogHeader(this);
  outer->addWidget(header_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("discountScroll"));
  // Lets the form take the width of the scroll area, which is needed as the horizontal bar is off.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The form lies on the dialog's surface, not on the window's canvas.
  scroll_->viewport()->setBackgroundRole(QPalette::Base);
  scroll_->viewport()->setAutoFillBackground(true);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  content->setObjectName(QStringLiteral("discountForm"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(10);
  scroll_->setWidget(content);
  outer->addWidget(scroll_, 1);

  // Builds one labelled field and files its six parts under the same key, by which render() and
  // showErrors() find them. The key is also the name errors are looked up by, so it must match the
  // field names that validation uses. It returns the box, so the caller can lay it out or hide the
  // field as a whole.
  const auto makeField = [this](QWidget* parent, const QString& key, DiscountInput input, int maxLength) {
    auto* box = new QWidget(parent);
    box->setObjectName(key + QStringLiteral("Box"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    QLabel* label = dialogLabel(box, key + QStringLiteral("Label"));
    col->addWidget(label);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    QLabel* prefix = dialogLabel(box, key + QStringLiteral("Prefix"), false);
    prefix->hide();
    line->addWidget(prefix);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(key);
    // A maxLength of 0 leaves Qt's own limit in place.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    if (input == DiscountInput::money) {
      // This validator comes from a shared helper and is not given the field as parent, unlike the
      // whole-number one below, which goes away with its field.
      edit->setValidator(moneyInputValidator());
      edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    } else if (input == DiscountInput::whole) {
      edit->setValidator(new DiscountWholeValidator(edit));
      edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    line->addWidget(edit, 1);
    QLabel* suffix = dialogLabel(box, key + QStringLiteral("Suffix"), false);
    suffix->hide();
    line->addWidget(suffix);
    col->addLayout(line);
    QLabel* help = mutedLabel(box, key + QStringLiteral("Help"));
    capLines(help);
    col->addWidget(help);
    QLabel* error = problemLabel(box, key + QStringLiteral("Error"));
    capLines(error);
    col->addWidget(error);
    fields_.insert(key, edit);
    labels_.insert(key, label);
    prefixes_.insert(key, prefix);
    suffixes_.insert(key, suffix);
    helps_.insert(key, help);
    errorLines_.insert(key, error);
    return box;
  };
  // Top alignment keeps two fields level when only one of them shows a help or error line.
  const auto pair = [](QWidget* left, QWidget* right) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(left, 1, Qt::AlignTop);
    row->addWidget(right, 1, Qt::AlignTop);
    return row;
  };
  // Headings are appended to sections_ in the order they are built, and render() gives them their
  // texts by position, so a new section needs its key at the same place there.
  const auto section = [this, content, column](const QString& name) {
    QLabel* heading = dialogLabel(content, name);
    setTextStyle(heading, &TextTheme::titleSmall);
    column->addSpacing(6);
    column->addWidget(heading);
    sections_.append(heading);
    return heading;
  };
  // Must come after makeField for the same key, because it looks the field up. It listens to
  // textEdited, which setText does not emit, so render() can write into the field without calling
  // back into set().
  const auto onEdit = [this](const QString& key, std::function<DiscountChange(const QString&)> change) {
    QLineEdit* edit = fields_.value(key);
    // Held as a byte array inside the connection, so the pointer passed to set() is still good
    // when the user types later.
    const QByteArray clears = key.toLatin1();
    connect(edit, &QLineEdit::textEdited, this,
            [this, change, clears](const QString& text) { set(draft_.copyWith(change(text)), clears.constData()); });
  };

  newBody_ = mutedLabel(content, QStringLiteral("discountNewBody"));
  setInk(newBody_, &AppColors::inkSoft);
  column->addWidget(newBody_);
  method_ = new ChoiceRow(
      true,
      [this](const std::optional<QString>& value) {
        // An empty choice is ignored, as a discount has to have a method. A change of method drops
        // the code's error, since an automatic discount hides that field.
        if (value) set(draft_.copyWith({.method = *value}), "code");
      },
      content);
  method_->setObjectName(QStringLiteral("discountMethod"));
  column->addWidget(method_, 0, Qt::AlignLeft);
  methodBody_ = mutedLabel(content, QStringLiteral("discountMethodBody"));
  column->addWidget(methodBody_);

  section(QStringLiteral("discountWhatItIs"));
  QWidget* nameBox = makeField(content, QStringLiteral("title"), DiscountInput::text, kDiscountNameMax);
  codeBox_ = makeField(content, QStringLiteral("code"), DiscountInput::text, kDiscountCodeMax);
  // The field is both the validator's target and its parent, so the two are deleted together.
  fields_.value(QStringLiteral("code"))->setValidator(new DiscountCodeValidator(fields_.value(QStringLiteral("code"))));
  column->addLayout(pair(nameBox, codeBox_));
  onEdit(QStringLiteral("title"), [](const QString& text) { return DiscountChange{.title = text}; });
  onEdit(QStringLiteral("code"), [](const QString& text) { return DiscountChange{.code = text}; });

  typeBox_ = new QWidget(content);
  typeBox_->setObjectName(QStringLiteral("typeBox"));
  auto* typeColumn = new QVBoxLayout(typeBox_);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(4);
  typeLabel_ = dialogLabel(typeBox_, QStringLiteral("typeLabel"));
  typeColumn->addWidget(typeLabel_);
  type_ = new QComboBox(typeBox_);
  type_->setObjectName(QStringLiteral("type"));
  typeColumn->addWidget(type_);
  typeColumn->addStretch(1);
  connect(type_, &QComboBox::activated, this,
          [this](int index) { set(draft_.copyWith({.type = type_->itemData(index).toString()}), "value"); });
  valueBox_ = makeField(content, QStringLiteral("value"), DiscountInput::money, 0);
  onEdit(QStringLiteral("value"), [](const QString& text) { return DiscountChange{.value = text}; });
  auto* typeRow = pair(typeBox_, valueBox_);
  column->addLayout(typeRow);

  capBox_ = makeField(content, QStringLiteral("maxDiscountAmount"), DiscountInput::money, 0);
  onEdit(QStringLiteral("maxDiscountAmount"),
         [](const QString& text) { return DiscountChange{.maxDiscountAmount = text}; });
  // The empty widget takes the right half, so the cap field keeps the width of the fields above it
  // instead of filling the row.
  auto* capRow = pair(capBox_, new QWidget(content));
  column->addLayout(capRow);

  appliesBox_ = new QWidget(content);
  appliesBox_->setObjectName(QStringLiteral("appliesBox"));
  auto* appliesColumn = new QVBoxLayout(appliesBox_);
  appliesColumn->setContentsMargins(0, 0, 0, 0);
  appliesColumn->setSpacing(6);
  appliesLabel_ = dialogLabel(appliesBox_, QStringLiteral("appliesToLabel"));
  appliesColumn->addWidget(appliesLabel_);
  appliesTo_ = new QComboBox(appliesBox_);
  appliesTo_->setObjectName(QStringLiteral("appliesTo"));
  appliesColumn->addWidget(appliesTo_, 0, Qt::AlignLeft);
  // The item's data is the service's word for the scope; its text is only the translated label.
  connect(appliesTo_, &QComboBox::activated, this,
          [this](int index) { set(draft_.copyWith({.appliesTo = appliesTo_->itemData(index).toString()})); });
  productsBox_ = new QFrame(appliesBox_);
  productsBox_->setObjectName(QStringLiteral("productsBox"));
  productsBox_->setFrameShape(QFrame::StyledPanel);
  auto* productsColumn = new QVBoxLayout(productsBox_);
  productsColumn->setContentsMargins(12, 10, 12, 10);
  productsColumn->setSpacing(6);
  productsLabel_ = dialogLabel(productsBox_, QStringLiteral("productsLabel"));
  productsColumn->addWidget(productsLabel_);
  productsHelp_ = mutedLabel(productsBox_, QStringLiteral("productsHelp"));
  capLines(productsHelp_);
  productsColumn->addWidget(productsHelp_);
  chipHolder_ = new QWidget(productsBox_);
  chipHolder_->setObjectName(QStringLiteral("productChips"));
  chipRow_ = new FlowRow(8, chipHolder_);
  chipRow_->setContentsMargins(0, 0, 0, 0);
  productsColumn->addWidget(chipHolder_);
  chooseProducts_ = new QPushButton(productsBox_);
  chooseProducts_->setObjectName(QStringLiteral("chooseProducts"));
  setUiRole(chooseProducts_, UiRole::textButton);
  // The click cannot wait for the chooser, so the task runs detached and guards itself against the
  // dialog being gone.
  connect(chooseProducts_, &QPushButton::clicked, this, [this] { runDetached(pickProducts()); });
  productsColumn->addWidget(chooseProducts_, 0, Qt::AlignLeft);
  productsError_ = problemLabel(productsBox_, QStringLiteral("productIdsError"));
  productsColumn->addWidget(productsError_);
  // This line was not made by makeField, so it is filed by hand; without that showErrors() would
  // pass it by.
  errorLines_.insert(QStringLiteral("productIds"), productsError_);
  appliesColumn->addWidget(productsBox_);
  categories_ = new CategoryPicker(
      container_, [this](const QStringList& ids) { set(draft_.copyWith({.categoryIds = ids}), "categoryIds"); },
      appliesBox_);
  appliesColumn->addWidget(categories_);
  column->addWidget(appliesBox_);

  section(QStringLiteral("discountWhenItApplies"));
  QLabel* whenBody = mutedLabel(content, QStringLiteral("discountWhenBody"));
  // Filed as the third entry although it is body text, because render() fills sections_ by
  // position.
  sections_.append(whenBody);
  column->addWidget(whenBody);
  QWidget* minOrder = makeField(content, QStringLiteral("minSubtotal"), DiscountInput::money, 0);
  QWidget* minItems = makeField(content, QStringLiteral("minQuantity"), DiscountInput::whole, 0);
  onEdit(QStringLiteral("minSubtotal"), [](const QString& text) { return DiscountChange{.minSubtotal = text}; });
  onEdit(QStringLiteral("minQuantity"), [](const QString& text) { return DiscountChange{.minQuantity = text}; });
  column->addLayout(pair(minOrder, minItems));

  // Builds one date field into the struct it is given. The connections below copy only start, so
  // the reference to out is not used after the call returns.
  const auto makeDate = [this, content](DiscountDateField& out, const QString& key, bool start) {
    auto* box = new QWidget(content);
    box->setObjectName(key + QStringLiteral("Box"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    out.label = dialogLabel(box, key + QStringLiteral("Label"));
    col->addWidget(out.label);
    auto* frame = new QFrame(box);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(8, 2, 4, 2);
    line->setSpacing(4);
    out.value = new QPushButton(frame);
    out.value->setObjectName(key);
    out.value->setFlat(true);
    out.value->setStyleSheet(QStringLiteral("text-align: left;"));
    line->addWidget(out.value, 1);
    out.clear = new QToolButton(frame);
    out.clear->setObjectName(key + QStringLiteral("Clear"));
    out.clear->setAutoRaise(true);
    line->addWidget(out.clear);
    out.pick = new QToolButton(frame);
    out.pick->setObjectName(key + QStringLiteral("Pick"));
    out.pick->setAutoRaise(true);
    line->addWidget(out.pick);
    col->addWidget(frame);
    out.help = mutedLabel(box, key + QStringLiteral("Help"));
    capLines(out.help);
    col->addWidget(out.help);
    out.error = problemLabel(box, key + QStringLiteral("Error"));
    col->addWidget(out.error);
    errorLines_.insert(key, out.error);
    // The date text and the calendar button do the same thing, so a click anywhere on the value
    // opens the picker.
    connect(out.value, &QPushButton::clicked, this, [this, start] { runDetached(pickDate(start)); });
    connect(out.pick, &QToolButton::clicked, this, [this, start] { runDetached(pickDate(start)); });
    connect(out.clear, &QToolButton::clicked, this, [this, start] {
      // Dates go into the change as a function. One that returns an empty optional clears the
      // date, while a change that names no function leaves the date alone.
      const auto none = [] { return std::optional<Instant>(); };
      // Either date changed can mend an end-before-start fault, shown under the end.
      set(start ? draft_.copyWith({.startsAt = none}) : draft_.copyWith({.endsAt = none}), "endsAt");
    });
    return box;
  };
  QWidget* startBox = makeDate(starts_, QStringLiteral("startsAt"), true);
  QWidget* endBox = makeDate(ends_, QStringLiteral("endsAt"), false);
  column->addLayout(pair(startBox, endBox));

  firstOrder_ = new SettingSwitch(content);
  firstOrder_->setObjectName(QStringLiteral("firstOrderOnly"));
  firstOrder_->setOnChanged([this](bool on) { set(draft_.copyWith({.firstOrderOnly = on})); });
  column->addWidget(firstOrder_);

  section(QStringLiteral("discountHowMany"));
  QWidget* totalUses = makeField(content, QStringLiteral("usageLimit"), DiscountInput::whole, 0);
  QWidget* perCustomer = makeField(content, QStringLiteral("usageLimitPerCustomer"), DiscountInput::whole, 0);
  onEdit(QStringLiteral("usageLimit"), [](const QString& text) { return DiscountChange{.usageLimit = text}; });
  onEdit(QStringLiteral("usageLimitPerCustomer"),
         [](const QString& text) { return DiscountChange{.usageLimitPerCustomer = text}; });
  column->addLayout(pair(totalUses, perCustomer));
  column->addStretch(1);

  // Set last among the widgets: render() does nothing until tail_ exists, so an early callback
  // cannot reach widgets that are not built yet.
  tail_ = new DialogTail(this, QStringLiteral("discountCancel"), QStringLiteral("discountSave"));
  outer->addWidget(tail_);
  guardClose(nullptr, tail_);
  // Hands the tail the save task itself rather than running it detached, so the tail can follow it
  // to its end.
  tail_->setAction([this] { return save(); });
  tail_->triggerOnEnter(fields_.value(QStringLiteral("title")));

  // The category picker is set going only when the draft needs it. set() makes the same call on
  // every change under that scope, so follow() has to bear being called again.
  if (draft_.scope() == u"CATEGORIES") categories_->follow();
  render();
  resize(kDiscountDialogWidth, 720);
  fields_.value(QStringLiteral("title"))->setFocus(Qt::OtherFocusReason);
  // Runs after the first render, so the chips appear at once under a substitute name and get their
  // real names when the answer comes.
  if (editing_ && !draft_.productIds.isEmpty()) runDetached(loadNames());
}

// Gives null for a key without a line edit, such as startsAt.
QLineEdit* DiscountDialog::field(QStringView key) const { return fields_.value(key.toString()); }

QLabel* DiscountDialog::errorLine(QStringView key) const { return errorLines_.value(key.toString()); }

// Errors are stored as faults and turned into text here at each render, so the words come from the
// strings in use at that moment.
std::optional<QString> DiscountDialog::errorText(QStringView field) const {
  const DiscountError* error = discountErrorOf(errors_, field);
  if (error == nullptr) return std::nullopt;
  return discountErrorText(t(this), *error);
}

// The one way user edits reach the draft. clears names the field whose error the edit may have
// mended, and null keeps all errors. Typing a code drops the code's error and leaves one on the
// title standing until the next save.
void DiscountDialog::set(DiscountDraft next, const char* clears) {
  draft_ = std::move(next);
  if (clears != nullptr) errors_ = withoutError(std::move(errors_), QString::fromLatin1(clears));
  if (draft_.scope() == u"CATEGORIES") categories_->follow();
  render();
}

// Writes the whole draft into the widgets, and may be run at any time after construction. The
// helpers it uses skip unchanged texts, entries and chips, so running it on each keystroke does
// not disturb the field being typed in.
void DiscountDialog::render() {
  if (tail_ == nullptr) return;
  const PosStrings s = t(this);
  const QString symbol = currencySymbol(currency_);
  const StringArgs currencyArg{{QStringLiteral("currency"), symbol}};
  const QString title = draft_.title.trimmed();
  // An existing discount is headed by its title as typed so far; a blank one falls back to the
  // general edit heading.
  header_->setTitle(isNew() ? s("desk.discounts.new") : (title.isEmpty() ? s("desk.discounts.edit") : title));

  newBody_->setText(s("desk.discounts.newBody"));
  newBody_->setVisible(isNew());
  method_->setVisible(isNew());
  methodBody_->setVisible(isNew());
  method_->setChoices({{s("desk.discounts.methodCode"), QStringLiteral("CODE")},
                       {s("desk.discounts.methodAutomatic"), QStringLiteral("AUTOMATIC")}},
                      draft_.method);
  methodBody_->setText(draft_.method == u"CODE" ? s("desk.discounts.methodCodeBody")
                                                : s("desk.discounts.methodAutomaticBody"));
  // Same order as the labels were appended to sections_: first heading, second heading, its body
  // text, third heading.
  const char* sectionKeys[] = {"desk.discounts.whatItIs", "desk.discounts.whenItApplies",
                               "desk.discounts.whenItAppliesBody", "desk.discounts.howMany"};
  for (int i = 0; i < sections_.size() && i < 4; ++i) sections_[i]->setText(s(sectionKeys[i]));

  // A null hint empties the placeholder and a null help hides the help line.
  struct FieldText {
    const char* key;
    const char* label;
    const char* hint;
    const char* help;
  };
  const FieldText texts[] = {
      {"title", "desk.discounts.name", "desk.discounts.namePlaceholder", "desk.discounts.nameHint"},
      {"code", "desk.discounts.code", nullptr, isNew() ? "desk.discounts.codeHint" : "desk.discounts.codeLocked"},
      {"value", draft_.isPercentage() ? "desk.discounts.percentOffLabel" : "desk.discounts.amountOffLabel", nullptr,
       nullptr},
      {"maxDiscountAmount", "desk.discounts.maxOff", "desk.discounts.noLimit", "desk.discounts.maxOffHint"},
      {"minSubtotal", "desk.discounts.minOrder", "desk.discounts.noMinimum", nullptr},
      {"minQuantity", "desk.discounts.minItems", "desk.discounts.noMinimum", nullptr},
      {"usageLimit", "desk.discounts.totalUses", "desk.discounts.unlimited", "desk.discounts.totalUsesHint"},
      {"usageLimitPerCustomer", "desk.discounts.perCustomer", "desk.discounts.unlimited",
       "desk.discounts.perCustomerHint"},
  };
  for (const FieldText& f : texts) {
    const QString key = QString::fromLatin1(f.key);
    // Each label is given the currency symbol, though only those with a place for it make use of
    // it.
    labels_.value(key)->setText(s(f.label, currencyArg));
    fields_.value(key)->setPlaceholderText(f.hint ? s(f.hint) : QString());
    helps_.value(key)->setText(f.help ? s(f.help) : QString());
    helps_.value(key)->setVisible(f.help != nullptr);
  }
  // Must follow the loop above, which has just emptied this placeholder because the code's hint is
  // null.
  fields_.value(QStringLiteral("code"))->setPlaceholderText(QStringLiteral("EID2026"));
  // The code can be typed only while creating; for an existing discount the help line says it is
  // locked.
  fields_.value(QStringLiteral("code"))->setEnabled(isNew());
  codeBox_->setVisible(draft_.method == u"CODE");

  setFieldText(fields_.value(QStringLiteral("title")), draft_.title);
  setFieldText(fields_.value(QStringLiteral("code")), draft_.code);
  setFieldText(fields_.value(QStringLiteral("value")), draft_.value);
  setFieldText(fields_.value(QStringLiteral("maxDiscountAmount")), draft_.maxDiscountAmount);
  setFieldText(fields_.value(QStringLiteral("minSubtotal")), draft_.minSubtotal);
  setFieldText(fields_.value(QStringLiteral("minQuantity")), draft_.minQuantity);
  setFieldText(fields_.value(QStringLiteral("usageLimit")), draft_.usageLimit);
  setFieldText(fields_.value(QStringLiteral("usageLimitPerCustomer")), draft_.usageLimitPerCustomer);

  typeLabel_->setText(s("desk.discounts.type"));
  // A discount may carry a type outside the three offered here. fillCombo would then show the
  // first entry, which would be untrue, so the box is hidden; draft_.type itself keeps its value.
  typeBox_->setVisible(discountTypes().contains(draft_.type));
  fillCombo(
      type_,
      {s("desk.discounts.typePercent"), s("desk.discounts.typeAmount", currencyArg), s("desk.discounts.freeDelivery")},
      discountTypes(), draft_.type);
  valueBox_->setVisible(draft_.needsValue());
  prefixes_.value(QStringLiteral("value"))->setText(symbol);
  // A fixed amount has the currency symbol in front and a percentage has % behind, so one field
  // serves both.
  prefixes_.value(QStringLiteral("value"))->setVisible(draft_.isFixed());
  suffixes_.value(QStringLiteral("value"))->setText(QStringLiteral("%"));
  suffixes_.value(QStringLiteral("value"))->setVisible(draft_.isPercentage());
  capBox_->setVisible(draft_.isPercentage());
  // These two are amounts of money under any type, so their symbol is shown without a condition.
  for (const char* amountKey : {"maxDiscountAmount", "minSubtotal"}) {
    QLabel* prefix = prefixes_.value(QString::fromLatin1(amountKey));
    prefix->setText(symbol);
    prefix->show();
  }

  const bool freeDelivery = draft_.type == u"FREE_SHIPPING";
  // Free delivery only hides the scope controls; appliesTo stays in the draft and shows again when
  // the type is changed back.
  appliesBox_->setVisible(!freeDelivery);
  appliesLabel_->setText(s("desk.discounts.appliesTo"));
  fillCombo(appliesTo_,
            {s("desk.discounts.scopeOrder"), s("desk.discounts.scopeProducts"), s("desk.discounts.scopeCategories")},
            discountScopes(), draft_.appliesTo);
  productsBox_->setVisible(draft_.appliesTo == u"PRODUCTS");
  productsLabel_->setText(s("desk.discounts.productsLabel"));
  productsHelp_->setText(s("desk.discounts.productsHint"));
  chooseProducts_->setText(buttonLabel(QStringLiteral("+  ") + s("desk.discounts.chooseProducts")));
  renderChips();
  categories_->setVisible(draft_.appliesTo == u"CATEGORIES");
  categories_->setSelected(draft_.categoryIds);
  // The picker shows this error itself, as no line for categoryIds is filed in errorLines_.
  categories_->setError(errorText(u"categoryIds"));

  const AppColors& colors = themeColorsOrLight();
  const auto showDate = [&](DiscountDateField& f, const std::optional<Instant>& at, const char* label,
                            const char* help) {
    f.label->setText(s(label));
    // A dash keeps the button from being empty, so there is still something to click when no date
    // is set.
    f.value->setText(at ? shortDateTime(*at) : QStringLiteral("—"));
    f.pick->setIcon(glyphIcon(Glyph::calendar, colors.inkMuted, 18));
    setPlainTip(f.pick, s(label));
    f.clear->setIcon(glyphIcon(Glyph::close, colors.inkMuted, 16));
    setPlainTip(f.clear, s("desk.discounts.clear"));
    // Without a date there is nothing to clear, so the button goes away.
    f.clear->setVisible(at.has_value());
    f.help->setText(s(help));
  };
  showDate(starts_, draft_.startsAt, "desk.discounts.starts", "desk.discounts.startsHint");
  showDate(ends_, draft_.endsAt, "desk.discounts.ends", "desk.discounts.endsHint");

  firstOrder_->setTitle(s("desk.discounts.firstOrder"));
  firstOrder_->setHint(s("desk.discounts.firstOrderHint"));
  firstOrder_->setValue(draft_.firstOrderOnly);

  tail_->setLabels(s("desk.cancel"), isNew() ? s("desk.discounts.create") : s("desk.save"));
  showErrors();
}

// Walks over the filed error lines, so an error is shown only if a line was filed under its
// field's name. Lines without an error are emptied and hidden again, which is how a mended fault
// disappears.
void DiscountDialog::showErrors() {
  for (auto it = errorLines_.begin(); it != errorLines_.end(); ++it) {
    const std::optional<QString> text = errorText(it.key());
    it.value()->setText(text.value_or(QString()));
    it.value()->setVisible(text.has_value());
    // Dates and products have an error line but no line edit; the lookup gives null for them and
    // the red frame is skipped.
    if (QLineEdit* edit = fields_.value(it.key())) setInputError(edit, text.has_value());
  }
}

// Rebuilds the chips of the chosen products from the ids in the draft and the names known so far.
void DiscountDialog::renderChips() {
  const PosStrings s = t(this);
  QStringList labels;
  for (const QString& id : draft_.productIds) labels << names_.value(id, s("desk.discounts.unnamedProduct"));
  // Both lists are compared, because loadNames can change a label while the ids stay the same.
  // When neither has changed the chips are kept, which spares rebuilding them on each keystroke.
  if (draft_.productIds == chipIds_ && labels == chipLabels_) return;
  chipIds_ = draft_.productIds;
  chipLabels_ = labels;
  for (QToolButton* chip : chips_) {
    chipRow_->removeWidget(chip);
    // Deleted later and not at once: a click on a chip leads through set() and render() to here,
    // while that chip is still emitting its signal.
    chip->deleteLater();
  }
  chips_.clear();
  const QIcon remove = glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 14);
  for (int i = 0; i < chipIds_.size(); ++i) {
    auto* chip = new QToolButton(chipHolder_);
    chip->setObjectName(QStringLiteral("productChip"));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right to left puts the cross after the name instead of before it.
    chip->setLayoutDirection(Qt::RightToLeft);
    chip->setText(buttonLabel(labels[i]));
    chip->setIcon(remove);
    setPlainTip(chip, labels[i]);
    // Each chip keeps its own copy of the id, since positions shift when another chip is removed.
    const QString id = chipIds_[i];
    connect(chip, &QToolButton::clicked, this, [this, id] {
      QStringList ids = draft_.productIds;
      ids.removeAll(id);
      set(draft_.copyWith({.productIds = ids}), "productIds");
    });
    chipRow_->addWidget(chip);
    chips_.push_back(chip);
  }
  // An empty holder would still take a gap in the column.
  chipHolder_->setVisible(!chips_.empty());
}

// Asks for the names of the products an edited discount already has. A product missing from the
// answer gets no entry in names_, so its chip keeps the substitute label.
QCoro::Task<> DiscountDialog::loadNames() {
  QPointer<DiscountDialog> self(this);
  // A copy, because the user can change the draft while the answer is on its way.
  const QStringList ids = draft_.productIds;
  ProductSelection found;
  try {
    found = co_await loadProductNames(container_.read(apiProvider), ids);
  } catch (const ApiProblem&) {
    // The chips say the product is no longer there.
    co_return;
  }
  if (!self) co_return;
  // Only names are added, never ids, so a product removed during the wait does not come back.
  for (const auto& [id, name] : found) names_.insert(id, name);
  render();
}

QCoro::Task<> DiscountDialog::pickProducts() {
  QPointer<DiscountDialog> self(this);
  ProductSelection initial;
  // A product whose name is not known goes into the chooser under its id, which keeps it ticked
  // there.
  for (const QString& id : draft_.productIds) initial.emplace_back(id, names_.value(id, id));
  const std::optional<ProductSelection> picked = co_await pickDiscountProducts(this, container_, initial);
  // No selection means the chooser was left without confirming, and the draft stays as it was. An
  // empty selection is different: it is a choice, and clears the list.
  if (!self || !picked) co_return;
  QStringList ids;
  for (const auto& [id, name] : *picked) {
    // A chosen id whose name was never known comes back as itself: not a name.
    if (name != id) names_.insert(id, name);
    ids << id;
  }
  set(draft_.copyWith({.productIds = ids}), "productIds");
}

// One task serves both dates: start picks the current value, the title and the field to change.
QCoro::Task<> DiscountDialog::pickDate(bool start) {
  QPointer<DiscountDialog> self(this);
  const std::optional<Instant> current = start ? draft_.startsAt : draft_.endsAt;
  const QString title = t(this)(start ? "desk.discounts.starts" : "desk.discounts.ends");
  const std::optional<Instant> picked = co_await pickShopDateTime(this, current, title);
  // Leaving the picker without a date keeps the old one; taking a date away is the job of the
  // clear button.
  if (!self || !picked) co_return;
  const Instant at = *picked;
  const auto value = [at] { return std::optional<Instant>(at); };
  set(start ? draft_.copyWith({.startsAt = value}) : draft_.copyWith({.endsAt = value}), "endsAt");
}

// Checks the draft, sends it, and closes the dialog with the stored discount. Each early return
// leaves the dialog open with the draft as typed, so the user can correct it and save again.
QCoro::Task<> DiscountDialog::save() {
  QPointer<DiscountDialog> self(this);
  DiscountErrors found = validateDiscount(draft_, isNew());
  if (!found.empty()) {
    // The fresh findings replace the whole old list, so errors left from an earlier attempt do not
    // linger.
    errors_ = std::move(found);
    render();
    co_return;
  }
  // editing_ is read only on the update path, where it holds a discount.
  const KeyedRequest made = isNew() ? discountCreateRequest(draft_) : discountUpdateRequest(editing_->id, draft_);
  const KeyedWrite write = discountWrite(container_.read(apiProvider));
  // Taken before the wait, so the name used below is the one that was sent, even if the draft
  // changes meanwhile.
  const QString typedTitle = draft_.title.trimmed();
  const bool created = isNew();
  const std::optional<Json> record = co_await attemptWrite(write, made);
  // No record means the write did not go through, and the dialog stays open.
  if (!self || !record) co_return;
  std::optional<api::DiscountDto> stored = readDiscount(*record);
  if (!stored) {
    // Already recorded under this key, and the record itself is not at hand: the list shows it
    // once it reloads.
    api::DiscountDto known = editing_.value_or(api::DiscountDto());
    // For a new discount everything but the title is left at its defaults, which is enough for the
    // message below. Callers should not take the other fields of such a discount as stored values.
    known.title = typedTitle;
    stored = std::move(known);
  }
  const PosStrings s = t(this);
  const QString text =
      s(created ? "desk.discounts.created" : "desk.discounts.updated", {{QStringLiteral("name"), stored->title}});
  // Shown on the parent, because this dialog closes two lines further down and would take the
  // message with it.
  showToast(parentWidget() != nullptr ? parentWidget() : this, text, ToastTone::good);
  // Must be set before accept(), which emits finished; the handler in showDiscountDialog reads
  // saved() at that moment.
  saved_ = std::move(stored);
  accept();
}

// Opens the dialog and waits for it without blocking the event loop. The result is the stored
// discount, or nothing when the dialog is cancelled, is destroyed, or has no screen to open on.
QCoro::Task<std::optional<api::DiscountDto>> showDiscountDialog(QWidget* screen, ProviderContainer& container,
                                                                QString currency,
                                                                std::optional<api::DiscountDto> editing) {
  if (screen == nullptr) co_return std::nullopt;
  // Lives in this coroutine and carries the one signal it waits for, so the wait does not depend
  // on the dialog staying alive.
  auto answer = std::make_unique<DialogAnswer>();
  // Shared with the finished handler, so the result outlasts the dialog, which deletes itself
  // after closing.
  auto out = std::make_shared<std::optional<api::DiscountDto>>();
  auto* dialog = new DiscountDialog(screen->window(), container, std::move(currency), std::move(editing));
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [dialog, answered = QPointer<DialogAnswer>(answer.get()), out](int result) {
                     // The discount is copied out before the signal below, since that signal lets
                     // the waiting coroutine go on and read it.
                     if (result == QDialog::Accepted) *out = dialog->saved();
                     if (answered) emit answered->answered(result == QDialog::Accepted);
                   });
  // An editor taken down with its window saved nothing, and the wait ends.
  QObject::connect(dialog, &QObject::destroyed, answer.get(), [answered = QPointer<DialogAnswer>(answer.get())] {
    if (answered) emit answered->answered(false);
  });
  // open() returns at once, unlike exec(), so the wait below is what holds the caller back.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  // Still empty unless the finished handler saw an accepted dialog.
  co_return std::optional<api::DiscountDto>(*out);
}

}  // namespace ivrelt

#include "moc_discount_dialog.cpp"
