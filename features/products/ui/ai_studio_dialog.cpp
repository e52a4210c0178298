/*
 * Runs two modal dialogs as coroutines: the studio, which turns photos or a link into a product
 * draft, and a one-line text prompt. The waiting function makes a DialogAnswer and a shared
 * result, opens the dialog and waits for the answered signal; the dialog writes the result first,
 * then emits, and does so once. In the studio the fields feed AiStudio, whose changed signal
 * redraws the dialog through render(), while its callbacks deliver the draft or a failure.
 * showAiStudio() then puts the draft in a provider slot and opens the new product page.
 */
#include "features/products/ui/ai_studio_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "app/router/routes.h"
#include "core/async/async.h"
#include "core/media/media_uploader_provider.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/products/ui/photo_grid.h"
#include "features/products/ui/products_screen.h"

namespace ivrelt {

namespace {

const char* const kSparkle = "M 12 3 L 13.5 10.5 L 21 12 L 13.5 13.5 L 12 21 L 10.5 13.5 L 3 12 L 10.5 10.5 Z";
// Indexed by the step number; for a link render() replaces the first text.
const char* const kStepKeys[] = {"m.aiStepLooking", "m.aiStepWriting", "m.aiStepVariants"};

QPixmap glyphOf(const char* path, int size, const QColor& color) {
  return paintedPixmap(size, 2.0, [&](QPainter& p, const QRectF& box) { paintGlyphPath(p, path, box, color); });
}

// Without file dialogs on the platform the picker still works but gives no files, as if nothing
// had been chosen. The captured pointer is read before the wait begins, which matters because a
// coroutine lambda's captures live in the lambda object and not in the coroutine.
PickPhotos pickerOf(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  return [dialogs](int limit) -> QCoro::Task<std::vector<media::PickedFile>> {
    if (dialogs == nullptr) co_return {};
    co_return co_await media::MediaUploader::pick(*dialogs, limit);
  };
}

}  // namespace

AiStudioDialog::AiStudioDialog(QWidget* parent, ProviderContainer& container, AiMode mode, DialogAnswer* answer,
                               std::shared_ptr<std::optional<ProductDraft>> result)
    : Live<QDialog>(parent), answer_(answer), result_(std::move(result)) {
  setObjectName(QStringLiteral("aiStudio"));
  // The dialog deletes itself on closing, so what it gives back must live outside it: the result
  // is shared with the waiting coroutine, which also owns the DialogAnswer.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  ProviderContainer* shared = &container;
  // The service and the language are given as functions, so the studio can ask for the current
  // ones instead of keeping those of the opening. They use the container by pointer, so it has to
  // outlive the dialog.
  studio_ =
      new AiStudio(mode,
                   {.api = [shared] { return shared->read(apiProvider); },
                    .language = [this] { return t(this).isBangla() ? QStringLiteral("bn") : QStringLiteral("en"); },
                    .scheduler = container.read(screenSchedulerProvider)},
                   this);
  auto* frame = new ScrollDialogFrame(this, {.width = 560, .spacing = 12});
  QVBoxLayout* column = frame->bodyColumn();
  pages_ = new QStackedWidget(frame->body());
  column->addWidget(pages_);

  auto* form = new QWidget(pages_);
  auto* formColumn = new QVBoxLayout(form);
  formColumn->setContentsMargins(0, 0, 0, 0);
  formColumn->setSpacing(12);
  if (mode == AiMode::photo) {
    intro_ = plainTextLabel(form);
    intro_->setWordWrap(true);
    formColumn->addWidget(intro_);
    pictures_ = new ImageLoader({}, this);
    const std::shared_ptr<media::MediaUploader> uploader = container.read(media::mediaUploaderProvider);
    photos_ = new PhotoGridModel({.max = kStudioPhotoMax,
                                  .folder = QStringLiteral("products"),
                                  .enabled = true,
                                  .pick = pickerOf(container),
                                  .uploadAll = uploadAllWith(uploader)},
                                 this);
    // Both sides get the same list: the studio as the input of its request, the grid's model as
    // what the tiles show.
    photos_->onChanged = [this](const PhotoList& list) {
      studio_->setPhotos(list);
      photos_->setPhotos(list);
    };
    grid_ = new PhotoGrid(photos_, pictures_, form);
    formColumn->addWidget(grid_);
    noteLabel_ = plainTextLabel(form);
    formColumn->addWidget(noteLabel_);
    note_ = new QPlainTextEdit(form);
    note_->setObjectName(QStringLiteral("aiStudioNote"));
    // Room for three lines and 16 pixels around them: a line spacing of 17 gives 67 pixels.
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 16);
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { studio_->setNote(note_->toPlainText()); });
    formColumn->addWidget(note_);
  } else {
    // Link mode makes only this label and the field. The intro, the hint, the note and the photo
    // grid stay null, which is why render() tests the first two before using them.
    noteLabel_ = plainTextLabel(form);
    formColumn->addWidget(noteLabel_);
    link_ = new QLineEdit(form);
    link_->setObjectName(QStringLiteral("aiStudioLink"));
    link_->setPlaceholderText(QStringLiteral("https://"));
    link_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    connect(link_, &QLineEdit::textChanged, this, [this](const QString& text) { studio_->setLink(text); });
    formColumn->addWidget(link_);
  }
  review_ = plainTextLabel(form);
  review_->setWordWrap(true);
  formColumn->addWidget(review_);
  if (mode == AiMode::photo) {
    hint_ = plainTextLabel(form);
    hint_->setObjectName(QStringLiteral("aiStudioHint"));
    hint_->setWordWrap(true);
    formColumn->addWidget(hint_);
  }
  pages_->addWidget(form);

  auto* progress = new QWidget(pages_);
  auto* progressColumn = new QVBoxLayout(progress);
  progressColumn->setSpacing(14);
  sparkle_ = new QLabel(progress);
  progressColumn->addWidget(sparkle_, 0, Qt::AlignHCenter);
  for (int i = 0; i < 3; ++i) {
    auto* row = new QWidget(progress);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(row);
    mark->setObjectName(QStringLiteral("aiStepMark"));
    auto* text = plainTextLabel(row);
    line->addWidget(mark);
    line->addWidget(text, 1);
    // render() finds this effect through the parent of the step's text label, so the label has to
    // stay a direct child of the row that carries the effect.
    auto* fade = new QGraphicsOpacityEffect(row);
    fade->setOpacity(1.0);
    row->setGraphicsEffect(fade);
    marks_.push_back(mark);
    steps_.push_back(text);
    progressColumn->addWidget(row);
  }
  pages_->addWidget(progress);

  actions_ = new BusyActionRow(this, QStringLiteral("aiStudioCancel"), QStringLiteral("aiStudioGo"));
  frame->addFoot(actions_);
  connect(actions_->cancelButton(), &QPushButton::clicked, this, [this] {
    studio_->cancel();
    finish(false);
  });
  if (link_ != nullptr) {
    // Enter starts the request only when the link is ready.
    connect(link_, &QLineEdit::returnPressed, this, [this] {
      if (studio_->inputReady() && !studio_->running()) actions_->trigger();
    });
  }
  // The draft is stored before finish(), whose signal is what lets the waiting coroutine go on and
  // read it.
  studio_->onDraft = [this](const ProductDraft& draft) {
    *result_ = draft;
    finish(true);
  };
  // A failure gives no answer: the dialog stays open and the caller keeps waiting until a draft
  // comes or the dialog is closed.
  studio_->onFailure = [this](const StudioFailure& failure) {
    if (failure.toast) {
      showToast(this, *failure.toast, ToastTone::bad);
    } else {
      showProblem(this, failure.problem);
    }
  };
  connect(studio_, &AiStudio::changed, this, [this] { render(); });
  // Covers the ways out that do not go through the Cancel button, such as Escape. After an answer
  // has been given it changes nothing.
  connect(this, &QDialog::finished, this, [this] {
    studio_->cancel();
    finish(false);
  });
  if (link_ != nullptr) link_->setFocus();
  render();
}

