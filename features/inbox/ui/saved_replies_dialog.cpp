/*
 * Shows the saved replies in a dialog that holds two pages in one stack: the list, and an editor
 * for a new or an existing reply. The list comes from savedRepliesProvider, and the watch on it
 * calls renderList(), which syncs one row per reply id. A row's edit button or the add button
 * leads to openEditor(), which loads the shared draft. Typing changes that draft, and each change
 * runs render(), which decides whether save() can be pressed. After a stored write save() calls
 * back(), which clears the editing state and returns to the list.
 */
#include "features/inbox/ui/saved_replies_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/inbox/model/threads_state.h"
#include "features/inbox/ui/inbox_icons.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Both the dialog's fixed width and the width at which rows cut their body text derive from this,
// so the two change together.
constexpr int kRepliesWidth = 520;
// These keys tie the draft's fields to the form row, to the values openEditor() loads and to the
// texts save() reads.
const QString kTitleField = QStringLiteral("title");
const QString kBodyField = QStringLiteral("body");

// At most two lines of the text at `width`, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width) {
  // Line breaks become spaces so that the body flows as one paragraph. The replacement is one
  // character for one, so the length stays the same.
  QString single = text;
  single.replace(QLatin1Char('\n'), QLatin1Char(' '));
  QTextLayout layout(single, font);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return single;
  }
  // The width has to be set before the next line is created, because it decides how much text this
  // line takes and so where the second one starts.
  first.setLineWidth(width);
  QTextLine second = layout.createLine();
  if (second.isValid()) second.setLineWidth(width);
  layout.endLayout();
  // Text that ends within two lines is returned uncut. With 100 characters and a second line
  // starting at 40, a length of 60 reaches the end and returns here, while a length of 35 stops at
  // 75 and goes on to the cut.
  if (!second.isValid() || second.textStart() + second.textLength() >= single.size()) return single;
  const QString head = single.left(second.textStart());
  // Everything from the second line's start is elided, not just what fitted on that line; the
  // fitted part alone would never be too wide and would get no ellipsis.
  return head + QFontMetrics(font).elidedText(single.mid(second.textStart()), Qt::ElideRight, width);
}

// One reply in the list, with its title, a shortened body and the two action buttons. It keeps its
// own copy of the reply, so the same widget can be given newer content through setReply().
class SavedReplyRow : public Live<QFrame> {
 public:
  SavedReplyRow(bool canEdit, std::function<void(const api::SavedReplyDto&)> onEdit,
                std::function<void(const api::SavedReplyDto&)> onDelete, QWidget* parent = nullptr)
      : Live<QFrame>(parent) {
    setObjectName(QStringLiteral("savedReplyRow"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 10, 4, 10);
    outer->addLayout(row);
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    outer->addWidget(divider);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("savedReplyTitle"));
    title_->setTextFormat(Qt::PlainText);
    setTextStyle(title_, &TextTheme::titleSmall);
    body_ = new QLabel(this);
    body_->setObjectName(QStringLiteral("savedReplyBody"));
    body_->setTextFormat(Qt::PlainText);
    body_->setWordWrap(true);
    setInk(body_, &AppColors::inkSoft);
    texts->addWidget(title_);
    texts->addWidget(body_);
    row->addLayout(texts, 1);
    edit_ = new QToolButton(this);
    edit_->setObjectName(QStringLiteral("savedReplyEdit"));
    edit_->setAutoRaise(true);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("savedReplyDelete"));
    remove_->setAutoRaise(true);
    edit_->setVisible(canEdit);
    remove_->setVisible(canEdit);
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    // The reply is read at the click, not when the row is built, so the callback gets whatever
    // setReply() stored last.
    connect(edit_, &QToolButton::clicked, this, [this, onEdit] { onEdit(reply_); });
    connect(remove_, &QToolButton::clicked, this, [this, onDelete] { onDelete(reply_); });
  }
  // Must be called before the row means anything: until then it holds a default reply. The copy is
  // needed because the buttons use it long after the caller's list may have been replaced.
  void setReply(const api::SavedReplyDto& reply) {
    reply_ = reply;
    render();
  }

 protected:
  void render() override {
    const PosStrings strings = t(this);
    const AppColors& colors = themeColorsOrLight();
    title_->setText(reply_.title);
    // The width is 520 - 140 = 380, so the floor of 120 has no effect at the present dialog width.
    // Since the dialog's width is fixed, the cut need not be redone on a resize.
    body_->setText(twoLines(reply_.body, body_->font(), std::max(120, kRepliesWidth - 140)));
    edit_->setIcon(glyphIcon(Glyph::noteEdit, colors.inkSoft, 18));
    edit_->setToolTip(strings("desk.inbox.edit"));
    remove_->setIcon(binIcon(colors.bad, 18));
    remove_->setToolTip(strings("desk.inbox.delete"));
  }

 private:
  api::SavedReplyDto reply_;
  QLabel* title_;
  QLabel* body_;
  QToolButton* edit_;
  QToolButton* remove_;
};

}  // namespace

