/*
 * Lets the user create or edit one category in a modal form and reports to the awaiting caller
 * whether something was saved. Field handlers copy edits into form_ and call touch(), which marks
 * the form as changed and lets render() redraw every label, counter and lock from the state.
 * Saving and resetting go through the commands; success sets the shared saved_ flag before
 * accept(), because closing sends that flag to the caller. A picture is uploaded separately, and
 * saving waits for it. The code after each wait first checks that the dialog still exists.
 */
#include "features/categories/ui/category_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <initializer_list>
#include <utility>

#include "core/api/generated/models/media.h"
#include "core/async/async.h"
#include "core/media/media_uploader.h"
#include "core/media/media_uploader_provider.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/image_loader.h"
#include "core/ui/plain_text.h"
#include "core/ui/problem_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/categories/model/category_tree.h"
#include "features/products/public/product_thumb.h"
#include "features/products/public/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

constexpr int kFormWidth = 620;

// The style is a pointer to a member of TextTheme, so a label names its style and not fixed font
// values. Plain text keeps category names and problem texts from being read as markup.
QLabel* dialogLabel(QWidget* parent, TextStyle TextTheme::*style = &TextTheme::labelLarge) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

QLabel* noteLabel(QWidget* parent) {
  QLabel* label = dialogLabel(parent, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

QPushButton* textButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field would
  // then press one of them. Here Enter is wired by hand, from the name field to the save button.
  button->setAutoDefault(false);
  setUiRole(button, UiRole::textButton);
  return button;
}

// Cuts a multi-line field at its limit as text is typed or pasted.
void limitText(QPlainTextEdit* edit, int limit) {
  // With a limit of 5, pasting "abcdefg" leaves "abcde". The blocker keeps the replacement from
  // calling this handler again, and the cursor is moved because setPlainText() puts it back at the
  // start. Handlers run in the order they were connected, so limitText() has to be called before
  // the form's own textChanged handler is connected: that one then reads the text already cut.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
    const QString text = edit->toPlainText();
    if (text.size() <= limit) return;
    QSignalBlocker blocker(edit);
    edit->setPlainText(text.left(limit));
    edit->moveCursor(QTextCursor::End);
  });
}

ConfirmRequest discardQuestion(const PosStrings& s) {
  return {.confirmLabel = s("m.discard"),
          .title = s("m.unsavedChanges"),
          .body = s("desk.categories.discardBody"),
          .danger = true};
}

// A create may have been stored: closing leaves that unknown.
ConfirmRequest unknownQuestion(const PosStrings& s) {
  return {.confirmLabel = s("form.closeUnknown"),
          .title = s("form.unknownTitle"),
          .body = s("form.unknownBody"),
          .danger = true};
}

// For example "12/80" for 12 characters used out of 80.
QString counterText(int used, int limit) { return QStringLiteral("%1/%2").arg(used).arg(limit); }

// Gives an empty list when the platform offers no file dialogs, which pickImage() treats like a
// choice that was cancelled.
QCoro::Task<std::vector<media::PickedFile>> pickOne(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return {};
  co_return co_await media::MediaUploader::pick(*dialogs, 1);
}

}  // namespace

// Opens the dialog and completes once it has been answered, giving true if a save or a reset
// succeeded. The categories are taken by value because the coroutine suspends, and references to a
// caller's temporaries might not last that long.
QCoro::Task<bool> showCategoryDialog(QWidget* context, ProviderContainer& container, bool canUpload,
                                     std::optional<api::CategoryTreeDto> category,
                                     std::optional<api::CategoryTreeDto> parent) {
  if (context == nullptr) co_return false;
  // The signal object belongs to this coroutine and the dialog just borrows it. It has to live
  // until the dialog has sent its answer.
  auto answer = std::make_unique<DialogAnswer>();
  // Shared with the dialog, so the result can still be read here when the dialog has already
  // deleted itself.
  auto saved = std::make_shared<bool>(false);
  auto* dialog = new CategoryDialog(context->window(), container, canUpload, std::move(category), std::move(parent),
                                    answer.get(), saved);
  // open() returns at once, so the wait below is what holds the caller back, without a nested
  // event loop.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *saved;
}