// When the dialog is destroyed along with its parent window no finished signal comes, and the
// coroutine would wait for good without this answer. The studio is a child object and is deleted
// only after this body, so it can still be called here.
AiStudioDialog::~AiStudioDialog() {
  studio_->cancel();
  finish(false);
}

QPushButton* AiStudioDialog::cancelButton() const { return actions_->cancelButton(); }

QPushButton* AiStudioDialog::actionButton() const { return actions_->actionButton(); }

// The first call decides and later ones return at once. On Cancel, finish(false) emits the answer
// and closes the dialog, the closing emits finished, and that calls finish(false) again. The flag
// is therefore set before anything else, which also keeps answer_ from being used after the
// waiting coroutine has let it go.
void AiStudioDialog::finish(bool withDraft) {
  if (answered_) return;
  answered_ = true;
  if (!withDraft) result_->reset();
  if (answer_ != nullptr) emit answer_->answered(withDraft);
  if (isVisible()) close();
}

void AiStudioDialog::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const bool photo = studio_->mode() == AiMode::photo;
  setWindowTitle(strings(photo ? "m.fromPhoto" : "m.fromLink"));
  if (auto* frame = findChild<ScrollDialogFrame*>()) frame->setTitle(windowTitle());
  if (intro_ != nullptr) intro_->setText(strings("desk.products.fromPhotoBody"));
  noteLabel_->setText(strings(photo ? "m.noteLabel" : "m.productUrl"));
  review_->setText(strings("m.reviewDraftBody"));
  setTextStyle(review_, &TextTheme::bodySmall);
  setInk(review_, &AppColors::inkMuted);
  if (hint_ != nullptr) {
    const StudioHint hint = studio_->hint();
    hint_->setVisible(hint != StudioHint::none);
    hint_->setText(hint == StudioHint::failed ? strings("m.aiUploadFailedHint") : strings("m.aiWaitingUploads"));
    setTextStyle(hint_, &TextTheme::bodySmall);
    setInk(hint_, hint == StudioHint::failed ? &AppColors::bad : &AppColors::inkMuted);
  }
  actions_->setLabels(strings("desk.cancel"), strings(photo ? "m.generate" : "m.importLink"));
  actions_->actionButton()->setIcon(QIcon(glyphOf(kSparkle, 18, colors.onBrand)));
  // The action is stored in the button row and could run late; the weak pointer turns a run after
  // the studio is gone into nothing. While the input is not ready, or a request is running, the
  // action is taken away again.
  QPointer<AiStudio> studio(studio_);
  if (studio_->inputReady() && !studio_->running()) {
    actions_->setAction([studio]() -> QCoro::Task<> {
      if (studio) co_await studio->generate();
    });
  } else {
    actions_->setAction({});
  }
  actions_->actionButton()->setVisible(!studio_->running());

  // A negative step shows the form, any other the progress page. At step 1 the first row is marked
  // done, the second current and the third next.
  const int step = studio_->step();
  pages_->setCurrentIndex(step >= 0 ? 1 : 0);
  sparkle_->setPixmap(glyphOf(kSparkle, 56, colors.brand));
  for (int i = 0; i < 3; ++i) {
    // A link is read, not looked at as photos.
    steps_[std::size_t(i)]->setText(strings(i == 0 && !photo ? "m.aiStepReadingLink" : kStepKeys[i]));
    const char* mark = i < step ? "O 12 12 9 M 8 12 L 11 15 L 16 9" : i == step ? "A 12 12 8 90 270" : "O 12 12 8";
    marks_[std::size_t(i)]->setPixmap(glyphOf(mark, 20, i <= step ? colors.brand : colors.inkMuted));
    marks_[std::size_t(i)]->setProperty("step", i < step ? "done" : i == step ? "current" : "next");
    auto* fade = static_cast<QGraphicsOpacityEffect*>(steps_[std::size_t(i)]->parentWidget()->graphicsEffect());
    const qreal target = i <= step ? 1.0 : 0.35;
    // Rows start at full opacity, so step 0 fades the second and third to 0.35, and step 1 brings
    // the second back to 1.0. A row already at its target is left alone, or each redraw would
    // start another animation. The animation belongs to the effect and deletes itself when it
    // stops.
    if (step >= 0 && !qFuzzyCompare(fade->opacity(), target)) {
      auto* animation = new QPropertyAnimation(fade, "opacity", fade);
      animation->setDuration(300);
      animation->setEndValue(target);
      animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
}

// The dialog hangs on the whole window of the given widget, and a null widget gives no draft at
// once. The result is copied out after the answer, when the dialog may already be closing.
QCoro::Task<std::optional<ProductDraft>> runAiStudio(QWidget* context, ProviderContainer& container, AiMode mode) {
  if (context == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<ProductDraft>>();
  auto* dialog = new AiStudioDialog(context->window(), container, mode, answer.get(), result);
  dialog->open();
  // open() does not run an event loop of its own, so the coroutine is already waiting here before
  // any click is handled and cannot miss the signal.
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<ProductDraft>(*result);
}

QCoro::Task<> showAiStudio(QPointer<QWidget> screen, ProviderContainer& container, AiMode mode, OpenRoute open) {
  if (!screen) co_return;
  ProviderContainer* shared = &container;
  QCoro::Task<std::optional<ProductDraft>> studio = runAiStudio(screen, container, mode);
  const std::optional<ProductDraft> draft = co_await std::move(studio);
  // The screen may have gone while the dialog was open, so it is tested again after the wait; its
  // draft is then dropped.
  if (!draft || !screen) co_return;
  // Stored before the navigation, so the draft is in its slot by the time the new page is built.
  // Without an open callback it just stays there.
  shared->read(productDraftSlotProvider)->put(*draft);
  if (open) open(QStringLiteral("/products/new"));
}

namespace {

// Answers once, like the studio's dialog: Save, Enter, Cancel, closing and destruction all end in
// respond(), and the first of them counts.
class PromptDialog : public Live<QDialog> {
 public:
  PromptDialog(QWidget* parent, const QString& title, const QString& initial, DialogAnswer* reply,
               std::shared_ptr<std::optional<QString>> result)
      : Live<QDialog>(parent), answer_(reply), result_(std::move(result)) {
    setObjectName(QStringLiteral("promptDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    auto* frame = new ScrollDialogFrame(this, {.width = 428, .spacing = 12});
    frame->setTitle(title);
    field_ = new QLineEdit(frame->body());
    field_->setObjectName(QStringLiteral("promptField"));
    field_->setFixedWidth(380);
    field_->setText(initial);
    frame->bodyColumn()->addWidget(field_);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("promptCancel"));
    setUiRole(cancel_, UiRole::textButton);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("promptSave"));
    setUiRole(save_, UiRole::filledButton);
    frame->addButton(cancel_);
    frame->addButton(save_);
    connect(cancel_, &QPushButton::clicked, this, [this] { respond(false); });
    connect(save_, &QPushButton::clicked, this, [this] { respond(true); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { respond(true); });
    connect(this, &QDialog::finished, this, [this] { respond(false); });
    field_->setFocus();
    render();
  }
  ~PromptDialog() override { respond(false); }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    cancel_->setText(buttonLabel(strings("desk.cancel")));
    save_->setText(buttonLabel(strings("desk.save")));
  }

 private:
  // The text is read before the field is detached below, and a second call returns before touching
  // the field. "  Red  " is stored as "Red". Spaces alone leave the result empty even on Save, so
  // the caller gets none, just as after Cancel.
  void respond(bool withText) {
    if (answered_) return;
    answered_ = true;
    const QString text = field_->text().trimmed();
    if (withText && !text.isEmpty()) *result_ = text;
    // The field outlives the closing, as every dialog's text controllers do.
    field_->setParent(nullptr);
    // Without a parent the field is no longer deleted with the dialog, so it has to be handed on
    // here.
    disposeAfterDialog({field_});
    if (answer_ != nullptr) emit answer_->answered(withText);
    if (isVisible()) close();
  }

  QLineEdit* field_;
  QPushButton* cancel_;
  QPushButton* save_;
  DialogAnswer* answer_;
  std::shared_ptr<std::optional<QString>> result_;
  bool answered_ = false;
};

}  // namespace

// Title and initial text are taken by value, so the coroutine has its own copies. A null context
// gives none without showing anything.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString title, QString initial) {
  if (context == nullptr) co_return std::nullopt;
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<QString>>();
  auto* dialog = new PromptDialog(context->window(), title, initial, answer.get(), result);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<QString>(*result);
}

}  // namespace ivrelt

#include "moc_ai_studio_dialog.cpp"
