/*
 * Runs a dialog that gathers pictures and pasted text, has a model send them off to be read, and
 * hands back the order that was read, or nothing. User actions go to the OrderExtraction model;
 * its changed signal leads to refresh, which redraws the chips and the missing-key notice from the
 * model, while render sets the wording first. The answer travels in two parts: a shared optional
 * holds the order, and a DialogAnswer signal wakes the waiting showAiFillDialog. The order must
 * therefore be stored before the dialog closes, because closing is what sends the signal.
 */
#include "features/orders/ui/order_extraction_dialog.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include "app/router/router_provider.h"
#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/orders/model/order_extraction.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Used both as the fixed width of the scrolled content and as the base for the longest chip name,
// so the two change together.
constexpr int kExtractionWidth = 560;
// A picture frame with a hill and the sun.
constexpr const char* kPicturePath = "R 3 5 18 14 2 M 3 16 L 9 11 L 14 15 L 17 12 L 21 16 O 16 9 1.5";

// A chosen picture: its name, cut when long, and the mark that removes it.
class FileChip : public QFrame {
 public:
  FileChip(OrderExtraction* model, QWidget* parent) : QFrame(parent), model_(model) {
    setObjectName(QStringLiteral("shotChip"));
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 2, 2);
    auto* icon = new QLabel(this);
    icon->setPixmap(paintedPixmap(16, devicePixelRatioF(), [](QPainter& p, const QRectF& box) {
      paintGlyphPath(p, kPicturePath, box, themeColorsOrLight().inkMuted);
    }));
    row->addWidget(icon);
    name_ = new ElidedLabel(QString(), this);
    // 560 - 80 leaves the name at most 480 pixels, with the rest of the width for the icon, the
    // remove button and the margins.
    name_->setMaximumWidth(kExtractionWidth - 80);
    row->addWidget(name_, 1);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("shotChipRemove"));
    remove_->setAutoRaise(true);
    remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 14));
    // The index is read from the field at the moment of the click, not captured when the chip is
    // built, so a chip that setFile has moved to another place removes the right file.
    connect(remove_, &QToolButton::clicked, this, [this] { model_->removeFile(index_); });
    row->addWidget(remove_);
  }
  // Called for the chips on each refresh. The index must be written again each time, since
  // removing an earlier file shifts the later ones down by one.
  void setFile(const PosStrings& s, const media::PickedFile& file, int index) {
    index_ = index;
    name_->setFullText(pickedFileLabel(file.path));
    setPlainTip(remove_, s("m.a11yRemove"));
  }
  QString shownName() const { return name_->fullText(); }

 private:
  OrderExtraction* model_;
  int index_ = 0;
  ElidedLabel* name_;
  QToolButton* remove_;
};

}  // namespace