// form_ is built from the member under_, not from the moved-out parameter. Members are initialised
// in the order of their declaration, so under_ has to be declared ahead of form_.
CategoryDialog::CategoryDialog(QWidget* parent, ProviderContainer& container, bool canUpload,
                               std::optional<api::CategoryTreeDto> category, std::optional<api::CategoryTreeDto> under,
                               DialogAnswer* answer, std::shared_ptr<bool> saved)
    : Live<QDialog>(parent),
      container_(container),
      canUpload_(canUpload),
      under_(std::move(under)),
      answer_(answer),
      saved_(std::move(saved)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)),
      form_(categoryForm(category, under_)) {
  setObjectName(QStringLiteral("categoryDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  commands_ = new CategoryCommands({.client = [&container] { return container.read(apiProvider); },
                                    .invalidator = *invalidator_,
                                    .feedback = *feedback_},
                                   this);
  // A failed save is shown through this signal: the command records the failure and render() puts
  // its text below the fields.
  connect(commands_, &CategoryCommands::failureChanged, this, [this] { render(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(12);
  title_ = dialogLabel(this, &TextTheme::titleLarge);
  outer->addWidget(title_);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setFixedWidth(kFormWidth);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(8);

  shown_ = new SettingSwitch(body);
  shown_->setObjectName(QStringLiteral("categoryShown"));
  // The value is set before the callback is attached, so filling in the stored state cannot mark
  // the form as changed. The text fields do the same by taking their text in the constructor.
  shown_->setValue(form_.active);
  shown_->setOnChanged([this](bool on) {
    form_.active = on;
    touch();
  });
  column->addWidget(shown_);

  nameLabel_ = dialogLabel(body);
  column->addWidget(nameLabel_);
  name_ = new QLineEdit(form_.name, body);
  name_->setObjectName(QStringLiteral("categoryName"));
  name_->setMaxLength(kCategoryNameMax);
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (form_.name == text) return;
    form_.name = text;
    touch();
  });
  column->addWidget(name_);
  auto* nameFoot = new QHBoxLayout;
  nameError_ = dialogLabel(body, &TextTheme::bodySmall);
  nameError_->setObjectName(QStringLiteral("categoryNameError"));
  setInk(nameError_, &AppColors::bad);
  nameCounter_ = noteLabel(body);
  // Keeps the counter on one line beside the error text, which may wrap and takes the remaining
  // width.
  nameCounter_->setWordWrap(false);
  nameFoot->addWidget(nameError_, 1);
  nameFoot->addWidget(nameCounter_);
  column->addLayout(nameFoot);
  useCentral_ = textButton("categoryUseCentral", body);
  connect(useCentral_, &QPushButton::clicked, this, [this] {
    // Setting the field's text runs the textChanged handler above, so form_.name and the changed
    // mark follow without further code here.
    if (const std::optional<QString> central = centralNameOffer(form_)) name_->setText(*central);
  });
  column->addWidget(useCentral_, 0, Qt::AlignLeft);

  parentLabel_ = dialogLabel(body);
  // The parent can be chosen only while creating. An existing category gets a read-only row in
  // place of the combo box, so one of the two pointers stays unset, and fillParents() and render()
  // test for that.
  if (form_.creating()) {
    column->addWidget(parentLabel_);
    parent_ = new QComboBox(body);
    parent_->setObjectName(QStringLiteral("categoryParent"));
    // activated is emitted for a choice made by the user and not for setCurrentIndex(), so
    // refilling the list in fillParents() cannot change the form.
    connect(parent_, &QComboBox::activated, this, [this](int index) {
      const QVariant id = parent_->itemData(index);
      // The top-level entry carries a null QVariant, which becomes "no parent"; the other entries
      // carry a category id.
      form_.parentId = id.isNull() ? std::nullopt : std::optional(id.toString());
      touch();
    });
    column->addWidget(parent_);
  } else {
    parentLabel_->hide();
    parentInfo_ = new InfoRow(QString(), QString(), false, body);
    column->addWidget(parentInfo_);
  }

  auto* pictureRow = new QHBoxLayout;
  pictureRow->setSpacing(12);
  auto* square = new QWidget(body);
  square->setFixedSize(72, 72);
  picture_ = new ProductThumb(new ImageLoader({}, this), 72, square);
  uploading_ = new Spinner(square, 28);
  // Centres the spinner on the picture: (72 - 28) / 2 = 22.
  uploading_->move(22, 22);
  uploading_->hide();
  pictureRow->addWidget(square, 0, Qt::AlignTop);
  auto* pictureText = new QVBoxLayout;
  imageLabel_ = dialogLabel(body);
  imageHint_ = noteLabel(body);
  pictureText->addWidget(imageLabel_);
  pictureText->addWidget(imageHint_);
  auto* pictureButtons = new QHBoxLayout;
  choose_ = textButton("categoryChooseImage", body);
  connect(choose_, &QPushButton::clicked, this, [this] { runDetached(pickImage()); });
  removeImage_ = textButton("categoryRemoveImage", body);
  connect(removeImage_, &QPushButton::clicked, this, [this] {
    form_.imageId.reset();
    form_.imageUrl.reset();
    touch();
  });
  pictureButtons->addWidget(choose_);
  pictureButtons->addWidget(removeImage_);
  pictureButtons->addStretch(1);
  pictureText->addLayout(pictureButtons);
  pictureRow->addLayout(pictureText, 1);
  column->addLayout(pictureRow);

  descriptionLabel_ = dialogLabel(body);
  column->addWidget(descriptionLabel_);
  description_ = new QPlainTextEdit(form_.description, body);
  description_->setObjectName(QStringLiteral("categoryDescription"));
  description_->setTabChangesFocus(true);
  const int line = description_->fontMetrics().lineSpacing();
  // The field grows between three and eight lines of text plus 16 pixels: with a line spacing of
  // 20 that is 76 to 176.
  description_->setMinimumHeight(line * 3 + 16);
  description_->setMaximumHeight(line * 8 + 16);
  limitText(description_, kCategoryDescriptionMax);
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    // QPlainTextEdit also emits textChanged for changes of formatting. Without this comparison,
    // such a signal would mark an untouched form as changed and cause a needless question on
    // closing.
    if (form_.description == description_->toPlainText()) return;
    form_.description = description_->toPlainText();
    touch();
  });
  column->addWidget(description_);
  descriptionCounter_ = noteLabel(body);
  column->addWidget(descriptionCounter_, 0, Qt::AlignRight);

  seoHeading_ = dialogLabel(body, &TextTheme::titleSmall);
  column->addSpacing(8);
  column->addWidget(seoHeading_);
  seoHint_ = noteLabel(body);
  column->addWidget(seoHint_);
  seoTitleLabel_ = dialogLabel(body);
  column->addWidget(seoTitleLabel_);
  seoTitle_ = new QLineEdit(form_.seoTitle, body);
  seoTitle_->setObjectName(QStringLiteral("categorySeoTitle"));
  seoTitle_->setMaxLength(kCategorySeoTitleMax);
  connect(seoTitle_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.seoTitle = text;
    touch();
  });
  column->addWidget(seoTitle_);
  seoTitleNote_ = noteLabel(body);
  column->addWidget(seoTitleNote_);
  seoDescriptionLabel_ = dialogLabel(body);
  column->addWidget(seoDescriptionLabel_);
  seoDescription_ = new QPlainTextEdit(form_.seoDescription, body);
  seoDescription_->setObjectName(QStringLiteral("categorySeoDescription"));
  seoDescription_->setTabChangesFocus(true);
  seoDescription_->setFixedHeight(line * 3 + 16);
  limitText(seoDescription_, kCategorySeoDescriptionMax);
  connect(seoDescription_, &QPlainTextEdit::textChanged, this, [this] {
    if (form_.seoDescription == seoDescription_->toPlainText()) return;
    form_.seoDescription = seoDescription_->toPlainText();
    touch();
  });
  column->addWidget(seoDescription_);
  seoDescriptionNote_ = noteLabel(body);
  column->addWidget(seoDescriptionNote_);
  keywordsLabel_ = dialogLabel(body);
  column->addWidget(keywordsLabel_);
  keywords_ = new QLineEdit(form_.keywords, body);
  keywords_->setObjectName(QStringLiteral("categoryKeywords"));
  connect(keywords_, &QLineEdit::textChanged, this, [this](const QString& text) {
    form_.keywords = text;
    touch();
  });
  column->addWidget(keywords_);
  keywordsNote_ = noteLabel(body);
  column->addWidget(keywordsNote_);
  failure_ = dialogLabel(body, &TextTheme::bodyMedium);
  failure_->setObjectName(QStringLiteral("categoryFailure"));
  setInk(failure_, &AppColors::bad);
  column->addWidget(failure_);
  column->addStretch(1);
  scroll->setWidget(body);
  // The form has a fixed width and no horizontal scroll bar, so the area is 24 pixels wider, 644
  // in all, to leave room for the vertical bar.
  scroll->setMinimumWidth(kFormWidth + 24);
  outer->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  reset_ = textButton("categoryReset", this);
  connect(reset_, &QPushButton::clicked, this, [this] { runDetached(resetToShared()); });
  actions->addWidget(reset_);
  actions->addStretch(1);
  cancel_ = textButton("categoryCancel", this);
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  actions->addWidget(cancel_);
  // The button runs save() as a task and counts as busy meanwhile; reject() relies on that to keep
  // the dialog open.
  save_ = new BusyButton(
      QString(), [this] { return save(); }, {}, {}, this);
  save_->setObjectName(QStringLiteral("categorySave"));
  save_->setAutoDefault(false);
  setUiRole(save_, UiRole::filledButton);
  actions->addWidget(save_);
  outer->addLayout(actions);
  // click() does nothing on a disabled button, so Enter in the name field obeys the same locks as
  // the mouse.
  connect(name_, &QLineEdit::returnPressed, save_, &QPushButton::click);
  // finished comes after accept() as well as after reject(). Clearing answer_ keeps the
  // destructor, which follows because of WA_DeleteOnClose, from answering a second time.
  connect(this, &QDialog::finished, this, [this](int) {
    if (answer_) emit answer_->answered(*saved_);
    answer_ = nullptr;
  });

  watch_ = new Watch(this, container_);
  watch_->on(
      categoriesProvider, [this](const auto&) { render(); }, true);
  name_->setFocus();
  render();
}

