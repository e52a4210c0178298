/*
 * Builds the page on which a product is created or edited, in two layers. The screen picks the
 * source: without an id it opens a form at once from a waiting or empty draft, with one it shows a
 * spinner or an error until the product arrives and then swaps in the form. The form owns a
 * ProductEditor and lays out its widgets once in build(), while render() copies the editor's view
 * into them again after a change. Typed input goes the other way, from the widgets into the
 * editor's draft, whose change signal also keeps the text areas in step. Saving, leaving, deleting
 * and status changes run as detached tasks that hold the editor through a QPointer, as it may be
 * gone before they run.
 */
#include "features/products/ui/product_editor_screen.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/async/async.h"
#include "core/form/unsaved_edits.h"
#include "core/format/money_input.h"
#include "core/media/media_uploader_provider.h"
#include "core/money/money.h"
#include "core/platform/file_dialogs.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/feedback.h"
#include "core/ui/form_rows.h"
#include "core/ui/image_loader.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/theme.h"
#include "features/products/model/products_providers.h"
#include "features/products/ui/photo_grid.h"
#include "features/products/ui/variants_panel.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

namespace ef = editor_field;

// The keys for which build() makes a FormRow. A key passed to row() must be listed here: build()
// and render() use the result without a null check.
const char* const kRowKeys[] = {ef::name, ef::price, ef::compareAt, ef::sku, ef::cost, ef::openingStock, ef::lowStock};

// The exit guard's question. The pointer is taken by value so that it lives in the coroutine's own
// frame and not in the caller's. An editor already gone has nothing to lose, so the answer is yes,
// leave.
QCoro::Task<bool> askToLeave(QPointer<ProductEditor> editor) {
  if (!editor) co_return true;
  const bool leave = co_await editor->confirmLeave();
  co_return leave;
}

// The save button's action; it finishes at once, saving nothing, if the editor is gone.
QCoro::Task<> saveOf(QPointer<ProductEditor> editor) {
  if (editor) co_await editor->save();
}

// A currency symbol before a field's text, not part of it.
void addPrefix(QLineEdit* edit, const QString& text) {
  // Looked up by object name because render() calls this on each pass: the first call makes the
  // label, later ones only change its text and place.
  auto* prefix = edit->findChild<QLabel*>(QStringLiteral("fieldPrefix"));
  if (!prefix) {
    prefix = new QLabel(edit);
    prefix->setObjectName(QStringLiteral("fieldPrefix"));
    prefix->setTextFormat(Qt::PlainText);
  }
  prefix->setText(text);
  prefix->adjustSize();
  // Centred on the size hint and not on the current height, which is not settled until the layout
  // has run.
  prefix->move(8, (edit->sizeHint().height() - prefix->height()) / 2);
  // Moves the typed text clear of the symbol: a label 12 pixels wide gives a left margin of 16. It
  // must follow adjustSize(), which sets the width used here.
  edit->setTextMargins(prefix->width() + 4, 0, 0, 0);
}

// Empty text passes too, as the pattern allows zero digits, so a stock field can stay blank; the
// highest number it lets through is 999999. Each call makes a new validator, owned by the parent.
QValidator* stockValidator(QObject* parent) {
  // Digits in either script, at most six; the save reads Bengali ones as ASCII.
  return new QRegularExpressionValidator(QRegularExpression(QString::fromUtf8("^[0-9০-৯]{0,6}$")), parent);
}

// Looks the dialogs up once and keeps the plain pointer in the returned function, so they must
// outlive it. Where the platform offers none, a pick gives an empty list, the same as choosing
// nothing.
PickPhotos editorPicker(ProviderContainer& container) {
  platform::PlatformServices* services = container.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  return [dialogs](int limit) -> QCoro::Task<std::vector<media::PickedFile>> {
    if (dialogs == nullptr) co_return {};
    co_return co_await media::MediaUploader::pick(*dialogs, limit);
  };
}

