/*
 * Shows the shared catalogue as an indented, searchable list of ticks and sends the ticked
 * categories as one request. showCatalogueDialog opens the dialog and waits on a DialogAnswer,
 * which the dialog fires once, when it finishes or, failing that, when it is destroyed. Ticks,
 * search text, provider changes and the end of a request all lead to render, which redraws the
 * widgets from picks_, the provider and the state of the commands. A successful request sets the
 * flag shared with the waiting function before the dialog closes.
 */
#include "features/categories/ui/catalogue_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "core/async/async.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/glyphs.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/categories/ui/category_icons.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Pixels per level: a row at depth 2 starts at 8 + 2 * 22 = 52.
constexpr int kDepthIndent = 22;

QLabel* catalogueLabel(QWidget* parent, TextStyle TextTheme::*style) {
  auto* label = new QLabel(parent);
  // Names come from the service; plain text shows any markup in them literally.
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, style);
  return label;
}

// One category of the catalogue: its tick, its title and the line under it.
class CatalogueLine : public QWidget {
 public:
  explicit CatalogueLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("catalogueLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    tick_ = new QCheckBox(this);
    tick_->setObjectName(QStringLiteral("catalogueTick"));
    row->addWidget(tick_, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    title_ = catalogueLabel(this, &TextTheme::bodyMedium);
    note_ = catalogueLabel(this, &TextTheme::bodySmall);
    text->addWidget(title_);
    text->addWidget(note_);
    row->addLayout(text, 1);
    // clicked is not emitted by setChecked, unlike toggled, so filling the line in set() does not
    // call back into the dialog.
    connect(tick_, &QCheckBox::clicked, this, [this] {
      if (onToggle_) onToggle_();
    });
  }

  void set(const PosStrings& s, const CatalogueRow& row, CatalogueTick tick, bool frozen,
           std::function<void()> onToggle) {
    layout()->setContentsMargins(8 + kDepthIndent * row.depth, 6, 8, 6);
    // A click flips the box by itself; this puts it back to what the picks say.
    tick_->setChecked(tick.ticked);
    tick_->setEnabled(!tick.locked && !frozen);
    title_->setText(catalogueTitle(*row.node));
    note_->setText(catalogueNote(s, *row.node));
    setInk(note_, row.node->adopted ? &AppColors::goodInk : &AppColors::inkMuted);
    onToggle_ = std::move(onToggle);
  }

  QCheckBox* tick() const { return tick_; }

 private:
  QCheckBox* tick_;
  QLabel* title_;
  QLabel* note_;
  std::function<void()> onToggle_;
};

}  // namespace

QCoro::Task<bool> showCatalogueDialog(QWidget* context, ProviderContainer& container) {
  if (context == nullptr) co_return false;
  // The answer lives in this coroutine and the dialog only borrows it; the flag is shared, since
  // the dialog deletes itself on close and the flag is read afterwards.
  auto answer = std::make_unique<DialogAnswer>();
  auto adopted = std::make_shared<bool>(false);
  auto* dialog = new CatalogueDialog(context->window(), container, answer.get(), adopted);
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return *adopted;
}

CatalogueDialog::CatalogueDialog(QWidget* parent, ProviderContainer& container, DialogAnswer* answer,
                                 std::shared_ptr<bool> adopted)
    : FormDialog(parent),
      container_(container),
      answer_(answer),
      adopted_(std::move(adopted)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("catalogueDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // The client is read from the container each time the function is called, so the container must
  // outlive the dialog.
  commands_ = new CatalogueCommands({.client = [&container] { return container.read(apiProvider); },
                                     .invalidator = *invalidator_,
                                     .feedback = *feedback_},
                                    this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(10);
  title_ = catalogueLabel(this, &TextTheme::titleLarge);
  column->addWidget(title_);
  body_ = catalogueLabel(this, &TextTheme::bodySmall);
  body_->setWordWrap(true);
  setInk(body_, &AppColors::inkMuted);
  column->addWidget(body_);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("catalogueSearch"));
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, [this] { render(); });
  column->addWidget(search_);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  rows_ = new RowList;
  rows_->setSpacing(0);
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  holderColumn->addWidget(rows_);
  holderColumn->addStretch(1);
  scroll->setWidget(holder);
  noMatches_ = new EmptyState(QString(), QIcon());
  states_ = new PageStates(
      scroll, {.onRetry = [this] { container_.invalidate(catalogueProvider); }, .empty = noMatches_}, this);
  states_->setFixedSize(640, 560);
  column->addWidget(states_, 1);
  // The failure over the buttons; no close while the request runs.
  tail_ = new DialogTail(this, QStringLiteral("catalogueCancel"), QStringLiteral("catalogueAdd"));
  column->addWidget(tail_);
  guardClose(nullptr, tail_);
  connect(this, &QDialog::finished, this, [this](int) {
    if (answer_) emit answer_->answered(*adopted_);
    // Cleared after the answer so that the destructor does not fire a second time on an object the
    // waiting coroutine may have destroyed.
    answer_ = nullptr;
  });
  watch_ = new Watch(this, container_);
  watch_->on(
      catalogueProvider, [this](const auto&) { render(); }, false);
  search_->setFocus();
  render();
}