// Covers a dialog destroyed without being closed, for instance along with its parent window.
// Without an answer, showCategoryDialog() would go on waiting.
CategoryDialog::~CategoryDialog() {
  if (answer_) emit answer_->answered(*saved_);
}

// Called for edits by the user. changed_ is not cleared again, so typing something and taking it
// back still leads to the discard question.
void CategoryDialog::touch() {
  changed_ = true;
  render();
}

void CategoryDialog::reject() {
  // While a save runs its answer decides what the dialog shows: it cannot be closed.
  if (asking_ || save_->busy()) return;
  // The Cancel button, Escape and the window's close button all arrive in reject(), so overriding
  // it puts the same question before each of these ways out.
  runDetached(cancel());
}

QCoro::Task<> CategoryDialog::cancel() {
  QPointer<CategoryDialog> self(this);
  // An untouched form closes without a question. A create with an unknown outcome asks even so,
  // and its question goes before the one about discarding, since the category may already exist.
  if (changed_ || commands_->createPending()) {
    asking_ = true;
    const ConfirmRequest question = commands_->createPending() ? unknownQuestion(t(this)) : discardQuestion(t(this));
    const bool sure = co_await feedback_->confirm(question);
    // The dialog can be destroyed while the question is open, so the check has to come before
    // asking_ or any other member is touched.
    if (!self) co_return;
    asking_ = false;
    if (!sure) co_return;
  }
  // The base version is named on purpose: a plain reject() would come back to the override above
  // and start the question again.
  QDialog::reject();
}