// Flattens two kinds of absence into one: a null pointer, when there is no value to read yet, and
// an empty optional, when the value read holds no access. Both return EditorAccess with its
// defaults, and known is set only past that check.
EditorAccess accessOf(const std::optional<ShopAccess>* access) {
  EditorAccess out;
  if (!access || !access->has_value()) return out;
  const ShopAccess& a = **access;
  out.known = true;
  out.canCreate = a.can(QStringLiteral("products.create"));
  out.canUpdate = a.can(QStringLiteral("products.update"));
  out.canDelete = a.can(QStringLiteral("products.delete"));
  out.storefrontUrl = a.dto.storefrontUrl;
  return out;
}

// Sets only the wrapping; style and ink are given in render(), and just to the lines that need
// them.
QLabel* mutedLine(QWidget* parent) {
  QLabel* line = plainTextLabel(parent);
  line->setWordWrap(true);
  return line;
}

QPlainTextEdit* textArea(const char* name, int lines, QWidget* parent) {
  auto* area = new QPlainTextEdit(parent);
  area->setObjectName(QString::fromLatin1(name));
  // Tab moves on to the next field instead of typing a tab character.
  area->setTabChangesFocus(true);
  // Room for the given lines plus 16 pixels: with a line spacing of 18, 8 lines need at least 160.
  area->setMinimumHeight(area->fontMetrics().lineSpacing() * lines + 16);
  return area;
}

// Binds a multi-line field both ways to its draft key, with a length limit.
void bindArea(QPlainTextEdit* area, FormDraft* draft, const QString& key, int maxLength) {
  // Filled before the connections below are made, so the first text is not written back to the
  // draft as if it had been typed.
  area->setPlainText(draft->text(key));
  QObject::connect(area, &QPlainTextEdit::textChanged, area, [area, draft, key, maxLength] {
    QString text = area->toPlainText();
    // Counts UTF-16 units, as QString does, so a character outside the basic plane counts as two.
    // A maxLength of 0 means no limit.
    if (maxLength > 0 && text.size() > maxLength) {
      text.truncate(maxLength);
      // Setting the text fires textChanged again, so this handler runs nested with the shortened
      // text and stores it, then the outer run stores the same. With a limit of 5, seven letters
      // become five and the nested run skips this branch. The cursor is moved afterwards because
      // setPlainText() puts it back at the start.
      area->setPlainText(text);
      area->moveCursor(QTextCursor::End);
    }
    draft->setText(key, text);
  });
  // The way back, for changes made to the draft elsewhere. The comparison ends the loop: typing
  // changes the draft, the draft reports it, and the area already holds that text. Without it each
  // keystroke would reset the text and the cursor.
  QObject::connect(draft, &FormDraft::changed, area, [area, draft, key] {
    if (area->toPlainText() != draft->text(key)) area->setPlainText(draft->text(key));
    area->setReadOnly(!draft->editable());
  });
}

}  // namespace

// Takes ownership of the editor; the feedback and invalidator are kept by reference and must
// outlive their use here. The widgets are built before the watches and the changed signal are
// connected, since those callbacks end in render(), which uses the widgets unchecked.
ProductEditorForm::ProductEditorForm(ProviderContainer& container, ProductEditor* editor, Feedback& feedback,
                                     Invalidator& invalidator, QWidget* parent)
    : Live<QWidget>(parent), container_(container), feedback_(feedback), invalidator_(invalidator), editor_(editor) {
  setObjectName(QStringLiteral("productEditor"));
  editor_->setParent(this);
  build();
  // The route's exit guard asks this form while it is shown; a form that goes is forgotten.
  container_.read(unsavedEditsProvider)->add(&editor_->form(), [e = QPointer<ProductEditor>(editor_)] {
    return askToLeave(e);
  });
  watch_ = new Watch(this, container_);
  // Reads the previous value as well, so a reload of the access that still carries one does not
  // lock the form meanwhile.
  watch_->on(accessProvider, [this](const AsyncValue<std::optional<ShopAccess>>& value) {
    access_ = accessOf(value.valueOrPrevious());
    render();
  });
  watch_->on(categoriesProvider, [this](const AsyncValue<std::vector<api::CategoryTreeDto>>&) { fillCategories(); });
  connect(editor_, &ProductEditor::changed, this, [this] { render(); });
  render();
}

