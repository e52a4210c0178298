/*
 * Shows one conversation: its history with a composer beneath, and a side panel that stands beside
 * the chat or takes its place when the pane is narrow. ThreadPane watches the thread's detail and
 * hands it to both halves through setDetail, while ChatView watches messages, assignees, saved
 * replies and access itself. The composer needs both a detail and the right to reply before it
 * appears. Text and photos go out through ReplyCommands, whose sending state locks the composer.
 * Sends run as detached coroutines, so code after their wait must allow for a view that no longer
 * exists.
 */
#include "features/inbox/ui/thread_pane.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/access/shop_access.h"
#include "core/media/media_uploader.h"
#include "core/media/media_uploader_provider.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/inbox/model/inbox_view.h"
#include "features/inbox/model/threads_state.h"
#include "features/inbox/ui/inbox_icons.h"
#include "features/inbox/ui/message_list.h"
#include "features/inbox/ui/saved_replies_dialog.h"
#include "features/inbox/ui/thread_side_panel.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// A radius, so the avatar in the chat header is 40 pixels across.
constexpr int kChatAvatarRadius = 20;
constexpr int kRepliesMenuWidth = 360;

// The line gets no colour here. ChatView finds its own lines by this object name, and ThreadPane
// paints its divider directly; a line placed anywhere else needs its own call to
// paintPaneHairline.
QWidget* paneHairline(Qt::Orientation orientation, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("hairline"));
  if (orientation == Qt::Horizontal) {
    line->setFixedHeight(1);
  } else {
    line->setFixedWidth(1);
  }
  // Makes Qt fill the widget with the palette's Window colour, the one paintPaneHairline sets.
  line->setAutoFillBackground(true);
  return line;
}

// The palette keeps a copy of the colour, so this has to run again whenever the theme changes.
void paintPaneHairline(QWidget* line) {
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, themeColorsOrLight().divider);
  line->setPalette(palette);
}

// Gives no photo both when the platform offers no file dialogs and when nothing was picked; the
// caller can't tell the two apart.
QCoro::Task<std::optional<PickedPhoto>> pickReplyPhoto(ProviderContainer* container) {
  platform::PlatformServices* services = container->read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  if (dialogs == nullptr) co_return std::nullopt;
  const std::vector<media::PickedFile> picked = co_await media::MediaUploader::pick(*dialogs, 1);
  if (picked.empty()) co_return std::nullopt;
  co_return PickedPhoto{picked.front().path, picked.front().name};
}

// Both parameters are taken by value and so live in the coroutine's frame: the uploader and the
// photo's path last until the upload ends, even if the chat is closed meanwhile.
QCoro::Task<api::MediaDto> uploadReplyPhoto(std::shared_ptr<media::MediaUploader> uploader, PickedPhoto photo) {
  auto item = std::make_shared<media::PendingUpload>(media::PickedFile{photo.path, photo.name});
  api::MediaDto media = co_await uploader->upload(item, QStringLiteral("messenger"));
  co_return media;
}

}  // namespace

// ---- the avatar

ThreadAvatar::ThreadAvatar(ImageLoader* pictures, int radius, QWidget* parent)
    : QWidget(parent), pictures_(pictures), radius_(radius) {
  // The widget is the square around the circle: a radius of 20 gives 40 by 40.
  setFixedSize(2 * radius, 2 * radius);
  // Any arriving picture causes a repaint, and paintEvent then asks the loader again for its own.
  // Without a loader the avatar keeps to the letter.
  if (pictures_) connect(pictures_, &ImageLoader::arrived, this, [this] { update(); });
}

void ThreadAvatar::set(const QString& name, const std::optional<QString>& pictureUrl) {
  name_ = name;
  url_ = pictureAddress(pictureUrl);
  update();
}