QCoro::Task<> CategoryDialog::save() {
  QPointer<CategoryDialog> self(this);
  // From the first attempt to save, render() may show the missing-name error; before that, a new
  // and still empty form does not greet the user with one. A name of three spaces counts as
  // missing, because the text is trimmed.
  nameChecked_ = true;
  if (form_.name.trimmed().isEmpty()) {
    render();
    name_->setFocus();
    co_return;
  }
  render();
  const bool ok = co_await commands_->save(form_);
  // After a failure the dialog stays open with the user's input, ready for another attempt.
  if (!self || !ok) co_return;
  *saved_ = true;
  accept();
}

QCoro::Task<> CategoryDialog::resetToShared() {
  // Resetting applies to a stored category; a form that is still creating one has nothing to
  // reset.
  if (!form_.category) co_return;
  QPointer<CategoryDialog> self(this);
  const bool ok = co_await commands_->reset(*form_.category);
  if (!self || !ok) co_return;
  *saved_ = true;
  accept();
}

// Lets the user pick one file, previews it from disk while it uploads, and then puts the stored
// picture's id and address into the form. The category itself changes only with the next save.
QCoro::Task<> CategoryDialog::pickImage() {
  QPointer<CategoryDialog> self(this);
  const std::vector<media::PickedFile> files = co_await pickOne(container_);
  if (!self || files.empty()) co_return;
  // A set upload_ is the sign that an upload is running: render() then shows the local file and
  // the spinner and disables choosing and saving. It has to be set before touch(), which does the
  // drawing.
  upload_ = std::make_shared<media::PendingUpload>(files.front());
  touch();
  const std::shared_ptr<media::PendingUpload> upload = upload_;
  try {
    const std::shared_ptr<media::MediaUploader> uploader = container_.read(media::mediaUploaderProvider);
    const api::MediaDto stored = co_await uploadCategoryPicture(uploader, upload);
    if (!self) co_return;
    // The form is changed only after the upload has succeeded, so a failure leaves the earlier
    // picture in place.
    form_.imageId = stored.id;
    form_.imageUrl = stored.url;
  } catch (...) {
    if (!self) co_return;
    showProblem(this, std::current_exception());
  }
  // Reached after success and after failure alike. Without it the spinner would stay and saving
  // would remain disabled.
  upload_.reset();
  render();
}

