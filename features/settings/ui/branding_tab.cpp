/*
 * Runs the branding tab, where a store's images, social profiles and search-engine text are edited
 * against the copies last loaded. setStore() brings the store record and followSeo() the
 * search-engine record; each replaces its part of the tab only while that part has no unsaved
 * edits. Edits end in refresh(), which derives the previews, errors, change count and save action
 * from the current state. save() sends the store part and then the search-engine part as separate
 * requests, and each answer becomes the new copy to compare with.
 */
#include "features/settings/ui/branding_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/api/generated/models/store.h"
#include "core/form/form_draft.h"
#include "core/media/media_uploader.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/form_rows.h"
#include "core/ui/glyphs.h"
#include "core/ui/image_loader.h"
#include "core/ui/picture_thumb.h"
#include "core/ui/screen_elements.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme.h"
#include "features/settings/model/store_settings_data.h"
#include "features/settings/ui/settings_parts.h"
#include "l10n/strings.h"

namespace ivrelt::settings {

namespace {

constexpr int kSlotWidth = 220;
constexpr int kBoxHeight = 120;

// The label has no parent yet; the layout it is put into gives it one. Plain text matters because
// some of these lines show the store's own words, such as its description.
QLabel* brandingLine(const char* name, TextStyle TextTheme::*style) {
  auto* label = new QLabel;
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

// Counts the trimmed text, as the length checks do: "  Shop " with a max of 60 gives "4 / 60".
// QString::size() counts UTF-16 units, so most emoji count as two.
QString seoCounter(const QString& text, int max) {
  return QStringLiteral("%1 / %2").arg(text.trimmed().size()).arg(max);
}

}  // namespace

// Builds the widgets only. BrandingTab connects the two buttons and supplies image, busy flag and
// rights through setState(), so the box never changes the images itself.
ImageSlotBox::ImageSlotBox(ImageSlot slot, ImageLoader* loader, QWidget* parent) : Live<QWidget>(parent), slot_(slot) {
  setObjectName(QStringLiteral("imageSlot.") + slotName(slot));
  setFixedWidth(kSlotWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  label_ = brandingLine("slotLabel", &TextTheme::labelLarge);
  box_ = new QFrame;
  box_->setObjectName(QStringLiteral("slotBox"));
  box_->setFixedHeight(kBoxHeight);
  auto* inBox = new QHBoxLayout(box_);
  inBox->setContentsMargins(0, 0, 0, 0);
  // The picture stays inside the frame with some air: 220 - 20 by 120 - 16 gives 200 by 104. It
  // shares the frame with the spinner, and setState() shows one of the two at a time.
  picture_ = new PictureThumb(loader, QSize(kSlotWidth - 20, kBoxHeight - 16), box_);
  spinner_ = new Spinner(box_, 24);
  inBox->addWidget(picture_, 0, Qt::AlignCenter);
  inBox->addWidget(spinner_, 0, Qt::AlignCenter);
  hint_ = mutedLine("slotHint");
  // Room for three lines plus 2 pixels: a line spacing of 16 gives 50. A longer hint is cut off,
  // so a long text cannot stretch the box.
  hint_->setMaximumHeight(hint_->fontMetrics().lineSpacing() * 3 + 2);
  upload_ = new QPushButton;
  upload_->setObjectName(QStringLiteral("slotUpload"));
  setUiRole(upload_, UiRole::outlinedButton);
  remove_ = new QToolButton;
  remove_->setObjectName(QStringLiteral("slotRemove"));
  remove_->setAutoRaise(true);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(upload_);
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  column->addWidget(label_);
  column->addWidget(box_);
  column->addWidget(hint_);
  column->addLayout(buttons);
  column->addStretch(1);
  render();
}

// Takes the whole state of the slot at once. Uploading needs both the edit and the upload right,
// while removing needs the edit right, a slot that may be empty and an image in it. During an
// upload both buttons stay in place but are disabled.
void ImageSlotBox::setState(const std::optional<QString>& id, const std::optional<QString>& url, bool busy,
                            bool canEdit, bool canUpload) {
  id_ = id;
  url_ = url;
  busy_ = busy;
  picture_->setUrl(url);
  picture_->setVisible(!busy);
  spinner_->setVisible(busy);
  upload_->setVisible(canEdit && canUpload);
  upload_->setEnabled(!busy);
  remove_->setVisible(canEdit && slotRemovable(slot_) && id.has_value());
  remove_->setEnabled(!busy);
  // Rewritten here as well as in render(), because the wording turns on whether the slot holds an
  // image, and that has just been set.
  upload_->setText(buttonLabel(t(this)(id_ ? "desk.settings.branding.replace" : "desk.settings.branding.upload")));
}

void ImageSlotBox::render() {
  const PosStrings s = t(this);
  // The slot's name picks its texts: a name of "logo" gives "desk.settings.branding.logo" for the
  // label and the same with "Hint" added for the hint. A new slot needs both strings.
  const QString key = QStringLiteral("desk.settings.branding.") + slotName(slot_);
  label_->setText(s(key));
  hint_->setText(s(key + QStringLiteral("Hint")));
  upload_->setText(buttonLabel(s(id_ ? "desk.settings.branding.replace" : "desk.settings.branding.upload")));
  remove_->setToolTip(s("desk.settings.branding.remove"));
  const AppColors& c = themeColorsOrLight();
  remove_->setIcon(glyphIcon(Glyph::close, c.bad, 18));
  // The rule names the frame by its object name. A plain QFrame rule would also reach the children
  // that derive from QFrame, labels among them, and draw a border around those.
  box_->setStyleSheet(QStringLiteral("QFrame#slotBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                          .arg(c.surfaceAlt.name(QColor::HexArgb), c.border.name(QColor::HexArgb)));
}

// One profile row with a form draft of its own. It reports edits through changed and asks to be
// removed through onRemove; the list of rows, and the deletion of this one, belong to BrandingTab.
SocialRowBox::SocialRowBox(const SocialRow& row, std::function<void()> changed,
                           std::function<void(SocialRowBox*)> onRemove, QWidget* parent)
    : Live<QWidget>(parent), networkKey_(row.network), changed_(std::move(changed)) {
  setObjectName(QStringLiteral("socialRow"));
  form_ = new FormDraft(this);
  form_->addField(QStringLiteral("link"), row.link.toStdString());
  networkLabel_ = brandingLine("networkLabel", &TextTheme::labelMedium);
  network_ = new QComboBox;
  network_->setObjectName(QStringLiteral("socialNetwork"));
  network_->setFixedWidth(200);
  networkError_ = brandingLine("networkError", &TextTheme::bodySmall);
  // activated follows only a pick by the member, so refilling the list in setChoices() does not
  // come back here as an edit.
  connect(network_, &QComboBox::activated, this, [this](int index) {
    const QString key = network_->itemData(index).toString();
    if (key.isEmpty() || key == networkKey_) return;
    networkKey_ = key;
    if (changed_) changed_();
  });
  link_ = new FormRow(form_, QStringLiteral("link"));
  remove_ = new QToolButton;
  remove_->setObjectName(QStringLiteral("socialRemove"));
  remove_->setAutoRaise(true);
  connect(remove_, &QToolButton::clicked, this, [this, onRemove = std::move(onRemove)] { onRemove(this); });
  connect(form_, &FormDraft::changed, this, [this] {
    if (changed_) changed_();
  });
  auto* networkColumn = stacked({networkLabel_, network_, networkError_}, 4);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->addWidget(networkColumn, 0, Qt::AlignTop);
  line->addWidget(link_, 1, Qt::AlignTop);
  line->addWidget(remove_, 0, Qt::AlignTop);
  render();
}

SocialRow SocialRowBox::row() const { return {networkKey_, form_->text(QStringLiteral("link"))}; }

// Offers the networks no other row uses, plus this row's own. With networks A, B and C and rows on
// A and B, the row on A lists a blank, A and C. taken may include this row's own network, which
// the loop lets through.
void SocialRowBox::setChoices(const QStringList& taken, bool canEdit) {
  const QSignalBlocker quiet(network_);
  network_->clear();
  network_->addItem(QString(), QString());
  for (const QString& key : socialNetworks()) {
    if (key != networkKey_ && taken.contains(key)) continue;
    network_->addItem(socialNetworkLabel(key), key);
  }
  // A stored network that is not on the list selects the blank entry at index 0. networkKey_ is
  // left alone, so row() still returns the stored name.
  const int at = socialNetworks().contains(networkKey_) ? network_->findData(networkKey_) : 0;
  network_->setCurrentIndex(at < 0 ? 0 : at);
  network_->setEnabled(canEdit);
  form_->setEditable(canEdit);
  remove_->setVisible(canEdit);
  refresh();
}

void SocialRowBox::refresh() {
  const PosStrings s = t(this);
  const SocialRow r = row();
  const std::set<SocialProblem> problems = socialProblems(r);
  networkError_->setText(problems.count(SocialProblem::network) ? s("desk.settings.social.networkError") : QString());
  networkError_->setVisible(!networkError_->text().isEmpty());
  link_->input()->setPlaceholderText(networkKey_ == u"whatsapp" ? QStringLiteral("01XXXXXXXXX")
                                                                : QStringLiteral("@myshop"));
  // The address built from the typed text is shown as the hint when it differs from that text.
  // Someone who typed the full address already sees it, so the general hint stays.
  const QString made = socialLink(r.network, r.link);
  link_->setHint(!made.isEmpty() && made != r.link.trimmed() ? made : s("desk.settings.social.linkHint"));
  // Passed as a function that calls row() afresh, so the message follows the text and language at
  // the time it runs.
  link_->setError([this] {
    return socialProblems(row()).count(SocialProblem::url) ? t(this)("desk.settings.social.linkError") : QString();
  });
}

void SocialRowBox::render() {
  const PosStrings s = t(this);
  networkLabel_->setText(s("desk.settings.social.network"));
  link_->setLabel(s("desk.settings.social.link"));
  remove_->setToolTip(s("desk.settings.social.remove"));
  remove_->setIcon(glyphIcon(Glyph::close, themeColorsOrLight().inkMuted, 18));
  setInk(networkError_, &AppColors::bad);
  // The hint and the error texts are translated too, so they are rebuilt after the labels.
  refresh();
}

BrandingTab::BrandingTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent)
    : Live<QWidget>(parent), container_(container), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("brandingTab"));
  loader_ = new ImageLoader({}, this);
  form_ = new FormDraft(this);
  form_->addField(QStringLiteral("title"), "");
  form_->addField(QStringLiteral("description"), "");
  body_ = new TabBody(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(body_);
  viewOnly_ = new ViewOnlyNotice;
  body_->addSection(viewOnly_);

  imagesBody_ = mutedLine("imagesBody");
  auto* slotHolder = new QWidget;
  auto* slotRow = new FlowRow(14, slotHolder);
  for (ImageSlot slot : kImageSlots) {
    auto* box = new ImageSlotBox(slot, loader_);
    connect(box->uploadButton(), &QPushButton::clicked, this, [this, slot] { runDetached(upload(slot)); });
    connect(box->removeButton(), &QToolButton::clicked, this, [this, slot] {
      // Only the current id is cleared. The saved one stays, which makes this an unsaved change
      // that discard() can undo.
      if (!canEdit_ || !slotRemovable(slot)) return;
      images_.setCurrent(slot, std::nullopt);
      refresh();
    });
    slotRow->addWidget(box);
    slots_ << box;
  }
  noUpload_ = new Callout(Tone::info);
  noUpload_->setObjectName(QStringLiteral("noUploadCallout"));
  imagesPanel_ = new Panel(stacked({imagesBody_, slotHolder, noUpload_}), {.title = QString()});
  body_->addSection(imagesPanel_);

  addProfile_ = new QPushButton;
  addProfile_->setObjectName(QStringLiteral("addProfile"));
  setUiRole(addProfile_, UiRole::outlinedButton);
  // Starts the new row on the first network in socialNetworks() that no row uses yet, with an
  // empty link. If all are taken the loop ends without adding anything; refresh() disables the
  // button in that case.
  connect(addProfile_, &QPushButton::clicked, this, [this] {
    QStringList taken;
    for (const SocialRowBox* r : social_) taken << r->row().network;
    for (const QString& key : socialNetworks()) {
      if (taken.contains(key)) continue;
      addSocialRow({key, QString()});
      refresh();
      return;
    }
  });
  socialBody_ = mutedLine("socialBody");
  socialNone_ = mutedLine("socialNone");
  auto* socialBox = new QWidget;
  socialList_ = new QVBoxLayout(socialBox);
  socialList_->setContentsMargins(0, 0, 0, 0);
  socialList_->setSpacing(10);
  socialPanel_ =
      new Panel(stacked({socialBody_, socialNone_, socialBox}), {.title = QString(), .actions = {addProfile_}});
  body_->addSection(socialPanel_);

  seoProgress_ = thinProgress();
  // Retrying invalidates the provider, and the answer arrives through seoWatch_ like the first
  // one.
  seoError_ = new ErrorState(nullptr, [this] { container_.invalidate(storeSeoProvider); });
  seoBody_ = mutedLine("seoBody");
  title_ = new FormRow(form_, QStringLiteral("title"));
  titleCounter_ = mutedLine("titleCounter");
  titleCounter_->setAlignment(Qt::AlignRight);
  description_ = new FormTextArea(form_, QStringLiteral("description"), 3, 0);
  descriptionHint_ = mutedLine("descriptionHint");
  descriptionCounter_ = mutedLine("descriptionCounter");
  descriptionCounter_->setAlignment(Qt::AlignRight);
  descriptionError_ = brandingLine("descriptionError", &TextTheme::bodySmall);
  auto* preview = new QFrame;
  preview->setObjectName(QStringLiteral("searchPreview"));
  preview->setFrameShape(QFrame::StyledPanel);
  previewCaption_ = brandingLine("previewCaption", &TextTheme::labelSmall);
  previewSlug_ = mutedLine("previewSlug");
  previewTitle_ = new ElidedLabel;
  previewTitle_->setObjectName(QStringLiteral("previewTitle"));
  setTextStyle(previewTitle_, &TextTheme::titleMedium);
  previewDescription_ = brandingLine("previewDescription", &TextTheme::bodySmall);
  // Two lines at most, plus 2 pixels; the rest of a long description is cut off in the preview.
  previewDescription_->setMaximumHeight(previewDescription_->fontMetrics().lineSpacing() * 2 + 2);
  auto* previewColumn = new QVBoxLayout(preview);
  previewColumn->setContentsMargins(14, 12, 14, 12);
  previewColumn->setSpacing(4);
  previewColumn->addWidget(previewCaption_);
  previewColumn->addWidget(previewSlug_);
  previewColumn->addWidget(previewTitle_);
  previewColumn->addWidget(previewDescription_);
  seoContent_ =
      stacked({seoBody_, stacked({title_, titleCounter_}, 2),
               stacked({description_, descriptionHint_, descriptionError_, descriptionCounter_}, 2), preview});
  seoPanel_ = new Panel(stacked({seoProgress_, seoError_, seoContent_}), {.title = QString()});
  body_->addSection(seoPanel_);

  body_->saveBar()->setOnDiscard([this] { discard(); });
  connect(form_, &FormDraft::changed, this, [this] { refresh(); });
  // Kept apart because followUrls() clears urlWatch_ whenever the set of images changes, while the
  // watch on the search-engine record has to last as long as the tab.
  seoWatch_ = new Watch(this, container_);
  urlWatch_ = new Watch(this, container_);
  seoWatch_->on(
      storeSeoProvider, [this](const AsyncValue<api::StoreSeoDto>&) { followSeo(); }, false);
  // Labels first, then the record the provider may already hold; the watch above serves later
  // changes.
  render();
  followSeo();
}

BrandingTab::~BrandingTab() = default;

SaveBar* BrandingTab::saveBar() const { return body_->saveBar(); }

// Reads the rows from their widgets in the order shown, so the boxes hold the only copy of unsaved
// profile edits.
std::vector<SocialRow> BrandingTab::editedRows() const {
  std::vector<SocialRow> rows;
  for (const SocialRowBox* r : social_) rows.push_back(r->row());
  return rows;
}

// Before a record is loaded there is nothing to compare with, so the change is empty. That keeps
// save() from writing a search-engine record it never saw, and lets followSeo() load the first
// one. images_ is passed for the sharing image, which belongs to this record and not to the
// store's.
SeoChange BrandingTab::seoChange() const {
  if (!seo_) return {};
  return seoChanges(loadedTitle_, loadedDescription_, form_->text(QStringLiteral("title")),
                    form_->text(QStringLiteral("description")), images_);
}

int BrandingTab::changeCount() const {
  // Without the edit right the count is zero, whatever the fields hold.
  if (!canEdit_) return 0;
  return brandingChangeCount(brandingChanges(images_, editedRows(), loadedPayload_), seoChange());
}

// Accepts a new record or new rights. An equal record only updates the rights, so rows and images
// are not rebuilt for nothing.
void BrandingTab::setStore(const api::StoreDto& store, bool canEdit, bool canUpload) {
  const bool first = !store_.has_value();
  const bool differs = first || !(*store_ == store);
  canEdit_ = canEdit;
  canUpload_ = canUpload;
  form_->setEditable(canEdit);
  if (differs) {
    // Compared with the copy loaded earlier, before anything is replaced. On the first record
    // there is no such copy, so it is loaded without asking.
    const bool unsaved = !first && !brandingChanges(images_, editedRows(), loadedPayload_).empty();
    // Stored even when unsaved edits hold back loadStore(): the search preview then uses the new
    // name and slug while the edits stay.
    store_ = store;
    if (!unsaved) loadStore(store);
  }
  render();
}

// Sets the saved and the current id of three slots together, so they start out unchanged. The
// share slot is left out because its image comes with the search-engine record, in loadSeo().
void BrandingTab::loadStore(const api::StoreDto& store) {
  images_.setBoth(ImageSlot::logo, store.logoMediaId);
  images_.setBoth(ImageSlot::favicon, store.faviconMediaId);
  images_.setBoth(ImageSlot::cover, store.coverMediaId);
  loadSocial(socialRowsFrom(store.socialLinks ? store.socialLinks->json() : Json()));
}

// Replaces all rows and remembers them twice: as rows for discard() to restore and as the payload
// that edits are compared with. discard() passes loadedRows_ itself, so the first assignment may
// be a self-assignment, which std::vector allows.
void BrandingTab::loadSocial(const std::vector<SocialRow>& rows) {
  loadedRows_ = rows;
  loadedPayload_ = socialLinksPayload(rows);
  for (SocialRowBox* row : social_) {
    // Hidden at once, since deleteLater() frees the box only when control returns to the event
    // loop and the old rows would otherwise stand beside the new ones.
    row->hide();
    row->deleteLater();
  }
  // Emptied before new rows are added, so that refresh() and editedRows() never reach a box
  // waiting for deletion.
  social_.clear();
  for (const SocialRow& row : rows) addSocialRow(row);
  refresh();
}

// Makes this record the one that edits are compared with. The loaded texts are set before the
// form, so a change signal from the form finds refresh() comparing with the new values. A missing
// title or description becomes an empty text.
void BrandingTab::loadSeo(const api::StoreSeoDto& seo) {
  seo_ = seo;
  loadedTitle_ = seo.title.value_or(QString());
  loadedDescription_ = seo.description.value_or(QString());
  form_->load({{"title", loadedTitle_.toStdString()}, {"description", loadedDescription_.toStdString()}},
              FormDraft::Load::always);
  images_.setBoth(ImageSlot::share, seo.ogImageMediaId);
  refresh();
}

void BrandingTab::followSeo() {
  const AsyncValue<api::StoreSeoDto>& seo = container_.read(storeSeoProvider);
  // A record kept while it reloads or after a failed reload counts too; unsaved edits stay.
  if (const api::StoreSeoDto* value = seo.valueOrPrevious()) {
    // An equal record is not loaded again, and a differing one is passed over while the title,
    // description or sharing image has unsaved edits.
    if (!(seo_ && *seo_ == *value) && seoChange().empty()) loadSeo(*value);
  }
  refresh();
}

// Does not refresh by itself: the choices of a row depend on all the others, so callers do that
// once when their rows are in place.
void BrandingTab::addSocialRow(const SocialRow& row) {
  auto* box = new SocialRowBox(
      row, [this] { refresh(); }, [this](SocialRowBox* r) { removeSocialRow(r); });
  socialList_->addWidget(box);
  social_ << box;
  box->retranslate();
}

void BrandingTab::removeSocialRow(SocialRowBox* row) {
  // removeOne() fails for a box already taken out, so a second click before its deletion does
  // nothing.
  if (!canEdit_ || !social_.removeOne(row)) return;
  row->hide();
  // The call comes from the box's own button, so deleting it directly would destroy the sender
  // while its signal is still running.
  row->deleteLater();
  refresh();
}

// Watches the address of each current image that was not uploaded here. Images uploaded here with
// a known address are skipped, because uploadedUrls_ already answers for them.
void BrandingTab::followUrls() {
  QStringList wanted;
  for (ImageSlot slot : kImageSlots) {
    const std::optional<QString>& id = images_.currentId(slot);
    if (id && !uploadedUrls_.contains(*id)) wanted << *id;
  }
  // Only a new set of images changes what is watched: a listener is never dropped while it fires.
  if (wanted == followedUrls_) return;
  // Recorded before the listeners are attached: when one of them runs refresh() and comes back
  // here, the sets are equal and the method returns early.
  followedUrls_ = wanted;
  urlWatch_->clear();
  for (const QString& id : wanted) {
    urlWatch_->on(
        mediaUrlProvider(id), [this](const AsyncValue<std::optional<QString>>&) { refresh(); }, false);
  }
}

// Puts images, rows and texts back to what was last loaded, without a request. An image uploaded
// meanwhile is only dropped from its slot; its address stays in uploadedUrls_.
void BrandingTab::discard() {
  for (ImageSlot slot : kImageSlots) images_.setCurrent(slot, images_.savedId(slot));
  loadSocial(loadedRows_);
  form_->load({{"title", loadedTitle_.toStdString()}, {"description", loadedDescription_.toStdString()}},
              FormDraft::Load::always);
  refresh();
}

void BrandingTab::render() {
  const PosStrings s = t(this);
  imagesPanel_->setTitle(s("desk.settings.branding.images"));
  imagesBody_->setText(s("desk.settings.branding.imagesBody"));
  noUpload_->setText(s("desk.settings.branding.noUpload"));
  socialPanel_->setTitle(s("desk.settings.social.title"));
  addProfile_->setText(buttonLabel(s("desk.settings.social.add")));
  socialBody_->setText(s("desk.settings.social.body"));
  socialNone_->setText(s("desk.settings.social.none"));
  seoPanel_->setTitle(s("desk.settings.seo.title"));
  seoBody_->setText(s("desk.settings.seo.body"));
  title_->setLabel(s("desk.settings.seo.metaTitle"));
  title_->setHint(s("desk.settings.seo.metaTitleHint"));
  // The limit applies to the trimmed text and is itself allowed: exactly kSeoTitleMax characters
  // pass, one more brings the error.
  title_->setError([this] {
    return form_->text(QStringLiteral("title")).trimmed().size() > kSeoTitleMax
               ? t(this)("desk.settings.seo.tooLong", {{QStringLiteral("max"), kSeoTitleMax}})
               : QString();
  });
  description_->setLabel(s("desk.settings.seo.metaDescription"));
  descriptionHint_->setText(s("desk.settings.seo.metaDescriptionHint"));
  previewCaption_->setText(s("desk.settings.seo.preview"));
  // The boxes and rows carry their own texts, so the tab passes the change on to them before its
  // own refresh().
  for (ImageSlotBox* box : slots_) box->retranslate();
  for (SocialRowBox* row : social_) row->retranslate();
  setInk(descriptionError_, &AppColors::bad);
  setInk(previewTitle_, &AppColors::brandInk);
  refresh();
}

// Derives all that is shown from the members and providers, and may run as often as needed.
// Handlers change the state first and then call it, so they need not know which widgets are
// affected.
void BrandingTab::refresh() {
  const PosStrings s = t(this);
  viewOnly_->setVisible(!canEdit_);
  // Images: the sharing image only once the search-engine record is there.
  for (ImageSlotBox* box : slots_) {
    const ImageSlot slot = box->slot();
    const std::optional<QString>& id = images_.currentId(slot);
    std::optional<QString> url;
    // An address that came with an upload is used first, so the new picture appears without
    // waiting for the provider.
    if (id && uploadedUrls_.contains(*id)) {
      url = uploadedUrls_.value(*id);
    } else if (id) {
      const AsyncValue<std::optional<QString>>& known = container_.read(mediaUrlProvider(*id));
      // Two levels of absence: a null pointer means the address has not been loaded, an empty
      // optional means the image has none. Both leave url empty.
      if (const std::optional<QString>* value = known.valueOrPrevious()) url = *value;
    }
    box->setState(id, url, busy_.count(slot) > 0, canEdit_, canUpload_);
    box->setVisible(slot != ImageSlot::share || seo_.has_value());
  }
  noUpload_->setVisible(canEdit_ && !canUpload_);

  // All rows' networks are gathered before any row gets its choices, since a pick in one row
  // changes what the others may offer.
  QStringList taken;
  for (const SocialRowBox* r : social_) taken << r->row().network;
  for (SocialRowBox* r : social_) r->setChoices(taken, canEdit_);
  socialNone_->setVisible(social_.isEmpty());
  addProfile_->setVisible(canEdit_);
  bool anyFree = false;
  for (const QString& key : socialNetworks()) anyFree = anyFree || !taken.contains(key);
  addProfile_->setEnabled(anyFree);

  const AsyncValue<api::StoreSeoDto>& seo = container_.read(storeSeoProvider);
  // One of three parts is visible: the content once a record has been loaded, even if a later
  // reload fails; otherwise the error if there is one, else the progress line.
  seoProgress_->setVisible(!seo_ && !seo.hasError());
  seoError_->setVisible(!seo_ && seo.hasError());
  if (!seo_ && seo.hasError()) seoError_->setError(seo.error());
  seoContent_->setVisible(seo_.has_value());
  const QString title = form_->text(QStringLiteral("title"));
  const QString description = form_->text(QStringLiteral("description"));
  titleCounter_->setText(seoCounter(title, kSeoTitleMax));
  descriptionCounter_->setText(seoCounter(description, kSeoDescriptionMax));
  const bool descriptionLong = description.trimmed().size() > kSeoDescriptionMax;
  descriptionError_->setText(
      descriptionLong ? s("desk.settings.seo.tooLong", {{QStringLiteral("max"), kSeoDescriptionMax}}) : QString());
  descriptionError_->setVisible(descriptionLong);
  setInputError(description_->input(), descriptionLong);
  if (store_) {
    previewSlug_->setText(store_->slug);
    // The preview falls back to the store's own words: a title of only blanks shows the store's
    // name, and a blank description shows the store's description or, if that is empty too, its
    // tagline.
    previewTitle_->setFullText(title.trimmed().isEmpty() ? store_->name : title.trimmed());
    QString shown = description.trimmed();
    if (shown.isEmpty()) shown = store_->description.value_or(QString());
    if (shown.isEmpty()) shown = store_->tagline.value_or(QString());
    previewDescription_->setText(shown);
  }

  bool uploading = !busy_.empty();
  body_->saveBar()->setCount(changeCount());
  // An empty action is set when the texts, the rows or a running upload do not allow saving, so
  // the bar holds no save to start.
  body_->saveBar()->setOnSave(brandingSavable(title, description, editedRows(), uploading)
                                  ? BusyButton::Action([this] { return save(); })
                                  : BusyButton::Action());
  // Any path into refresh() may have changed an image, so the watched addresses are brought up to
  // date here and not in each handler.
  followUrls();
}

// Picks one file, uploads it and puts its id in the slot. The store is not changed by this: the
// new id counts as an unsaved edit until save() sends it.
QCoro::Task<> BrandingTab::upload(ImageSlot slot) {
  QPointer<BrandingTab> self(this);
  if (!canEdit_ || !canUpload_ || busy_.count(slot)) co_return;
  platform::PlatformServices* services = container_.read(platformServicesProvider);
  platform::FileDialogs* dialogs = services ? services->get<platform::FileDialogs>() : nullptr;
  // Without platform services or a file dialog the click has no effect.
  if (dialogs == nullptr) co_return;
  const std::vector<media::PickedFile> picked = co_await media::MediaUploader::pick(*dialogs, 1);
  if (picked.empty() || !self) co_return;
  // Marked busy only after a file was picked, so a cancelled dialog leaves the slot untouched.
  // Other slots can still upload meanwhile.
  busy_.insert(slot);
  refresh();
  // The coroutine's own reference keeps the commands alive if the tab is destroyed during the
  // upload.
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  // The failure is carried out of the catch so that one test of self covers both outcomes before
  // the tab is touched.
  std::exception_ptr failure;
  try {
    const StoreSettingsCommands::Uploaded uploaded = co_await commands->upload(picked.front(), slot);
    if (self) {
      images_.setCurrent(slot, uploaded.id);
      // An upload without an address is not recorded here; refresh() then asks mediaUrlProvider
      // for it by id.
      if (uploaded.url) uploadedUrls_.insert(uploaded.id, *uploaded.url);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showProblem(this, failure);
  // Reached after success and failure alike; otherwise the slot would keep its spinner and block
  // further uploads.
  busy_.erase(slot);
  refresh();
}

// Both changes are worked out before the first wait, so what is sent is what stood when Save was
// pressed. A part without changes sends no request.
QCoro::Task<> BrandingTab::save() {
  QPointer<BrandingTab> self(this);
  const Json branding = brandingChanges(images_, editedRows(), loadedPayload_);
  const SeoChange seo = seoChange();
  const std::shared_ptr<StoreSettingsCommands> commands = commands_;
  try {
    if (!branding.empty()) {
      const api::StoreDto stored = co_await commands->write(StoreWrite::branding, branding);
      if (!self) co_return;
      // Taken over before the provider is invalidated, so when the same record comes back through
      // setStore() it compares equal and is not loaded again.
      store_ = stored;
      loadStore(stored);
      // The commands invalidate nothing themselves, so other readers of the store learn of the
      // change from here.
      container_.invalidate(storeProvider);
    }
    // By now the store part is saved and its loaded copy moved on. If this second write fails,
    // only the search-engine edits remain unsaved, and the next Save sends just those.
    if (!seo.empty()) {
      const api::StoreSeoDto record = co_await commands->writeSeo(seo);
      if (!self) co_return;
      loadSeo(record);
    }
    showToast(this, t(this)("desk.settings.branding.saved"), ToastTone::good);
  } catch (const ApiProblem& problem) {
    if (self) showProblem(this, problem);
  }
}

}  // namespace ivrelt::settings

#include "moc_branding_tab.cpp"