// Paints in layers: the soft disc first, then the picture over it, and the letter only if no
// picture could be drawn.
void ThreadAvatar::paintEvent(QPaintEvent*) {
  const AppColors& colors = themeColorsOrLight();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(0, 0, 2 * radius_, 2 * radius_);
  QPainterPath round;
  round.addEllipse(circle);
  painter.fillPath(round, colors.brandSoft);
  // Asks for twice the circle's width, 80 for a radius of 20, which leaves enough detail for a
  // display scale of 2. The image is null without an address or a loader, and then the letter is
  // drawn.
  const QImage picture = url_ && pictures_ ? pictures_->image(*url_, 4 * radius_) : QImage();
  if (!picture.isNull() && paintCoverPicture(painter, picture, circle, radius_)) return;
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(radius_);
  painter.setFont(font);
  painter.setPen(colors.brandInk);
  painter.drawText(circle, Qt::AlignCenter, avatarLetter(name_));
}

// ---- the composer

ComposerEdit::ComposerEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("composer"));
  // Tab moves on to the next control instead of typing a tab character.
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { fit(); });
  // No text has changed yet, so the first height has to be set by hand.
  fit();
}

// Gives nothing until the user has placed the caret. An untouched field has its cursor at 0, which
// would otherwise pass for a chosen position. A bare caret gives equal start and end.
std::optional<Selection> ComposerEdit::selection() const {
  if (!touched_) return std::nullopt;
  const QTextCursor cursor = textCursor();
  return Selection{cursor.selectionStart(), cursor.selectionEnd()};
}

void ComposerEdit::fit() {
  // A plain text edit's document reports its height in lines, wrapped ones included, not in
  // pixels. An empty field counts as one line; beyond kComposerMaxLines the field stops growing
  // and scrolls.
  const int lines = std::clamp(int(document()->size().height()), 1, kComposerMaxLines);
  const QMargins margins = contentsMargins();
  // The theme pads inputs; the field keeps room for it so one line never scrolls.
  const int height = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + margins.top() +
                     margins.bottom() + 2 * frameWidth() + 24;
  // Three lines of 18 pixels, a document margin of 4, no contents margins and a frame of 1 make 54
  // + 8 + 0 + 2 + 24 = 88.
  setFixedHeight(height);
}

void ComposerEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad flag is left out of the mask, so Enter on the number pad counts as unmodified and
  // sends too.
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  // Enter with one of these modifiers goes on to the base class, where Shift+Enter breaks the
  // line. Sending returns before touched_ is set, since it places no caret.
  if (enter && held == Qt::NoModifier) {
    event->accept();
    emit sendPressed();
    return;
  }
  touched_ = true;
  QPlainTextEdit::keyPressEvent(event);
}

void ComposerEdit::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // Focus set from code carries another reason and doesn't count as touching; sendNow and insert
  // both set it that way.
  if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::TabFocusReason) touched_ = true;
}

void ComposerEdit::mousePressEvent(QMouseEvent* event) {
  // A click in a field that already has the focus brings no focus event, so it is noted here as
  // well.
  touched_ = true;
  QPlainTextEdit::mousePressEvent(event);
}

// ---- the chat