SavedRepliesDialog::SavedRepliesDialog(ProviderContainer& container, bool canEdit, QWidget* parent)
    : FormDialog(parent), container_(container), canEdit_(canEdit) {
  setObjectName(QStringLiteral("savedRepliesDialog"));
  setFixedWidth(kRepliesWidth);
  // The fields are registered before the title row is bound to the draft and before openEditor()
  // loads values into it.
  draft_.addField(kTitleField, "", FormDraft::trimmed);
  draft_.addField(kBodyField, "", FormDraft::trimmed);
  // The feedback and the invalidator are created first because the commands are handed both.
  feedback_ = std::make_unique<WidgetFeedback>(this);
  invalidator_ = std::make_shared<ContainerInvalidator>(container_);
  commands_ = new SavedReplyCommands({container_.read(apiProvider), invalidator_, *feedback_}, this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 24, 24, 16);
  outer->setSpacing(12);
  header_ = new DialogHeader(this);
  header_->titleLine()->setObjectName(QStringLiteral("savedRepliesTitle"));
  outer->addWidget(header_);
  modes_ = new QStackedWidget(this);
  outer->addWidget(modes_, 1);

  // The list.
  auto* listPage = new QWidget;
  auto* listColumn = new QVBoxLayout(listPage);
  listColumn->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumHeight(320);
  // The list's own background shows through; the rows stand at the top.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* rowsHolder = new QWidget;
  rowsHolder->setObjectName(QStringLiteral("savedReplyHolder"));
  rowsHolder->setStyleSheet(QStringLiteral("QWidget#savedReplyHolder { background: transparent; }"));
  auto* rowsColumn = new QVBoxLayout(rowsHolder);
  rowsColumn->setContentsMargins(0, 0, 0, 0);
  rows_ = new RowList;
  rows_->setObjectName(QStringLiteral("savedReplyRows"));
  rows_->setSpacing(0);
  rowsColumn->addWidget(rows_);
  rowsColumn->addStretch(1);
  scroll->setWidget(rowsHolder);
  // Created without a title, text or icon; render() fills them in.
  empty_ = new EmptyState({}, QIcon());
  empty_->setObjectName(QStringLiteral("savedRepliesEmpty"));
  // Retry only invalidates the provider; the new result reaches the page through the watch set up
  // at the end of this constructor.
  states_ =
      new PageStates(scroll, {.onRetry = [this] { container_.invalidate(savedRepliesProvider); }, .empty = empty_});
  listColumn->addWidget(states_, 1);
  listActions_ = new QWidget;
  auto* actionsRow = new QHBoxLayout(listActions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->addStretch(1);
  close_ = new QPushButton(listActions_);
  close_->setObjectName(QStringLiteral("savedRepliesClose"));
  setUiRole(close_, UiRole::textButton);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // one unasked.
  close_->setAutoDefault(false);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  add_ = new QPushButton(listActions_);
  add_->setObjectName(QStringLiteral("savedRepliesAdd"));
  setUiRole(add_, UiRole::filledButton);
  add_->setAutoDefault(false);
  add_->setVisible(canEdit_);
  connect(add_, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
  actionsRow->addWidget(close_);
  actionsRow->addWidget(add_);
  listColumn->addWidget(listActions_);
  // This page has to be added first, because back() returns to it by index 0.
  modes_->addWidget(listPage);

  // The editor.
  editor_ = new QWidget;
  auto* editorColumn = new QVBoxLayout(editor_);
  editorColumn->setContentsMargins(0, 0, 0, 0);
  editorColumn->setSpacing(8);
  title_ = new FormRow(&draft_, kTitleField, {.maxLength = kReplyTitleMax, .counter = true}, editor_);
  title_->input()->setObjectName(QStringLiteral("savedReplyTitleInput"));
  editorColumn->addWidget(title_);
  bodyLabel_ = new QLabel(editor_);
  bodyLabel_->setTextFormat(Qt::PlainText);
  setTextStyle(bodyLabel_, &TextTheme::labelMedium);
  setInk(bodyLabel_, &AppColors::ink);
  editorColumn->addWidget(bodyLabel_);
  body_ = new QPlainTextEdit(editor_);
  body_->setObjectName(QStringLiteral("savedReplyBodyInput"));
  // Tab moves on to the next control instead of putting a tab character in the reply.
  body_->setTabChangesFocus(true);
  const int line = body_->fontMetrics().lineSpacing();
  // Room for five to ten lines of text; with a line spacing of 18 that is 106 to 196 pixels.
  body_->setMinimumHeight(5 * line + 16);
  body_->setMaximumHeight(10 * line + 16);
  editorColumn->addWidget(body_);
  bodyCounter_ = new QLabel(editor_);
  bodyCounter_->setObjectName(QStringLiteral("savedReplyBodyCounter"));
  bodyCounter_->setAlignment(Qt::AlignRight);
  setInk(bodyCounter_, &AppColors::inkMuted);
  editorColumn->addWidget(bodyCounter_);
  connect(body_, &QPlainTextEdit::textChanged, this, [this] {
    QString text = body_->toPlainText();
    // Beyond the limit the field takes nothing more, as a line field with a maximum does.
    if (text.size() > kReplyBodyMax) {
      // setPlainText() below puts the cursor back at the start, so its position is noted here and
      // restored afterwards, clamped to the shortened text.
      const int at = body_->textCursor().position();
      text.truncate(kReplyBodyMax);
      // Without the blocker, replacing the text would emit textChanged and enter this handler
      // again.
      const QSignalBlocker quiet(body_);
      body_->setPlainText(text);
      QTextCursor cursor = body_->textCursor();
      cursor.setPosition(std::min(at, static_cast<int>(text.size())));
      body_->setTextCursor(cursor);
    }
    // Runs for cut and uncut text alike, so the draft gets what the field now shows.
    draft_.setText(kBodyField, text);
  });
  tail_ = new DialogTail(this, QStringLiteral("savedReplyBack"), QStringLiteral("savedReplySave"));
  // Cancel must not close the dialog directly here. back() decides whether it returns to the list,
  // does nothing or goes on to reject().
  disconnect(tail_->cancelButton(), &QPushButton::clicked, this, &QDialog::reject);
  connect(tail_->cancelButton(), &QPushButton::clicked, this, [this] { back(); });
  tail_->triggerOnEnter(title_->input());
  editorColumn->addStretch(1);
  editorColumn->addWidget(tail_);
  modes_->addWidget(editor_);
  guardClose(&draft_, tail_);
  // The counter, the save button's label and its action all depend on the draft, so each change
  // redraws them.
  connect(&draft_, &FormDraft::changed, this, [this] { render(); });

  watch_ = new Watch(this, container_);
  // Connected after the widgets are built, since renderList() uses the rows and the page states.
  // The render() that follows shows whatever the provider holds already.
  watch_->on(savedRepliesProvider, [this](const AsyncValue<std::vector<api::SavedReplyDto>>&) { renderList(); });
  render();
}

SavedRepliesDialog::~SavedRepliesDialog() = default;

// Opens the editor on a copy of the given reply, or empty for a new one when there is none.
// Without the right to edit it does nothing.
void SavedRepliesDialog::openEditor(const std::optional<api::SavedReplyDto>& reply) {
  if (!canEdit_) return;
  // save() goes by this value: a reply here means an update by its id, none means a create.
  editingReply_ = reply;
  editorOpen_ = true;
  // One key for each opening of the editor.
  useKey(OpeningKey());
  const QString title = reply ? reply->title : QString();
  const QString body = reply ? reply->body : QString();
  // Whatever was typed before is replaced.
  draft_.load(Json{{kTitleField.toStdString(), title.toStdString()}, {kBodyField.toStdString(), body.toStdString()}},
              FormDraft::Load::always);
  {
    // The draft has just been loaded with this body, so the signal that would write it back is
    // held. The length limit is therefore not applied here either, only at the next edit.
    const QSignalBlocker quiet(body_);
    body_->setPlainText(body);
  }
  modes_->setCurrentWidget(editor_);
  tail_->setProblem(std::nullopt);
  // The page switch and the editing state are not part of the draft, so the dialog's title needs
  // this explicit redraw.
  render();
  title_->input()->setFocus();
}

void SavedRepliesDialog::back() {
  // A new reply whose request runs, or whose outcome is unknown, keeps the editor: its answer
  // decides, or the close asks.
  if (writing()) return;
  // With a frozen form the way back goes through reject(), as closing the dialog does, and the
  // editor's state is left untouched.
  if (frozen()) {
    reject();
    return;
  }
  editorOpen_ = false;
  editingReply_.reset();
  // Drops what was typed, so that the list page is not left with unsaved input in the draft.
  draft_.discard();
  modes_->setCurrentWidget(modes_->widget(0));
  render();
}

// Writes the draft as an update or a create and leaves the editor only when the write succeeded;
// otherwise the page and its text stay for another try.
QCoro::Task<> SavedRepliesDialog::save() {
  // The dialog deletes itself on close when shown by showSavedRepliesDialog(), which can happen
  // while a request is awaited. After each await this pointer is checked before any member is
  // used.
  QPointer<SavedRepliesDialog> self(this);
  // The id and the texts are copied before the first await, so later changes to the dialog cannot
  // alter what is being sent.
  const std::optional<QString> id = editingReply_ ? std::optional<QString>(editingReply_->id) : std::nullopt;
  const QString title = draft_.text(kTitleField);
  const QString body = draft_.text(kBodyField);
  if (id) {
    const bool stored = co_await commands_->update(*id, title, body);
    if (!self || !stored) co_return;
  } else {
    // A frozen form goes on even if the readiness check fails, so that "try again" can finish the
    // earlier attempt.
    if (!savedReplyReady(title, body) && !frozen()) co_return;
    const std::optional<Json> record =
        co_await attemptWrite(commands_->createWrite(), newSavedReplyRequest(title, body));
    if (!self || !record) co_return;
    commands_->created();
  }
  // Marked as saved before back() discards the draft and resets the editor.
  draft_.markSaved();
  back();
}

void SavedRepliesDialog::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  header_->setTitle(editorOpen_ ? savedReplyEditorTitle(strings, editingReply_) : strings("m.savedRepliesTitle"));
  header_->setBody({});
  close_->setText(buttonLabel(strings("desk.close")));
  add_->setText(buttonLabel(strings("desk.threads.newReply")));
  add_->setIcon(glyphIcon(Glyph::noteAdd, colors.onBrand, 18));
  title_->setLabel(strings("desk.inbox.replyTitle"));
  bodyLabel_->setText(strings("desk.threads.replyBody"));
  // Both the count and the limit are in UTF-16 units, the measure the cut in the text handler
  // uses, so many emoji count as two.
  bodyCounter_->setText(QString::number(body_->toPlainText().size()) + QLatin1Char('/') +
                        QString::number(kReplyBodyMax));
  tail_->setLabels(strings("desk.back"), strings(frozen() ? "form.tryAgain" : "desk.save"));
  const bool ready = savedReplyReady(draft_.text(kTitleField), draft_.text(kBodyField)) || frozen();
  // An empty action is set while the reply is not ready, which leaves the button nothing to run.
  // The label and the readiness both look at frozen(), so "try again" comes with an action.
  tail_->setAction(ready ? BusyButton::Action([this] { return save(); }) : BusyButton::Action());
  empty_->setTitle(strings("desk.inbox.noReplies"));
  empty_->setBody(strings("desk.threads.noRepliesBody"));
  empty_->setIcon(boltIcon(colors.brandInk, 28));
  renderList();
}

void SavedRepliesDialog::renderList() {
  const AsyncValue<std::vector<api::SavedReplyDto>>& replies = container_.read(savedRepliesProvider);
  const std::vector<api::SavedReplyDto>* list = replies.valueOrPrevious();
  // The error is considered only when there is no list at all. As long as a list is available, a
  // failed reload keeps its rows on screen.
  if (list == nullptr) {
    states_->setState(replies.hasError() ? PageState::failed : PageState::loading, replies.error());
    return;
  }
  QStringList ids;
  for (const api::SavedReplyDto& reply : *list) ids.push_back(reply.id);
  // Ids and replies share the order of the list, so index i in the update callback picks the reply
  // whose id stands at i.
  rows_->sync<SavedReplyRow>(
      ids,
      [this](const QString&) {
        // Both callbacks are given the row's whole reply: editing copies it into the editor, and
        // removal runs detached because a click handler cannot await it.
        return new SavedReplyRow(
            canEdit_, [this](const api::SavedReplyDto& reply) { openEditor(reply); },
            [this](const api::SavedReplyDto& reply) { runDetached(commands_->remove(reply)); });
      },
      [&](SavedReplyRow* row, qsizetype i) { row->setReply((*list)[static_cast<std::size_t>(i)]); });
  states_->setState(list->empty() ? PageState::empty : PageState::content);
}

// Returns at once, since open() does not wait for the dialog to finish. The dialog frees itself
// when closed, so no caller needs to keep or delete it.
void showSavedRepliesDialog(QWidget* parent, ProviderContainer& container, bool canEdit) {
  auto* dialog = new SavedRepliesDialog(container, canEdit, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace ivrelt

#include "moc_saved_replies_dialog.cpp"