OrderExtractionDialog::OrderExtractionDialog(ProviderContainer& container, QWidget* parent, DialogAnswer* answer,
                                             std::shared_ptr<std::optional<api::ExtractedOrderDto>> result)
    : Live<QDialog>(parent), container_(container), answer_(answer), result_(std::move(result)) {
  setObjectName(QStringLiteral("aiFillDialog"));
  // The dialog deletes itself once closed, so code that resumes after a co_await has to check that
  // it still exists before touching a member.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  feedback_ = std::make_shared<WidgetFeedback>(this);
  ProviderContainer* shared = &container_;
  OrderExtractionDeps deps;
  // The client is looked up when the model asks for it, not once while the dialog is being built.
  deps.client = [shared] { return shared->read(apiProvider); };
  deps.feedback = feedback_;
  model_ = new OrderExtraction(std::move(deps), this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 16);
  outer->setSpacing(12);
  title_ = plainTextLabel(this);
  setTextStyle(title_, &TextTheme::titleLarge);
  outer->addWidget(title_);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setFixedWidth(kExtractionWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  body_ = plainTextLabel(content);
  body_->setWordWrap(true);
  column->addWidget(body_);
  chips_ = new RowList(content);
  chips_->setSpacing(6);
  column->addWidget(chips_);
  pick_ = new QPushButton(content);
  pick_->setObjectName(QStringLiteral("aiFillScreenshots"));
  setUiRole(pick_, UiRole::outlinedButton);
  connect(pick_, &QPushButton::clicked, this, guarded([this] { return pickFiles(); }));
  column->addWidget(pick_, 0, Qt::AlignLeft);

  auto* pasteRow = new QHBoxLayout;
  paste_ = new QPlainTextEdit(content);
  paste_->setObjectName(QStringLiteral("aiFillPasteField"));
  paste_->setTabChangesFocus(true);
  // The field's height follows its font: with a line spacing of 20 it is at least 20 * 6 + 16 =
  // 136 pixels high and at most 20 * 12 + 16 = 256.
  const int line = paste_->fontMetrics().lineSpacing();
  paste_->setMinimumHeight(line * 6 + 16);
  paste_->setMaximumHeight(line * 12 + 16);
  pasteRow->addWidget(paste_, 1);
  pasteButton_ = new QToolButton(content);
  pasteButton_->setObjectName(QStringLiteral("aiFillPaste"));
  pasteButton_->setAutoRaise(true);
  connect(pasteButton_, &QToolButton::clicked, this, [this] { paste(); });
  pasteRow->addWidget(pasteButton_, 0, Qt::AlignTop);
  column->addLayout(pasteRow);
  counter_ = plainTextLabel(content);
  counter_->setObjectName(QStringLiteral("aiFillCounter"));
  counter_->setAlignment(Qt::AlignRight);
  setTextStyle(counter_, &TextTheme::bodySmall);
  column->addWidget(counter_);
  // Runs on each change of the field, whether typed or set by paste. Cutting the text calls
  // setPlainText, which enters this handler again; the inner run finds the size exactly at the
  // limit and does not cut, so it ends there.
  connect(paste_, &QPlainTextEdit::textChanged, this, [this] {
    // Typed text stops at the limit; what the paste button adds is cut the same way.
    QString text = paste_->toPlainText();
    if (text.size() > kExtractionPasteMax) {
      text.truncate(kExtractionPasteMax);
      paste_->setPlainText(text);
      // setPlainText puts the cursor back at the start; without this the next typed letter would
      // land in front of the text.
      paste_->moveCursor(QTextCursor::End);
    }
    // Reads the field again rather than the local copy, so the counter shows what the field really
    // holds after a cut.
    counter_->setText(QStringLiteral("%1/%2").arg(paste_->toPlainText().size()).arg(kExtractionPasteMax));
  });

  callout_ = new Callout(Tone::info, content);
  callout_->setObjectName(QStringLiteral("aiNeedsKey"));
  column->addWidget(callout_);
  mistakes_ = plainTextLabel(content);
  mistakes_->setWordWrap(true);
  setTextStyle(mistakes_, &TextTheme::bodySmall);
  column->addWidget(mistakes_);
  column->addStretch(1);
  scroll->setWidget(content);
  scroll->setMinimumWidth(kExtractionWidth + 24);
  scroll->setMinimumHeight(600);
  outer->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  setUp_ = new QPushButton(this);
  setUp_->setObjectName(QStringLiteral("aiSetUp"));
  setUiRole(setUp_, UiRole::textButton);
  // The dialog is closed before the route changes, so the modal window does not stay over the
  // settings screen. The caller gets an empty result.
  connect(setUp_, &QPushButton::clicked, this, [this, shared] {
    reject();
    shared->read(routerProvider)->go(QString::fromLatin1(kAiSettingsRoute));
  });
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("aiFillCancel"));
  setUiRole(cancel_, UiRole::textButton);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  go_ = new BusyButton(QString(), [this] { return readConversation(); });
  go_->setObjectName(QStringLiteral("aiFillGo"));
  actions->addWidget(setUp_);
  actions->addWidget(cancel_);
  actions->addWidget(go_);
  outer->addLayout(actions);

  connect(model_, &OrderExtraction::changed, this, [this] { refresh(); });
  // The finished signal comes for accept and reject alike, so one connection covers both ways of
  // closing.
  connect(this, &QDialog::finished, this, [this] { finish(); });
  accessWatch_ = new Watch(this, container_);
  // The right to set up counts as absent until access is known: no value yet, an empty value and a
  // shop access without "store.update" all give false. valueOrPrevious lets an earlier value stand
  // in when there is no current one.
  accessWatch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>& access) {
    const std::optional<ShopAccess>* value = access.valueOrPrevious();
    model_->setMaySetUp(value != nullptr && value->has_value() && (*value)->can(QStringLiteral("store.update")));
  });
  // Has to come after the widgets and the model are built, as render and the refresh it ends with
  // use nearly all of them.
  render();
  paste_->setFocus(Qt::OtherFocusReason);
}