ChatView::ChatView(ProviderContainer& container, QString threadId, QWidget* parent)
    : Live<QWidget>(parent), container_(container), threadId_(std::move(threadId)) {
  setObjectName(QStringLiteral("threadChat"));
  // The invalidator and the feedback come before commands_, whose dependencies are filled from
  // them.
  invalidator_ = std::make_unique<ContainerInvalidator>(container_);
  feedback_ = std::make_unique<WidgetFeedback>(this);
  // The callbacks below capture the container's address, the id and the uploader instead of this,
  // so they don't depend on the view. The container has to outlive them.
  ProviderContainer* where = &container_;
  const std::shared_ptr<media::MediaUploader> uploader = container_.read(media::mediaUploaderProvider);
  const QString id = threadId_;
  commands_ = new ReplyCommands(
      ReplyDeps{.client = container_.read(apiProvider),
                .invalidator = *invalidator_,
                .feedback = *feedback_,
                .tick = container_.notifier(threadsTickProvider),
                .refreshMessages = [where, id] { runDetached(where->notifier(messagesProvider(id)).refreshHead()); },
                .pick = [where] { return pickReplyPhoto(where); },
                .upload = [uploader](PickedPhoto photo) { return uploadReplyPhoto(uploader, std::move(photo)); }},
      threadId_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 10, 12, 10);
  headerRow->setSpacing(12);
  // The header shows a single avatar, so one load at a time and 1 MiB are enough, apart from the
  // budget of the thread list.
  avatars_ = new ImageLoader(ImageLoaderLimits{.budgetBytes = qsizetype(1) * 1024 * 1024, .inFlight = 1}, this);
  avatar_ = new ThreadAvatar(avatars_, kChatAvatarRadius, header);
  headerRow->addWidget(avatar_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  name_ = new ElidedLabel(QString(), header);
  name_->setObjectName(QStringLiteral("chatName"));
  // Shown as typed: markup in a name must not be read as formatting.
  name_->setTextFormat(Qt::PlainText);
  setTextStyle(name_, &TextTheme::titleMedium);
  titles->addWidget(name_);
  line_ = new QLabel(header);
  line_->setObjectName(QStringLiteral("chatLine"));
  line_->setTextFormat(Qt::PlainText);
  setTextStyle(line_, &TextTheme::bodySmall);
  setInk(line_, &AppColors::inkMuted);
  titles->addWidget(line_);
  headerRow->addLayout(titles, 1);
  badge_ = new StatusBadge(QString(), Tone::good, header);
  headerRow->addWidget(badge_);
  details_ = new QToolButton(header);
  details_->setObjectName(QStringLiteral("chatDetails"));
  details_->setAutoRaise(true);
  // Stays hidden until setShowDetails provides something to call.
  details_->hide();
  connect(details_, &QToolButton::clicked, this, [this] {
    if (showDetails_) showDetails_();
  });
  headerRow->addWidget(details_);
  column->addWidget(header);
  column->addWidget(paneHairline(Qt::Horizontal, this));

  list_ = new MessageList(this);
  historyStates_ =
      new PageStates(list_, {.onRetry = [this] { container_.invalidate(messagesProvider(threadId_)); }}, this);
  column->addWidget(historyStates_, 1);
  // Tells loadEarlier whether the last attempt failed, so that the same signal serves a first
  // request and a retry. Without any state yet the flag is false.
  connect(list_, &MessageList::earlierWanted, this, [this] {
    const MessagesState* state = container_.read(messagesProvider(threadId_)).valueOrPrevious();
    runDetached(container_.notifier(messagesProvider(threadId_)).loadEarlier(state && state->loadMoreFailed));
  });
  column->addWidget(paneHairline(Qt::Horizontal, this));

  // Both strips sit outside composerRow_, so the closed notice can stay while the composer itself
  // is hidden.
  closedStrip_ = new NoticeStrip(Tone::warn, Glyph::errorOutline, this);
  closedStrip_->setObjectName(QStringLiteral("replyClosedStrip"));
  column->addWidget(closedStrip_);
  tagStrip_ = new NoticeStrip(Tone::info, Glyph::errorOutline, this);
  tagStrip_->setObjectName(QStringLiteral("replyTagStrip"));
  column->addWidget(tagStrip_);

  composerRow_ = new QWidget(this);
  auto* composerColumn = new QVBoxLayout(composerRow_);
  composerColumn->setContentsMargins(12, 8, 12, 6);
  composerColumn->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  photo_ = new QToolButton(composerRow_);
  photo_->setObjectName(QStringLiteral("composerPhoto"));
  photo_->setAutoRaise(true);
  connect(photo_, &QToolButton::clicked, this, [this] { sendPhoto(); });
  row->addWidget(photo_);
  saved_ = new QToolButton(composerRow_);
  saved_->setObjectName(QStringLiteral("composerSavedReplies"));
  saved_->setAutoRaise(true);
  connect(saved_, &QToolButton::clicked, this, [this] { openRepliesMenu(); });
  row->addWidget(saved_);
  edit_ = new ComposerEdit(composerRow_);
  // Enter and the send button meet in send, so the guard against a second send holds for both.
  connect(edit_, &ComposerEdit::sendPressed, this, [this] { send(); });
  row->addWidget(edit_, 1);
  send_ = new QToolButton(composerRow_);
  send_->setObjectName(QStringLiteral("composerSend"));
  send_->setFixedSize(40, 40);
  send_->setAutoFillBackground(true);
  connect(send_, &QToolButton::clicked, this, [this] { send(); });
  row->addWidget(send_);
  // Takes the place of the send button while a reply is on its way; renderComposer shows one or
  // the other.
  spinner_ = new Spinner(composerRow_, 20);
  spinner_->hide();
  row->addWidget(spinner_);
  composerColumn->addLayout(row);
  hint_ = new QLabel(composerRow_);
  hint_->setTextFormat(Qt::PlainText);
  setTextStyle(hint_, &TextTheme::bodySmall);
  setInk(hint_, &AppColors::inkMuted);
  composerColumn->addWidget(hint_);
  column->addWidget(composerRow_);
  connect(commands_, &ReplyCommands::sendingChanged, this, [this] { renderComposer(); });

  // The watches come after the widgets because their callbacks use them.
  watch_ = new Watch(this, container_);
  watch_->on(messagesProvider(threadId_), [this](const AsyncValue<MessagesState>&) { renderMessages(); });
  // Assignee names are part of the message rows, so a change in them rebuilds the history.
  watch_->on(assigneesProvider, [this](const AsyncValue<std::vector<api::AssigneeDto>>&) { renderMessages(); });
  // The empty callback is deliberate: the watch keeps the saved replies at hand for
  // openRepliesMenu, and nothing visible depends on them until then.
  watch_->on(savedRepliesProvider, [](const AsyncValue<std::vector<api::SavedReplyDto>>&) {});
  watch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>&) { renderComposer(); });
  render();
}