ProductEditorForm::~ProductEditorForm() = default;

// Runs once, from the constructor. It makes the widgets and their connections and leaves most
// texts, visibility and rights to render(), so a widget added here usually needs its line there
// too.
void ProductEditorForm::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("productEditorScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(24, 20, 24, 24);
  // Captured by the callbacks below in place of a plain pointer; it turns null when the editor is
  // deleted, and they test it before use.
  QPointer<ProductEditor> self(editor_);
  frame_ = new DetailFrame({.onBack =
                                [self] {
                                  if (self) runDetached(self->leave());
                                },
                            .twoColumnsFrom = kEditorTwoColumnsFrom,
                            .sideStretch = 2,
                            .columnGap = 19},
                           page);
  pageColumn->addWidget(frame_);
  pageColumn->addStretch(1);
  scroll->setWidget(page);

  shop_ = new QPushButton(this);
  shop_->setObjectName(QStringLiteral("viewInShop"));
  setUiRole(shop_, UiRole::outlinedButton);
  // Asks the editor for the link at the moment of the click, so it follows the current product and
  // access and not those of the last drawing.
  connect(shop_, &QPushButton::clicked, this, [this] {
    if (const std::optional<QUrl> link = editor_->view(t(this), access_).shopLink) QDesktopServices::openUrl(*link);
  });
  frame_->addAction(shop_);
  menu_ = new MenuButton(this);
  menu_->setObjectName(QStringLiteral("productMenu"));
  menu_->setMenu(new QMenu(menu_));
  frame_->addAction(menu_);
  save_ = new BusyButton({}, [self] { return saveOf(self); });
  save_->setObjectName(QStringLiteral("productSave"));
  setUiRole(save_, UiRole::filledButton);
  frame_->addAction(save_);
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  // The save key works only while the focus is in this form or one of its children, so it does not
  // fire for another page in the same window.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    // The shortcut goes round the button, so it repeats the button's conditions: no save when it
    // is hidden, or disabled as during a photo upload.
    if (!save_->isVisible() || !save_->isEnabled()) return;
    runDetached(editor_->save());
  });

  Draft<ProductProblem>* draft = &editor_->form();
  QVBoxLayout* left = frame_->mainColumn();
  QVBoxLayout* right = frame_->sideColumn();

  // The position in this array is the numeric value of the banner's kind, which render() uses as
  // the index. Position 0 carries the publish button and the warning colour, 1 the bad colour, 2
  // the info colour; a new kind needs a place here and in the colour choice there.
  for (int i = 0; i < 3; ++i) {
    banners_[i] = new QFrame(page);
    banners_[i]->setObjectName(QStringLiteral("editorBanner"));
    auto* line = new QHBoxLayout(banners_[i]);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(10);
    auto* icon = plainTextLabel(banners_[i]);
    icon->setText(i == 0 ? QStringLiteral("◌") : i == 1 ? QStringLiteral("⚠") : QStringLiteral("ⓘ"));
    line->addWidget(icon, 0, Qt::AlignTop);
    bannerTexts_[i] = mutedLine(banners_[i]);
    line->addWidget(bannerTexts_[i], 1);
    if (i == 0) {
      publish_ = new QPushButton(banners_[i]);
      publish_->setObjectName(QStringLiteral("publish"));
      setUiRole(publish_, UiRole::filledButton);
      connect(publish_, &QPushButton::clicked, this, [self] {
        if (self) runDetached(self->setStatus(QStringLiteral("ACTIVE")));
      });
      line->addWidget(publish_, 0, Qt::AlignVCenter);
    }
    left->addWidget(banners_[i]);
  }

  auto* mainBody = new QWidget;
  auto* mainColumn = new QVBoxLayout(mainBody);
  mainColumn->setContentsMargins(0, 0, 0, 0);
  mainColumn->setSpacing(12);
  // Fills rows_, so this loop must come before the first call of row(). The rows have no parent
  // yet; the layouts below adopt them as they are placed.
  for (const char* key : kRowKeys) {
    FormRowOptions options;
    if (QString::fromLatin1(key) == ef::name) options = {.maxLength = kProductNameMax, .counter = true};
    if (QString::fromLatin1(key) == ef::sku) options = {.maxLength = 64};
    auto* row = new FormRow(draft, QString::fromLatin1(key), options);
    row->setObjectName(QStringLiteral("row_") + QString::fromLatin1(key));
    rows_.push_back(row);
  }
  FormRow* name = row(ef::name);
  mainColumn->addWidget(name);
  auto* prices = new QHBoxLayout;
  prices->setSpacing(14);
  prices->addWidget(row(ef::price), 1, Qt::AlignTop);
  prices->addWidget(row(ef::compareAt), 1, Qt::AlignTop);
  mainColumn->addLayout(prices);
  // The three money fields take the validator from moneyInputValidator(), while the two stock
  // fields get one each, owned by the form.
  for (const char* key : {ef::price, ef::compareAt, ef::cost}) row(key)->input()->setValidator(moneyInputValidator());
  for (const char* key : {ef::openingStock, ef::lowStock}) row(key)->input()->setValidator(stockValidator(this));
  for (const char* key : {ef::name, ef::price, ef::compareAt}) {
    FormRow* r = row(key);
    const QString k = QString::fromLatin1(key);
    // The row gets a function and not a fixed text, so the problem is worded from the editor's
    // state and the current language when it is asked for. The key is copied because the function
    // outlives this loop.
    r->setError([this, k] { return editor_->problemText(t(this), k); });
  }
  shortLabel_ = plainTextLabel(mainBody);
  mainColumn->addWidget(shortLabel_);
  short_ = textArea("shortDescription", 2, mainBody);
  // Replaces the minimum set by textArea() and fixes the maximum as well, so this field stays two
  // lines high while the description can grow to about twenty.
  short_->setFixedHeight(short_->fontMetrics().lineSpacing() * 2 + 28);
  bindArea(short_, draft, ef::shortText, kShortDescriptionMax);
  mainColumn->addWidget(short_);
  descriptionLabel_ = plainTextLabel(mainBody);
  mainColumn->addWidget(descriptionLabel_);
  description_ = textArea("description", 8, mainBody);
  description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 20 + 16);
  bindArea(description_, draft, ef::description, 0);
  mainColumn->addWidget(description_);
  descriptionHint_ = mutedLine(mainBody);
  mainColumn->addWidget(descriptionHint_);
  main_ = new Panel(mainBody);
  main_->setObjectName(QStringLiteral("editorMain"));
  left->addWidget(main_);

  // Exactly one of the two is made, and render() tells them apart by which pointer is set. A
  // product not yet created gets only an explanatory note; otherwise editor_->product() must be
  // set, as it is dereferenced here.
  if (editor_->creating()) {
    optionsText_ = mutedLine(nullptr);
    optionsNote_ = new Panel(optionsText_, {.title = QString()});
    optionsNote_->setObjectName(QStringLiteral("editorOptions"));
    left->addWidget(optionsNote_);
  } else {
    variantsModel_ =
        new VariantsPanelModel({container_.read(apiProvider), invalidator_, feedback_}, *editor_->product(), this);
    // Variants are edited in their own model, so the editor must be told of unsaved changes there.
    variantsModel_->onDirty = [self](bool dirty) {
      if (self) self->setVariantsDirty(dirty);
    };
    variants_ = new VariantsPanel(variantsModel_);
    left->addWidget(variants_);
  }
  left->addStretch(1);

  pictures_ = new ImageLoader({}, this);
  const std::shared_ptr<media::MediaUploader> uploader = container_.read(media::mediaUploaderProvider);
  gridModel_ = new PhotoGridModel({.max = kEditorPhotoMax,
                                   .folder = QStringLiteral("products"),
                                   .enabled = true,
                                   .pick = editorPicker(container_),
                                   .uploadAll = uploadAllWith(uploader)},
                                  this);
  // Given before onChanged is set, so the starting list cannot come back to the editor as a
  // change.
  gridModel_->setPhotos(editor_->photos());
  // The grid's model only reports the list; this form keeps it. It is stored in the editor first
  // and then handed back to the model for the tiles to show. Without the first step the photos
  // would be missing from what the editor holds, without the second the strip would not be given
  // the new list.
  gridModel_->onChanged = [this](const PhotoList& list) {
    editor_->setPhotos(list);
    gridModel_->setPhotos(list);
  };
  grid_ = new PhotoGrid(gridModel_, pictures_);
  photos_ = new Panel(grid_, {.title = QString()});
  photos_->setObjectName(QStringLiteral("editorPhotos"));
  right->addWidget(photos_);

  auto* organiseBody = new QWidget;
  auto* organiseColumn = new QVBoxLayout(organiseBody);
  organiseColumn->setContentsMargins(0, 0, 0, 0);
  organiseColumn->setSpacing(6);
  categoryLabel_ = plainTextLabel(organiseBody);
  organiseColumn->addWidget(categoryLabel_);
  category_ = new QComboBox(organiseBody);
  category_->setObjectName(QStringLiteral("categoryBox"));
  organiseColumn->addWidget(category_);
  // activated comes only from a choice by the user, not from setCurrentIndex(), so render() can
  // select an entry without writing to the draft.
  connect(category_, &QComboBox::activated, this, [this, draft](int index) {
    if (!access_.known || !editor_->view(t(this), access_).canEdit) return;
    const QVariant id = category_->itemData(index);
    // The "No category" entry carries a null id, stored as a JSON null; other entries store their
    // id as a string. render() relies on this difference to find the entry again.
    draft->set(ef::categoryId, id.isNull() ? Json(nullptr) : Json(id.toString().toStdString()));
  });
  organiseColumn->addSpacing(10);
  featured_ = new SettingSwitch(organiseBody);
  featured_->setObjectName(QStringLiteral("featuredSwitch"));
  organiseColumn->addWidget(featured_);
  organise_ = new Panel(organiseBody, {.title = QString()});
  organise_->setObjectName(QStringLiteral("editorOrganise"));
  right->addWidget(organise_);

  auto* stockBody = new QWidget;
  auto* stockColumn = new QVBoxLayout(stockBody);
  stockColumn->setContentsMargins(0, 0, 0, 0);
  stockColumn->setSpacing(10);
  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  first->addWidget(row(ef::sku), 1, Qt::AlignTop);
  first->addWidget(row(ef::cost), 1, Qt::AlignTop);
  stockColumn->addLayout(first);
  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  second->addWidget(row(ef::openingStock), 1, Qt::AlignTop);
  second->addWidget(row(ef::lowStock), 1, Qt::AlignTop);
  // Opening stock is asked for only while creating. The row is hidden and not left out, since
  // render() still sets its label through row().
  row(ef::openingStock)->setVisible(editor_->creating());
  stockColumn->addLayout(second);
  available_ = new InfoRow({}, {}, false, stockBody);
  stockColumn->addWidget(available_);
  stock_ = new Panel(stockBody, {.title = QString()});
  stock_->setObjectName(QStringLiteral("editorStock"));
  right->addWidget(stock_);
  right->addStretch(1);

  // A draft that already has a name leaves the focus alone, as does an existing product.
  // openingFocus() applies the same rule when the screen receives the focus later.
  if (editor_->creating() && draft->text(ef::name).isEmpty()) name->input()->setFocus();
}