// Covers a dialog destroyed without being closed, for instance along with its parent window;
// otherwise the coroutine waiting for the answer would stay suspended. After a normal close this
// call does nothing.
OrderExtractionDialog::~OrderExtractionDialog() { finish(); }

// Sends the answer once at most, though both the finished signal and the destructor lead here.
// Whether there is an order is taken from the shared result at this moment. The answer object
// belongs to the caller, and its guarded pointer turns null if the caller is gone.
void OrderExtractionDialog::finish() {
  if (answered_) return;
  answered_ = true;
  if (answer_) emit answer_->answered(result_->has_value());
}

QCoro::Task<> OrderExtractionDialog::pickFiles() {
  QPointer<OrderExtractionDialog> self(this);
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services != nullptr ? services->get<platform::FileDialogs>() : nullptr;
  // With no file dialog on the platform, or no room for another picture, the press does nothing.
  if (dialogs == nullptr || model_->freePlaces() <= 0) co_return;
  // The free places are also the limit for the picker: if 2 are left, 2 is what it is given.
  const std::vector<media::PickedFile> picked = co_await media::MediaUploader::pick(*dialogs, model_->freePlaces());
  // The dialog can be closed and deleted while the picker is open, so the model is reached only
  // through the guarded pointer.
  if (!self) co_return;
  self->model_->addPicked(picked);
}

// Text wins over a picture: a copy that carries both, as spreadsheets often make, is pasted as
// text. The picture is used only when the text is empty or all spaces.
void OrderExtractionDialog::paste() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return;
  const QString text = clipboard->text();
  const QMimeData* data = clipboard->mimeData();
  // A screenshot copied on its own joins the chosen pictures, kept as a file until the dialog goes.
  if (text.trimmed().isEmpty() && data != nullptr && data->hasImage()) {
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() || model_->freePlaces() <= 0) return;
    // Made on the first pasted picture. QTemporaryDir deletes its folder when destroyed, so it is
    // a member: the files must still be there when the model reads them.
    if (!pasted_) pasted_ = std::make_unique<QTemporaryDir>();
    // The number only goes up, also when a chip is removed or a save fails, so a later paste
    // cannot overwrite an earlier file: pasted-1.png, then pasted-2.png.
    const QString name = QStringLiteral("pasted-%1.png").arg(++pastedCount_);
    const QString path = pasted_->filePath(name);
    if (!pasted_->isValid() || !image.save(path, "PNG")) return;
    model_->addPicked({{path, name}});
    return;
  }
  const QString now = paste_->toPlainText();
  const QString next = pastedText(now, text);
  // Nothing was added, so the field is left alone and keeps its cursor and undo history, which
  // setPlainText would reset.
  if (next == now) return;
  paste_->setPlainText(next);
  paste_->moveCursor(QTextCursor::End);
}

// Sends the text to the model and closes the dialog only if an order comes back. An empty reply
// leaves it open with the text and pictures in place, so the user can try again.
QCoro::Task<> OrderExtractionDialog::readConversation() {
  QPointer<OrderExtractionDialog> self(this);
  const QString text = paste_->toPlainText();
  std::optional<api::ExtractedOrderDto> read = co_await model_->read(text);
  if (!self || !read) co_return;
  *self->result_ = std::move(read);
  // Comes after the result is stored, because accept leads to finish, which looks at the result to
  // form the answer.
  self->accept();
}