ChatView::~ChatView() = default;

// Answers no while access is still unknown, when there is none, and when the right is missing. The
// accessProvider watch redraws the composer once that changes.
bool ChatView::mayReply() const {
  const std::optional<ShopAccess>* access = container_.read(accessProvider).valueOrPrevious();
  return access && access->has_value() && (*access)->can(QStringLiteral("messenger.reply"));
}

// The reply window is worked out here once and kept, so the strips and both kinds of send go by
// the same value until the next detail.
void ChatView::setDetail(const api::ThreadDetailDto& detail) {
  detail_ = detail;
  window_ = replyWindowOf(detail);
  render();
}

// An empty function takes the button away again; the wide layout in arrange relies on this.
void ChatView::setShowDetails(std::function<void()> show) {
  showDetails_ = std::move(show);
  details_->setVisible(bool(showDetails_));
}

void ChatView::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  // Only direct children are painted, which are the two lines the constructor put on this view.
  for (QWidget* line : findChildren<QWidget*>(QStringLiteral("hairline"), Qt::FindDirectChildrenOnly)) {
    paintPaneHairline(line);
  }
  // The margin that sinks a short history to the bottom takes the history's colour too.
  list_->setStyleSheet(QStringLiteral("QListView#messageList { background: transparent; border: none; }"));
  QPalette history = historyStates_->palette();
  // The list above is transparent, so this colour shows behind the messages as well. It needs the
  // automatic fill set below to be painted at all.
  history.setColor(QPalette::Window, colors.surfaceAlt);
  historyStates_->setPalette(history);
  historyStates_->setAutoFillBackground(true);
  details_->setIcon(glyphIcon(Glyph::errorOutline, colors.inkSoft, 20));
  setPlainTip(details_, strings("desk.inbox.details"));
  photo_->setIcon(glyphIcon(Glyph::document, colors.inkSoft, 20));
  setPlainTip(photo_, strings("m.attachPhoto"));
  saved_->setIcon(boltIcon(colors.inkSoft, 20));
  setPlainTip(saved_, strings("m.savedRepliesTitle"));
  send_->setIcon(glyphIcon(Glyph::chevronRight, colors.onBrand, 22));
  // A corner radius of 20 on the fixed 40 by 40 button makes it a circle.
  send_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }"
                                      "QToolButton:disabled { background: %2; }")
                           .arg(colors.brand.name(), colors.divider.name()));
  setPlainTip(send_, strings("m.send"));
  edit_->setPlaceholderText(strings("m.typeMessage"));
  hint_->setText(strings("desk.inbox.enterToSend"));
  closedStrip_->setText(strings("m.replyWindowClosed"));
  tagStrip_->setText(strings("m.replyWithTagHint"));
  // Before the first detail the header keeps the empty texts it was built with.
  if (detail_) {
    const ChatHeaderView header = chatHeader(strings, detail_->thread, Instant::nowUtc());
    avatar_->set(header.name, header.pictureUrl);
    name_->setFullText(header.name);
    line_->setText(header.line);
    badge_->setLabel(header.status);
    badge_->setTone(header.tone);
  }
  // The rows carry translated text, so a new language needs them rebuilt and not only the labels
  // above.
  renderMessages();
  renderComposer();
}