// Null means that the screen should keep the focus where it is.
QWidget* ProductEditorForm::openingFocus() const {
  FormRow* name = row(ef::name);
  if (!editor_->creating() || name == nullptr || !editor_->form().text(ef::name).isEmpty()) return nullptr;
  return name->input();
}

// Null for a key without a row; a linear search is enough for so few rows.
FormRow* ProductEditorForm::row(const QString& key) const {
  for (FormRow* r : rows_)
    if (r->key() == key) return r;
  return nullptr;
}

// Reads the entries from the menu as last built by render(), with a dash standing for a separator.
QStringList ProductEditorForm::menuEntries() const {
  QStringList out;
  for (QAction* a : menu_->menu()->actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
  return out;
}

void ProductEditorForm::fillCategories() {
  const AsyncValue<std::vector<api::CategoryTreeDto>>& tree = container_.read(categoriesProvider);
  static const std::vector<api::CategoryTreeDto> none;
  // Both branches are lasting objects, so the reference binds without copying the tree. The static
  // empty list stands in while no tree has been read.
  const std::vector<api::CategoryTreeDto>& roots = tree.valueOrPrevious() ? *tree.valueOrPrevious() : none;
  // Made again only when the tree's top level changes, as the tree is rarely edited meanwhile.
  if (int(roots.size()) != categoryRoots_) {
    categoryRoots_ = int(roots.size());
    // Clearing loses the selection, and the first entry added becomes the current one; the
    // render() at the end selects the draft's category again.
    category_->clear();
    category_->addItem(t(this)("m.noCategory"), QVariant());
    // Depth is shown by indenting, four spaces a level: a category at depth 2 starts after 8
    // spaces. The id travels as item data, so the indented text is never parsed.
    for (const FlatCategory& c : flattenCategories(roots))
      category_->addItem(QString(c.depth * 4, u' ') + c.category->name, c.category->id);
  }
  render();
}

// Redraws the form from one view of the editor. It runs on each editor change, access change and
// category update, so each step must bear repeating and must not write user data to the draft.
void ProductEditorForm::render() {
  const PosStrings strings = t(this);
  const AppColors& colors = themeColorsOrLight();
  const ProductEditorView v = editor_->view(strings, access_);
  Draft<ProductProblem>& draft = editor_->form();
  draft.setEditable(v.canEdit);

  frame_->setView({.title = v.title, .badge = BadgeText{v.badge, v.badgeTone}, .meta = v.subtitle});
  shop_->setText(buttonLabel(QStringLiteral("↗ ") + strings("m.viewInShop")));
  shop_->setVisible(v.shopLink.has_value());
  menu_->setToolTip(strings("m.moreActions"));
  menu_->setVisible(!v.menu.empty());
  QMenu* menu = menu_->menu();
  // Rebuilt from nothing each time. clear() deletes the actions the menu owns, and their
  // connections go with them, so a click does not run a handler from an earlier pass.
  menu->clear();
  QPointer<ProductEditor> self(editor_);
  for (const EditorMenuEntry& e : v.menu) {
    if (e.dividerBefore) menu->addSeparator();
    QAction* action = menu->addAction(buttonLabel(e.label));
    action->setObjectName(e.status.isEmpty() ? QStringLiteral("deleteProduct") : QStringLiteral("status_") + e.status);
    // Copied because the entry belongs to the local view, gone by the time of the click. An empty
    // status marks the delete entry, which calls remove(); otherwise the text is the status to
    // set.
    const QString status = e.status;
    connect(action, &QAction::triggered, this, [self, status] {
      if (!self) return;
      runDetached(status.isEmpty() ? self->remove() : self->setStatus(status));
    });
  }
  save_->setLabel(buttonLabel(QStringLiteral("✓ ") + v.saveLabel));
  save_->setVisible(v.saveShown);
  // Held back while a photo is uploading; the shortcut reads this same state.
  save_->setEnabled(v.saveShown && !editor_->anyUploading());

  // All are hidden first, so a banner absent from the new view does not linger from the last pass.
  for (QWidget* banner : banners_) banner->hide();
  for (const EditorBanner& b : v.banners) {
    const int i = static_cast<int>(b.kind);
    banners_[i]->show();
    bannerTexts_[i]->setText(b.text);
    // The selector names the frame, so the background and the rounded corners do not spread to the
    // labels and button inside it.
    banners_[i]->setStyleSheet(QStringLiteral("#editorBanner { background: %1; border-radius: 10px; }")
                                   .arg((i == 2   ? colors.infoSoft
                                         : i == 1 ? colors.badSoft
                                                  : colors.warnSoft)
                                            .name()));
    if (i == 0) {
      publish_->setVisible(b.publish);
      publish_->setText(buttonLabel(strings("m.publish")));
    }
  }

  row(ef::name)->setLabel(strings("m.nameLabel"));
  row(ef::price)->setLabel(strings("m.priceLabel"));
  row(ef::compareAt)->setLabel(strings("m.compareAtLabel"));
  row(ef::compareAt)->setHint(strings("desk.products.compareAtHint"));
  row(ef::sku)->setLabel(strings("m.skuLabel"));
  row(ef::sku)->input()->setPlaceholderText(strings("m.skuAuto"));
  row(ef::cost)->setLabel(strings("m.costPriceLabel"));
  row(ef::openingStock)->setLabel(strings("m.openingStock"));
  row(ef::lowStock)->setLabel(strings("m.lowStockAlert"));
  row(ef::lowStock)->input()->setPlaceholderText(strings("m.keepAsIs"));
  const QString symbol = currencySymbol(v.currency) + u' ';
  for (const char* key : {ef::price, ef::compareAt, ef::cost}) addPrefix(row(key)->input(), symbol);
  shortLabel_->setText(strings("m.shortDescriptionLabel"));
  descriptionLabel_->setText(strings("m.descriptionLabel"));
  descriptionHint_->setText(strings("desk.products.descriptionHint"));
  setTextStyle(descriptionHint_, &TextTheme::bodySmall);
  setInk(descriptionHint_, &AppColors::inkMuted);
  short_->setReadOnly(!v.canEdit);
  description_->setReadOnly(!v.canEdit);

  if (optionsNote_) {
    optionsNote_->setTitle(strings("m.optionsTitle"));
    optionsText_->setText(v.optionsText);
    setTextStyle(optionsText_, &TextTheme::bodySmall);
  }
  if (variantsModel_) {
    variantsModel_->setCanEdit(v.canEdit);
    // Passed on only when the product really differs, as render() also runs for plain typing, when
    // the variants have nothing new to take in.
    if (editor_->product() && !(variantsModel_->product() == *editor_->product()))
      variantsModel_->setProduct(*editor_->product());
  }
  photos_->setTitle(strings("m.photos"));
  gridModel_->setEnabled(v.canEdit);
  organise_->setTitle(strings("desk.products.organise"));
  categoryLabel_->setText(strings("m.categoryLabel"));
  // The first entry is the only one with a translated text, so it is renamed in place. The box is
  // still empty until the categories have been filled in.
  if (category_->count() > 0) category_->setItemText(0, strings("m.noCategory"));
  // The type is tested before get<std::string>(), which throws on a JSON null. Without a string id
  // the search is for the null id of the first entry.
  const int at =
      category_->findData(draft.value(ef::categoryId).is_string()
                              ? QVariant(QString::fromStdString(draft.value(ef::categoryId).get<std::string>()))
                              : QVariant());
  // An id not in the tree shows "No category" and stays as it is.
  category_->setCurrentIndex(at < 0 ? 0 : at);
  category_->setEnabled(v.canEdit);
  featured_->setTitle(strings("m.featuredLabel"));
  featured_->setHint(strings("m.featuredHint"));
  featured_->setValue(draft.flag(ef::featured));
  // Without the right to edit, the handler is taken away, so the switch cannot change the draft.
  if (v.canEdit) {
    featured_->setOnChanged([this](bool on) { editor_->form().setFlag(ef::featured, on); });
  } else {
    featured_->setOnChanged({});
  }
  stock_->setTitle(strings("m.stockAndDetails"));
  stock_->setVisible(v.stockSection);
  available_->setVisible(v.available.has_value());
  if (v.available) {
    available_->setLabel(strings("m.available"));
    available_->setValue(QString::number(*v.available));
  }
}

// The feedback and invalidator are made before a form can be, because the editor and the form
// receive references to them.
ProductEditorScreen::ProductEditorScreen(ProviderContainer& container, std::optional<QString> id, OpenRoute open,
                                         QWidget* parent)
    : Live<QWidget>(parent),
      container_(container),
      id_(std::move(id)),
      open_(std::move(open)),
      feedback_(std::make_unique<WidgetFeedback>(this)),
      invalidator_(std::make_unique<ContainerInvalidator>(container)) {
  setObjectName(QStringLiteral("productEditorScreen"));
  stack_ = new QStackedLayout(this);
  placeholder_ = new QWidget(this);
  placeholder_->setObjectName(QStringLiteral("productEditorPlaceholder"));
  auto* column = new QVBoxLayout(placeholder_);
  column->setContentsMargins(24, 20, 24, 24);
  auto* head = new QHBoxLayout;
  auto* back = new QToolButton(placeholder_);
  back->setObjectName(QStringLiteral("placeholderBack"));
  back->setText(QStringLiteral("←"));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] {
    if (open_) open_(QStringLiteral("/products"));
  });
  head->addWidget(back);
  placeholderTitle_ = plainTextLabel(placeholder_);
  head->addWidget(placeholderTitle_, 1);
  column->addLayout(head);
  column->addStretch(1);
  stack_->addWidget(placeholder_);

  const ProductEditor::Deps deps{container.read(apiProvider), *invalidator_, *feedback_, open_,
                                 container.read(currencyProvider)};
  // No id means a new product: a draft waiting in the slot fills the form, otherwise an empty one
  // does. Nothing has to be loaded, so no watch is set.
  if (!id_) {
    std::optional<ProductDraft> draft = container.read(productDraftSlotProvider)->take();
    showForm(new ProductEditor(deps, draft.value_or(ProductDraft()), nullptr));
  } else {
    watch_ = new Watch(this, container_);
    watch_->on(productDetailProvider(*id_), [this, deps](const AsyncValue<api::ProductDto>& value) {
      // The product is checked before the error. If a re-read fails but a previous product is
      // still held, the form stays up and is not replaced by the error.
      if (const api::ProductDto* product = value.valueOrPrevious()) {
        // The same id keeps the form and its typed values; a re-read replaces only the product.
        if (form_) {
          form_->editor()->setProduct(*product);
        } else {
          showForm(new ProductEditor(deps, *product, nullptr));
        }
        return;
      }
      // The old spinner or error goes before the next one is put in its place. It is deleted later
      // and not at once, since an error's retry can lead back here while its own click is still
      // being handled.
      if (placeholderBody_) {
        placeholderBody_->deleteLater();
        placeholderBody_ = nullptr;
      }
      auto* placeholderColumn = static_cast<QVBoxLayout*>(placeholder_->layout());
      if (value.error()) {
        const QString productId = *id_;
        placeholderBody_ = new ErrorState(
            value.error(), [this, productId] { container_.invalidate(productDetailProvider(productId)); },
            placeholder_);
      } else {
        auto* spinner = new QProgressBar(placeholder_);
        spinner->setObjectName(QStringLiteral("productEditorSpinner"));
        // An empty range makes Qt show a busy bar without a percentage.
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(160);
        spinner->setTextVisible(false);
        placeholderBody_ = spinner;
      }
      // Position 1 lies between the header row and the stretch that closes the column.
      placeholderColumn->insertWidget(1, placeholderBody_, 0, Qt::AlignCenter);
    });
  }
  render();
}