void OrderExtractionDialog::refresh() {
  const PosStrings strings = t(this);
  const std::vector<media::PickedFile>& files = model_->files();
  QStringList keys;
  // The position is part of the key, so the same file chosen twice still gives two different keys.
  // With files a, b, c, removing a turns the keys 1+b and 2+c into 0+b and 1+c.
  for (std::size_t i = 0; i < files.size(); ++i) keys.push_back(QString::number(i) + u'\x1f' + files[i].path);
  chips_->sync<FileChip>(
      keys, [this](const QString&) { return new FileChip(model_, chips_); },
      [&](FileChip* chip, qsizetype i) {
        chip->setFile(strings, files[static_cast<std::size_t>(i)], static_cast<int>(i));
      });
  chips_->setVisible(!files.empty());
  // At the limit the button goes away and returns once a picture is removed; paste makes the same
  // check itself.
  pick_->setVisible(model_->freePlaces() > 0);
  callout_->setVisible(model_->needsKey());
  callout_->setText(strings(model_->maySetUp() ? "m.aiNeedsKeyBody" : "m.aiNeedsKeyOwner"));
  // Someone who may not set the key up still sees the notice, with the owner wording, but gets no
  // button.
  setUp_->setVisible(model_->needsKey() && model_->maySetUp());
}

// Sets the wording and colours, then lets refresh fill in what depends on the model. It does not
// touch the pasted text or the chosen files.
void OrderExtractionDialog::render() {
  const PosStrings strings = t(this);
  setWindowTitle(strings("m.aiFillTitle"));
  title_->setText(strings("m.aiFillTitle"));
  body_->setText(strings("m.aiFillBody"));
  setInk(body_, &AppColors::inkMuted);
  pick_->setText(buttonLabel(strings("m.aiFillScreenshots")));
  paste_->setPlaceholderText(strings("m.aiFillPasteHint"));
  pasteButton_->setText(buttonLabel(strings("m.aiFillPaste")));
  setPlainTip(pasteButton_, strings("m.aiFillPaste"));
  // The textChanged handler has not run for a field nobody has touched, so the first count, 0 out
  // of the limit, comes from here.
  counter_->setText(QStringLiteral("%1/%2").arg(paste_->toPlainText().size()).arg(kExtractionPasteMax));
  setInk(counter_, &AppColors::inkMuted);
  callout_->setTitle(strings("m.aiNeedsKeyTitle"));
  mistakes_->setText(strings("m.aiFillMistakes"));
  // The colour is written into the style sheet as text, so a new theme colour shows only after
  // this runs again.
  mistakes_->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOrLight().warn.name()));
  setUp_->setText(buttonLabel(strings("m.aiSetUp")));
  cancel_->setText(buttonLabel(strings("m.cancel")));
  go_->setLabel(strings("m.aiFillGo"));
  refresh();
}

QCoro::Task<std::optional<api::ExtractedOrderDto>> showAiFillDialog(ProviderContainer& container, QWidget* screen) {
  // Without a screen there is no window to open over, so the caller gets the same answer as for a
  // cancelled dialog.
  if (screen == nullptr) co_return std::nullopt;
  // The answer object lives in this coroutine and outlasts the wait. The result is shared with the
  // dialog, so it stays valid whichever of the two goes first.
  auto answer = std::make_unique<DialogAnswer>();
  auto result = std::make_shared<std::optional<api::ExtractedOrderDto>>();
  auto* dialog = new OrderExtractionDialog(container, screen->window(), answer.get(), result);
  // open returns at once and leaves the event loop running, so the wait happens in the co_await
  // below.
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return std::optional<api::ExtractedOrderDto>(*result);
}

}  // namespace ivrelt

#include "moc_order_extraction_dialog.cpp"