// Fills the parent list from the loaded tree. It runs with each render(), also before the tree has
// arrived; then the list holds just the top-level entry, and the watch on the provider leads back
// here later.
void CategoryDialog::fillParents() {
  if (parent_ == nullptr) return;
  const AsyncValue<std::vector<api::CategoryTreeDto>>& value = container_.read(categoriesProvider);
  const std::vector<api::CategoryTreeDto>* tree = value.valueOrPrevious();
  const int tops = tree ? int(tree->size()) : 0;
  // Made afresh only when the number of top-level categories changes, so a choice stays put.
  if (tops == parentsFor_ && parent_->count() > 0) {
    parent_->setItemText(0, t(this)("desk.categories.topLevel"));
    return;
  }
  // Remembers for how many top-level categories the list was made. The test of count() above makes
  // sure of the first filling, even when that number is zero.
  parentsFor_ = tops;
  QSignalBlocker blocker(parent_);
  parent_->clear();
  parent_->addItem(t(this)("desk.categories.topLevel"), QVariant());
  int current = 0;
  if (tree) {
    for (const TreeEntry& entry : flattenTree(*tree)) {
      // Two en spaces per level show the depth, so an entry at depth 2 gets four in front of its
      // name. The id goes along as item data, for the activated handler.
      parent_->addItem(QString(entry.depth * 2, QChar(0x2002)) + entry.category->name, entry.category->id);
      // Finds the form's parent again in the new list, which keeps a choice made earlier, or the
      // parent the dialog was opened with, selected after refilling.
      if (form_.parentId && entry.category->id == *form_.parentId) current = parent_->count() - 1;
    }
  }
  parent_->setCurrentIndex(current);
}