ProductEditorScreen::~ProductEditorScreen() = default;

// Called once per screen: either directly for a new product or on the first product to arrive,
// when form_ is still null. The form takes the editor over as its child.
void ProductEditorScreen::showForm(ProductEditor* editor) {
  form_ = new ProductEditorForm(container_, editor, *feedback_, *invalidator_, this);
  stack_->addWidget(form_);
  stack_->setCurrentWidget(form_);
}

// Passes the focus on to the name field when the form wants it; while the placeholder is showing,
// the screen keeps it. The original reason goes along, so the field reacts as if it had been
// focused directly.
void ProductEditorScreen::focusInEvent(QFocusEvent* event) {
  Live<QWidget>::focusInEvent(event);
  if (form_ == nullptr || stack_->currentWidget() != form_) return;
  if (QWidget* first = form_->openingFocus()) first->setFocus(event->reason());
}

// Refreshes only the placeholder's texts; the form has its own render().
void ProductEditorScreen::render() {
  placeholderTitle_->setText(t(this)("m.tabProducts"));
  setTextStyle(placeholderTitle_, &TextTheme::headlineSmall);
  if (auto* back = placeholder_->findChild<QToolButton*>(QStringLiteral("placeholderBack")))
    back->setToolTip(t(this)("desk.back"));
}

}  // namespace ivrelt

#include "moc_product_editor_screen.cpp"