void ChatView::renderMessages() {
  const AsyncValue<MessagesState>& value = container_.read(messagesProvider(threadId_));
  const MessagesState* state = value.valueOrPrevious();
  // Failure and loading fill the page only while there is no value at all. When a later refresh
  // fails, the messages already loaded stay on screen.
  if (state == nullptr) {
    historyStates_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  historyStates_->setState(PageState::content);
  const PosStrings strings = t(this);
  const std::vector<api::AssigneeDto>* assignees = container_.read(assigneesProvider).valueOrPrevious();
  QHash<QString, QString> names;
  // Without assignees the names stay empty and the history is still drawn; their watch draws it
  // again when they arrive.
  if (assignees) {
    for (const api::AssigneeDto& a : *assignees) names.insert(a.userId, a.name);
  }
  std::vector<MessageRow> rows = bubbles_.rows(strings, state->messages, names, Instant::nowUtc());
  // Loading is tested first: hasMore can still be true while an earlier page is on its way, and a
  // button then would invite a second request.
  const MessageModel::Earlier earlier = state->loadingMore ? MessageModel::Earlier::loading
                                        : state->hasMore   ? MessageModel::Earlier::button
                                                           : MessageModel::Earlier::none;
  list_->setMessages(std::move(rows), earlier);
}

// With the right to reply and a detail, a closed window shows only the closed notice, humanTag
// shows the tag notice above the composer, and any other window the composer alone. Without either
// of the two, none of them appears.
void ChatView::renderComposer() {
  const bool reply = mayReply() && detail_.has_value();
  const bool sending = commands_->sending();
  closedStrip_->setVisible(reply && window_ == ReplyWindow::closed);
  tagStrip_->setVisible(reply && window_ == ReplyWindow::humanTag);
  composerRow_->setVisible(reply && window_ != ReplyWindow::closed);
  photo_->setEnabled(!sending);
  edit_->setReadOnly(sending);
  // A disabled widget loses the keyboard focus, which is why sendNow gives it back at the end.
  edit_->setEnabled(!sending);
  send_->setVisible(!sending);
  spinner_->setVisible(sending);
}

void ChatView::send() { runDetached(sendNow()); }

QCoro::Task<> ChatView::sendNow() {
  if (commands_->sending()) co_return;
  // The view can be destroyed during the wait. The pointer then turns null, and the check after it
  // keeps edit_ from being touched.
  QPointer<ChatView> self(this);
  const bool ok = co_await commands_->sendText(edit_->toPlainText(), window_);
  if (!self) co_return;
  // The text is cleared only after a successful send, so a failed reply stays in the field for
  // another try.
  if (ok) {
    edit_->clear();
    // The caret belonged to the text just sent and says nothing about where the next saved reply
    // should go.
    edit_->forgetSelection();
  }
  edit_->setFocus();
}

void ChatView::sendPhoto() { runDetached(sendPhotoNow()); }

// Uses no member after the wait, so unlike sendNow it needs no pointer to check. The photo button
// is disabled while something is being sent.
QCoro::Task<> ChatView::sendPhotoNow() {
  const bool ok = co_await commands_->sendPhoto(window_);
  (void)ok;
}

void ChatView::insert(const QString& text) {
  // Where the text goes is decided by insertReply from the current text and selection; an
  // untouched field passes no selection.
  const Inserted next = insertReply(edit_->toPlainText(), edit_->selection(), text);
  // Replacing the whole text puts the cursor back to the start, so the caret has to be set after
  // this.
  edit_->setPlainText(next.text);
  // This is a copy of the cursor; moving it has no effect on the field until setTextCursor hands
  // it back.
  QTextCursor cursor = edit_->textCursor();
  cursor.setPosition(next.caret);
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

void ChatView::openRepliesMenu() {
  const PosStrings strings = t(this);
  const std::vector<api::SavedReplyDto>* replies = container_.read(savedRepliesProvider).valueOrPrevious();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("savedRepliesMenu"));
  // A new menu is built on every opening, so each one has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Replies that haven't loaded and an empty list look the same here: one disabled line, with the
  // way to manage them still below.
  if (replies == nullptr || replies->empty()) {
    QAction* none = menu->addAction(buttonLabel(strings("desk.inbox.noReplies")));
    none->setEnabled(false);
  } else {
    for (const api::SavedReplyDto& reply : *replies) {
      // An ordinary menu action has one line of text; the widget allows a title with a wrapped
      // body beneath it.
      auto* entry = new QWidgetAction(menu);
      auto* box = new QWidget(menu);
      box->setMaximumWidth(kRepliesMenuWidth);
      auto* lines = new QVBoxLayout(box);
      lines->setContentsMargins(12, 6, 12, 6);
      lines->setSpacing(2);
      auto* title = new QLabel(box);
      setPlainText(title, reply.title);
      setTextStyle(title, &TextTheme::labelLarge);
      lines->addWidget(title);
      auto* body = new QLabel(box);
      body->setTextFormat(Qt::PlainText);
      body->setWordWrap(true);
      body->setText(reply.body);
      setTextStyle(body, &TextTheme::bodySmall);
      setInk(body, &AppColors::inkMuted);
      // Cut after two lines.
      body->setMaximumHeight(2 * QFontMetrics(body->font()).lineSpacing());
      // Keeps the text at the top, so the height limit cuts off the lower lines. With a line
      // spacing of 16 the first 32 pixels remain.
      body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      lines->addWidget(body);
      entry->setDefaultWidget(box);
      // Copied, because the menu stays open after this method returns and the provider may replace
      // its list in the meantime.
      const QString text = reply.body;
      connect(entry, &QAction::triggered, this, [this, text] { insert(text); });
      menu->addAction(entry);
    }
  }
  menu->addSeparator();
  QAction* manage = menu->addAction(buttonLabel(strings("desk.inbox.manageReplies")));
  // The right to reply is checked when the entry is chosen, not when the menu was opened.
  connect(manage, &QAction::triggered, this, [this] { showSavedRepliesDialog(this, container_, mayReply()); });
  // Opens upwards from the button: with its top at 700 and a menu 220 high, the menu starts at
  // 480. The call returns at once and does not wait for a choice.
  menu->popup(saved_->mapToGlobal(QPoint(0, -menu->sizeHint().height())));
}

// ---- the pane

ThreadPane::ThreadPane(ProviderContainer& container, QString threadId, Go go, QWidget* parent)
    : Live<QWidget>(parent), container_(container), threadId_(std::move(threadId)), go_(std::move(go)) {
  setObjectName(QStringLiteral("threadPane"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  content_ = new QWidget(this);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The chat's stretch of 1 gives it all the width that the divider and the side column leave
  // over.
  chat_ = new ChatView(container_, threadId_, content_);
  row->addWidget(chat_, 1);
  divider_ = paneHairline(Qt::Vertical, content_);
  row->addWidget(divider_);
  sideColumn_ = new QWidget(content_);
  auto* sideLayout = new QVBoxLayout(sideColumn_);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->setSpacing(0);
  // Leads from the side panel back to the chat, and is shown only where the panel has taken the
  // chat's place.
  back_ = new QPushButton(sideColumn_);
  back_->setObjectName(QStringLiteral("backToChat"));
  setUiRole(back_, UiRole::textButton);
  connect(back_, &QPushButton::clicked, this, [this] { showSide(false); });
  sideLayout->addWidget(back_, 0, Qt::AlignLeft);
  side_ = new ThreadSidePanel(container_, threadId_, go_, sideColumn_);
  sideLayout->addWidget(side_, 1);
  row->addWidget(sideColumn_);
  // Wraps chat and side column together, since neither has a thread to show before the detail
  // arrives. Its retry asks for the detail again.
  states_ =
      new PageStates(content_, {.onRetry = [this] { container_.invalidate(threadDetailProvider(threadId_)); }}, this);
  outer->addWidget(states_);
  watch_ = new Watch(this, container_);
  watch_->on(threadDetailProvider(threadId_), [this](const AsyncValue<api::ThreadDetailDto>&) { render(); });
}

void ThreadPane::render() {
  const PosStrings strings = t(this);
  paintPaneHairline(divider_);
  back_->setText(buttonLabel(QStringLiteral("\u2190  ") + strings("desk.inbox.backToChat")));
  const AsyncValue<api::ThreadDetailDto>& value = container_.read(threadDetailProvider(threadId_));
  const api::ThreadDetailDto* detail = value.valueOrPrevious();
  // As with the history, a detail already loaded stays in use while a later refresh runs or fails.
  if (detail == nullptr) {
    states_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  states_->setState(PageState::content);
  chat_->setDetail(*detail);
  side_->setDetail(*detail);
  // Settles which halves are visible once both hold the same detail.
  arrange();
}

void ThreadPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// The choice is kept while the pane is wide, where it has no effect, and applies again when the
// pane gets narrow.
void ThreadPane::showSide(bool shown) {
  sideShown_ = shown;
  arrange();
}

// Sets visibility and widths for the current width and for sideShown_. It runs on each resize, so
// each branch has to undo what the other one set.
void ThreadPane::arrange() {
  const bool isWide = wide();
  if (isWide) {
    chat_->setShowDetails({});
    chat_->show();
    divider_->show();
    back_->hide();
    // Fixes minimum and maximum width alike; the narrow branch lifts both, or the panel would keep
    // this width when shown alone.
    sideColumn_->setFixedWidth(kSidePanelWidth);
    sideColumn_->show();
    return;
  }
  chat_->setShowDetails([this] { showSide(true); });
  sideColumn_->setMinimumWidth(0);
  sideColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
  divider_->hide();
  // In a narrow pane exactly one of chat and side column is visible, and the back button goes with
  // the latter.
  chat_->setVisible(!sideShown_);
  sideColumn_->setVisible(sideShown_);
  back_->setVisible(sideShown_);
  // The shown panel takes the whole row, the hidden one claims nothing. The cast relies on the
  // constructor having given content_ a horizontal box layout.
  static_cast<QHBoxLayout*>(content_->layout())->setStretchFactor(sideColumn_, sideShown_ ? 1 : 0);
}

}  // namespace ivrelt