// Brings the widgets in line with form_, the upload and the commands' state. It does not write the
// edited text back into the fields, so it can run on each keystroke without moving the cursor.
void CategoryDialog::render() {
  const PosStrings s = t(this);
  title_->setText(dialogTitle(s, form_.category, under_));
  setWindowTitle(title_->text());
  shown_->setTitle(s("desk.categories.shown"));
  shown_->setHint(s("desk.categories.shownHint"));
  nameLabel_->setText(s("m.nameLabel"));
  nameCounter_->setText(counterText(int(name_->text().size()), kCategoryNameMax));
  nameError_->setText(nameChecked_ && form_.name.trimmed().isEmpty() ? s("desk.categories.nameRequired") : QString());
  nameError_->setVisible(!nameError_->text().isEmpty());
  setInputError(name_, nameError_->isVisible());
  // The offer is worked out anew on each pass, so the button comes and goes as the name is edited.
  const std::optional<QString> central = centralNameOffer(form_);
  useCentral_->setVisible(central.has_value());
  if (central) useCentral_->setText(buttonLabel(s("desk.categories.useCentral", {{"name", *central}})));
  parentLabel_->setText(s("desk.categories.parent"));
  fillParents();
  if (parentInfo_) {
    parentInfo_->setLabel(s("desk.categories.parent"));
    QString parentName = s("desk.categories.topLevel");
    const std::vector<api::CategoryTreeDto>* tree = container_.read(categoriesProvider).valueOrPrevious();
    // The category carries just its parent's id, so the name is looked up in the loaded tree. A
    // category without a parent keeps the top-level text.
    if (tree && form_.category && form_.category->parentId) {
      for (const TreeEntry& entry : flattenTree(*tree)) {
        if (entry.category->id == *form_.category->parentId) parentName = entry.category->name;
      }
    }
    parentInfo_->setValue(parentName);
  }
  // The picture has one source at a time: the local file while upload_ is set, otherwise the
  // address taken from the form. The other one is cleared.
  picture_->setUrl(upload_ ? std::nullopt : shownPicture(form_));
  picture_->setFile(upload_ ? std::optional(upload_->file.path) : std::nullopt);
  uploading_->setVisible(upload_ != nullptr);
  imageLabel_->setText(s("desk.categories.image"));
  imageHint_->setText(
      s(form_.shared() && !form_.imageId ? "desk.categories.imageShared" : "desk.categories.imageHint"));
  choose_->setVisible(canUpload_);
  choose_->setEnabled(upload_ == nullptr);
  choose_->setText(buttonLabel(s(form_.imageId ? "desk.categories.replaceImage" : "desk.categories.chooseImage")));
  removeImage_->setVisible(canUpload_ && form_.imageId.has_value());
  removeImage_->setText(buttonLabel(s("desk.categories.removeImage")));
  descriptionLabel_->setText(s("m.descriptionLabel"));
  descriptionCounter_->setText(counterText(int(form_.description.size()), kCategoryDescriptionMax));
  seoHeading_->setText(s("desk.categories.seo"));
  seoHint_->setText(seoHint(s, form_));
  seoTitleLabel_->setText(s("desk.categories.seoTitle"));
  seoTitleNote_->setText(s("desk.categories.seoTitleHint") + QStringLiteral(" · ") +
                         counterText(int(seoTitle_->text().size()), kCategorySeoTitleMax));
  seoDescriptionLabel_->setText(s("desk.categories.seoDescription"));
  seoDescriptionNote_->setText(s("desk.categories.seoDescriptionHint") + QStringLiteral(" · ") +
                               counterText(int(form_.seoDescription.size()), kCategorySeoDescriptionMax));
  keywordsLabel_->setText(s("desk.categories.keywords"));
  keywordsNote_->setText(s("desk.categories.keywordsHint"));
  const std::optional<ApiProblem>& failure = commands_->failure();
  failure_->setText(failure ? describeProblem(s, *failure) : QString());
  failure_->setVisible(failure.has_value());
  reset_->setVisible(form_.shared());
  reset_->setText(buttonLabel(s("desk.categories.reset")));
  cancel_->setText(buttonLabel(s("desk.cancel")));
  // A create whose outcome is unknown goes again as it went out: nothing may change it meanwhile.
  const bool frozen = commands_->createPending();
  // Read-only rather than disabled, so the text that was sent can still be selected and scrolled
  // while the outcome is open.
  for (QLineEdit* line : {name_, seoTitle_, keywords_}) line->setReadOnly(frozen);
  for (QPlainTextEdit* text : {description_, seoDescription_}) text->setReadOnly(frozen);
  // parent_ is null when an existing category is edited, hence the test.
  for (QWidget* w : std::initializer_list<QWidget*>{shown_, parent_, useCentral_, removeImage_})
    if (w != nullptr) w->setEnabled(!frozen);
  choose_->setEnabled(upload_ == nullptr && !frozen);
  save_->setLabel(buttonLabel(s(frozen ? "form.tryAgain" : "desk.save")));
  // form_.imageId is set when the upload ends, so saving earlier would send the form without the
  // new picture. A pending create does not disable the button, because pressing it is how the
  // request is tried again.
  save_->setEnabled(upload_ == nullptr);
}

}  // namespace ivrelt

#include "moc_category_dialog.cpp"