CatalogueDialog::~CatalogueDialog() {
  // Reached with an answer still open when the dialog is destroyed without finishing, for example
  // with its parent window; without it the waiting coroutine would never resume.
  if (answer_) emit answer_->answered(*adopted_);
}

BusyButton* CatalogueDialog::addButton() const { return tail_->actionButton(); }

void CatalogueDialog::toggle(const QString& id) {
  // What went out while the outcome is unknown stays what is ticked.
  if (frozen()) return;
  picks_.toggle(id);
  // The whole list is drawn again because one pick can change the implied ticks of other rows.
  render();
}

QCoro::Task<> CatalogueDialog::adopt() {
  QPointer<CatalogueDialog> self(this);
  const std::optional<Json> record = co_await attemptWrite(commands_->adoptWrite(), adoptRequest(picks_.ids()));
  if (!self) co_return;
  // Drawn before the record is tested, so that a failed or unknown outcome also updates the button
  // and the frozen ticks.
  render();
  if (!record) co_return;
  commands_->adopted(*record);
  *adopted_ = true;
  // accept() fires finished, whose handler reads the flag, so the flag has to be set before this.
  accept();
}

void CatalogueDialog::render() {
  const PosStrings s = t(this);
  const AppColors& colors = themeColorsOrLight();
  title_->setText(s("desk.categories.catalogueTitle"));
  setWindowTitle(title_->text());
  body_->setText(s("desk.categories.catalogueBody"));
  search_->setPlaceholderText(s("desk.categories.search"));
  searchIcon_->setIcon(glyphIcon(Glyph::search, colors.inkMuted, 18));
  noMatches_->setTitle(s("m.noMatches"));
  noMatches_->setIcon(category_icons::lineIcon(category_icons::kInbox, colors.brandInk, 24));
  tail_->setLabels(s("desk.cancel"),
                   frozen() ? s("form.tryAgain")
                            : buttonLabel(s("desk.categories.addCount", {{"count", int(picks_.ids().size())}})));
  // Without picks the button gets an empty action. While frozen it keeps a real one, so the retry
  // stays possible.
  tail_->setAction(picks_.ids().isEmpty() && !frozen() ? BusyButton::Action()
                                                       : BusyButton::Action([this] { return adopt(); }));

  const AsyncValue<std::vector<api::CategoryCatalogNodeDto>>& value = container_.read(catalogueProvider);
  // A previous list is shown in preference to an error: the failed and loading pages appear only
  // when there is no list at all.
  const std::vector<api::CategoryCatalogNodeDto>* catalogue = value.valueOrPrevious();
  if (catalogue == nullptr) {
    states_->setState(value.hasError() ? PageState::failed : PageState::loading, value.error());
    return;
  }
  const std::vector<CatalogueRow> all = flattenCatalogue(*catalogue);
  const std::vector<CatalogueRow> shown = searchCatalogue(all, search_->text());
  if (shown.empty()) {
    states_->setState(PageState::empty);
    return;
  }
  states_->setState(PageState::content);
  // Worked out from all rows, not the shown ones, so a search does not change which ticks are
  // implied.
  const QSet<QString> implied = picks_.implied(all);
  // Same order as shown, so that index i below finds the row of its key.
  QStringList keys;
  for (const CatalogueRow& row : shown) keys.push_back(row.node->id);
  rows_->sync<CatalogueLine>(
      keys, [this](const QString&) { return new CatalogueLine(rows_); },
      [&](CatalogueLine* line, qsizetype i) {
        const CatalogueRow& row = shown[size_t(i)];
        QPointer<CatalogueDialog> self(this);
        // The id is copied because shown dies with this call while the line keeps the callback;
        // the QPointer covers a dialog that is gone by then.
        line->set(s, row, picks_.tickOf(row, implied), frozen(), [self, id = row.node->id] {
          if (self) self->toggle(id);
        });
      });
}

}  // namespace ivrelt

#include "moc_catalogue_dialog.cpp"
