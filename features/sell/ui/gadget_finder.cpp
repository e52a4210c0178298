/*
 * Shows a form for a gadget's brand and model, the wait while it is searched for, and the gadget
 * once found. The state lives in a GadgetFinderModel: the widgets call it, and its changed signal
 * comes back through refresh(), which shows or hides the parts by phase. The first refresh() in
 * the found phase builds the found view; fillFound() then refills it, reusing its labels. Photos
 * arrive one by one in a detached coroutine, tied by a generation number to the lookup that
 * started it.
 */
#include "features/sell/ui/gadget_finder.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "core/async/async.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/theme.h"
#include "features/till/public/till_widgets.h"

namespace ivrelt {

namespace {

// Side of a thumbnail in logical pixels; the pixmap behind it has more at a higher density.
constexpr int kGadgetThumb = 64;
// Photos 0 to 5 fill the first row and photo 6 starts the second; thumbnail() does the division.
constexpr int kGadgetThumbsPerRow = 6;
// A fixed width makes long keys wrap and leaves the rest of the row to the value column, the one
// that stretches.
constexpr int kGadgetSpecKeyWidth = 130;

QLabel* gadgetCaption(QWidget* parent) {
  QLabel* label = plainLabel(parent);
  setTextStyle(label, &TextTheme::labelMedium);
  return label;
}

QLineEdit* gadgetField(QWidget* parent, const QString& objectName, int maxLength) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMaxLength(maxLength);
  return field;
}

// The photo cut to a square with rounded corners, drawn at the screen's density.
QPixmap gadgetRoundedThumb(const QImage& image, qreal ratio) {
  // At a ratio of 1.5 the pixmap is 96 by 96 device pixels, while the painter, which follows the
  // ratio set on it, still works in 64 by 64.
  QPixmap out(QSize(kGadgetThumb, kGadgetThumb) * ratio);
  out.setDevicePixelRatio(ratio);
  // A new pixmap holds undefined pixels, and the clip below keeps the painter out of the corners,
  // so they have to be cleared here.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, kGadgetThumb, kGadgetThumb), 8, 8);
  painter.setClipPath(clip);
  painter.drawImage(QRectF(0, 0, kGadgetThumb, kGadgetThumb), image);
  return out;
}

// The look of a thumbnail without a photo. The null pixmap is also the mark by which renderFound()
// knows that the square needs its colour set again.
void gadgetPlainSquare(QLabel* thumb) {
  const AppColors& c = themeColorsOrLight();
  thumb->setPixmap(QPixmap());
  thumb->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }").arg(c.surfaceAlt.name()));
}

}  // namespace

// Makes the form, the searching row and the error line, but not the found view; found_ stays null
// until buildFound().
GadgetFinder::GadgetFinder(ProviderContainer& container, GadgetFinderModel::ChoiceAction onChoice, QWidget* parent)
    : Live<QFrame>(parent), container_(container) {
  setObjectName(QStringLiteral("gadgetFinder"));
  // The model is a child of this widget, so Qt deletes it along with the finder.
  model_ = new GadgetFinderModel(container.read(posApiProvider), container.read(screenSchedulerProvider),
                                 std::move(onChoice), this);
  // The lambda holds the container's address and not the finder, so the container has to outlive
  // openUrl_. Without the services or a launcher, opening a link does nothing.
  ProviderContainer* root = &container_;
  openUrl_ = [root](const QUrl& url) {
    auto* services = root->read(platformServicesProvider);
    if (auto* launcher = services != nullptr ? services->get<platform::UrlLauncher>() : nullptr) launcher->openUrl(url);
  };
  loadPhoto_ = [](QString url) { return fetchGadgetPhoto(std::move(url)); };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(6);
  title_ = plainLabel(this);
  setTextStyle(title_, &TextTheme::titleSmall);
  column->addWidget(title_);
  body_ = plainLabel(this);
  body_->setWordWrap(true);
  setTextStyle(body_, &TextTheme::bodySmall);
  column->addWidget(body_);
  column->addSpacing(6);

  // The form row, its fields aligned at their bottom edge.
  form_ = new QWidget(this);
  auto* formRow = new QHBoxLayout(form_);
  formRow->setContentsMargins(0, 0, 0, 0);
  formRow->setSpacing(10);
  auto* brandColumn = new QVBoxLayout;
  brandColumn->setSpacing(4);
  brandCaption_ = gadgetCaption(form_);
  brand_ = gadgetField(form_, QStringLiteral("gadgetBrand"), kGadgetBrandMax);
  brandColumn->addWidget(brandCaption_);
  brandColumn->addWidget(brand_);
  auto* modelColumn = new QVBoxLayout;
  modelColumn->setSpacing(4);
  modelCaption_ = gadgetCaption(form_);
  modelField_ = gadgetField(form_, QStringLiteral("gadgetModel"), kGadgetModelMax);
  modelColumn->addWidget(modelCaption_);
  modelColumn->addWidget(modelField_);
  // Made with no label and no action: render() sets the label, and refresh() gives or takes away
  // the action.
  find_ = new BusyButton(QString(), {}, {}, BusyButton::Style{.outlined = true}, form_);
  find_->setObjectName(QStringLiteral("gadgetFind"));
  find_->setAutoDefault(false);
  setUiRole(find_, UiRole::outlinedButton);
  formRow->addLayout(brandColumn, 1);
  formRow->addLayout(modelColumn, 3);
  formRow->addWidget(find_, 0, Qt::AlignBottom);
  column->addWidget(form_);

  searching_ = new QFrame(this);
  searching_->setObjectName(QStringLiteral("gadgetSearching"));
  auto* searchingRow = new QHBoxLayout(searching_);
  searchingRow->setContentsMargins(12, 10, 8, 10);
  searchingRow->setSpacing(10);
  searchingRow->addWidget(new Spinner(searching_, 16), 0, Qt::AlignTop);
  auto* searchingTexts = new QVBoxLayout;
  searchingTexts->setSpacing(2);
  searchingText_ = plainLabel(searching_);
  searchingText_->setWordWrap(true);
  searchingLong_ = plainLabel(searching_);
  searchingLong_->setObjectName(QStringLiteral("gadgetSearchingLong"));
  searchingLong_->setWordWrap(true);
  setTextStyle(searchingLong_, &TextTheme::bodySmall);
  searchingTexts->addWidget(searchingText_);
  searchingTexts->addWidget(searchingLong_);
  searchingRow->addLayout(searchingTexts, 1);
  stop_ = new QPushButton(searching_);
  stop_->setObjectName(QStringLiteral("gadgetStop"));
  stop_->setAutoDefault(false);
  setUiRole(stop_, UiRole::textButton);
  searchingRow->addWidget(stop_, 0, Qt::AlignVCenter);
  column->addSpacing(4);
  column->addWidget(searching_);

  error_ = plainLabel(this);
  error_->setObjectName(QStringLiteral("gadgetError"));
  error_->setWordWrap(true);
  column->addWidget(error_);

  // Text goes from the fields to the model only; nothing here writes the model's brand or model
  // back into them.
  connect(brand_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setBrand(text); });
  connect(modelField_, &QLineEdit::textChanged, this, [this](const QString& text) { model_->setModel(text); });
  // Enter calls find() without the canFind() test that decides the button's action, so the model
  // has to judge such a call itself.
  connect(brand_, &QLineEdit::returnPressed, this, guarded([this]() -> QCoro::Task<> { return model_->find(); }));
  connect(modelField_, &QLineEdit::returnPressed, this, guarded([this]() -> QCoro::Task<> { return model_->find(); }));
  connect(stop_, &QPushButton::clicked, this, [this] { model_->stopPolling(); });
  connect(model_, &GadgetFinderModel::changed, this, [this] { refresh(); });
  // A signal of its own, since refresh() can run many times in one phase and the dialog should
  // open once per failed lookup.
  connect(model_, &GadgetFinderModel::notFound, this, &GadgetFinder::showNotFound);
  // Comes last because it needs all the widgets above; the refresh() at its end also hides the
  // parts that the model's first phase does not use.
  render();
}

// The found view, made when a lookup first finds a gadget (most quick products are no gadget);
// its rows are then shown or hidden.
void GadgetFinder::buildFound() {
  // While found_ is null, none of the members set below may be touched; render() and refresh()
  // test it for that reason.
  found_ = new QWidget(this);
  found_->setObjectName(QStringLiteral("gadgetFoundView"));
  auto* foundColumn = new QVBoxLayout(found_);
  foundColumn->setContentsMargins(0, 0, 0, 0);
  foundColumn->setSpacing(8);
  auto* nameRow = new QHBoxLayout;
  foundName_ = plainLabel(found_);
  foundName_->setObjectName(QStringLiteral("gadgetFoundName"));
  foundName_->setWordWrap(true);
  setTextStyle(foundName_, &TextTheme::titleSmall);
  checked_ = plainLabel(found_);
  checked_->setObjectName(QStringLiteral("gadgetChecked"));
  nameRow->addWidget(foundName_, 1);
  nameRow->addWidget(checked_, 0, Qt::AlignTop);
  foundColumn->addLayout(nameRow);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->setSpacing(0);
  source_ = new QPushButton(found_);
  source_->setObjectName(QStringLiteral("gadgetSource"));
  source_->setAutoDefault(false);
  source_->setCursor(Qt::PointingHandCursor);
  setUiRole(source_, UiRole::textButton);
  category_ = plainLabel(found_);
  category_->setObjectName(QStringLiteral("gadgetCategory"));
  category_->setWordWrap(true);
  setTextStyle(category_, &TextTheme::bodySmall);
  sourceRow->addWidget(source_);
  sourceRow->addWidget(category_, 1);
  foundColumn->addLayout(sourceRow);

  photoRow_ = new QWidget(found_);
  auto* photoGrid = new QGridLayout(photoRow_);
  photoGrid->setContentsMargins(0, 0, 0, 0);
  photoGrid->setSpacing(10);
  photoGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  photoCount_ = plainLabel(found_);
  photoCount_->setObjectName(QStringLiteral("gadgetPhotoCount"));
  setTextStyle(photoCount_, &TextTheme::bodySmall);
  foundColumn->addWidget(photoRow_);
  foundColumn->addWidget(photoCount_);

  versionCaption_ = gadgetCaption(found_);
  versions_ = new QComboBox(found_);
  versions_->setObjectName(QStringLiteral("gadgetVersion"));
  foundColumn->addWidget(versionCaption_);
  foundColumn->addWidget(versions_);

  specsHeading_ = plainLabel(found_);
  setTextStyle(specsHeading_, &TextTheme::labelLarge);
  specBox_ = new QWidget(found_);
  auto* specGrid = new QGridLayout(specBox_);
  specGrid->setContentsMargins(0, 0, 0, 0);
  specGrid->setHorizontalSpacing(10);
  specGrid->setVerticalSpacing(3);
  specGrid->setColumnStretch(1, 1);
  moreSpecs_ = plainLabel(found_);
  moreSpecs_->setObjectName(QStringLiteral("gadgetMoreSpecs"));
  foundColumn->addWidget(specsHeading_);
  foundColumn->addWidget(specBox_);
  foundColumn->addWidget(moreSpecs_);
  // A fixed set of label pairs, one for each spec that can be shown. fillFound() fills or hides
  // them but never adds one.
  for (int i = 0; i < kGadgetSpecsShown; ++i) {
    QLabel* key = plainLabel(specBox_);
    key->setFixedWidth(kGadgetSpecKeyWidth);
    key->setWordWrap(true);
    QLabel* value = plainLabel(specBox_);
    value->setWordWrap(true);
    specGrid->addWidget(key, i, 0, Qt::AlignTop);
    specGrid->addWidget(value, i, 1, Qt::AlignTop);
    specs_.emplace_back(key, value);
  }

  featuresHeading_ = plainLabel(found_);
  setTextStyle(featuresHeading_, &TextTheme::labelLarge);
  foundColumn->addWidget(featuresHeading_);
  for (int i = 0; i < kGadgetFeaturesShown; ++i) {
    QLabel* feature = plainLabel(found_);
    feature->setObjectName(QStringLiteral("gadgetFeature"));
    feature->setWordWrap(true);
    foundColumn->addWidget(feature);
    features_.push_back(feature);
  }
  warningBox_ = new QWidget(found_);
  auto* warningColumn = new QVBoxLayout(warningBox_);
  warningColumn->setContentsMargins(0, 0, 0, 0);
  warningColumn->setSpacing(6);
  foundColumn->addWidget(warningBox_);
  auto* removeRow = new QHBoxLayout;
  remove_ = new QPushButton(found_);
  remove_->setObjectName(QStringLiteral("gadgetRemove"));
  remove_->setAutoDefault(false);
  setUiRole(remove_, UiRole::textButton);
  removeRow->addWidget(remove_);
  removeRow->addStretch(1);
  foundColumn->addLayout(removeRow);
  // The cast holds because the constructor installs a QVBoxLayout on this widget. The view goes in
  // below the error line.
  static_cast<QVBoxLayout*>(layout())->addWidget(found_);
  connect(remove_, &QPushButton::clicked, this, [this] { model_->clear(); });
  connect(source_, &QPushButton::clicked, this, [this] {
    // Only a web address is ever kept here.
    if (sourceUrl_ && openUrl_) openUrl_(*sourceUrl_);
  });
  // activated fires only for a user's choice, so the setCurrentIndex() in fillFound() does not
  // come back as a chooseVersion() call.
  connect(versions_, &QComboBox::activated, this, [this](int entry) {
    // Each entry carries the version's index as its data, stored by fillFound() when it fills the
    // list.
    const QVariant index = versions_->itemData(entry);
    if (index.isValid()) model_->chooseVersion(index.toInt());
  });
  // render() ran before this view existed and skipped its fixed texts, so they are set now.
  renderFound();
}

// isHidden() tells whether the label itself was hidden, so the text is also returned while the
// window around it is not on screen.
QString GadgetFinder::errorLine() const { return error_->isHidden() ? QString() : error_->text(); }

void GadgetFinder::render() {
  const PosStrings s = t(this);
  const AppColors& c = themeColorsOrLight();
  // The selectors name the two frames, so that the border and the background do not spread to the
  // widgets inside them.
  setStyleSheet(QStringLiteral("QFrame#gadgetFinder { border: 1px solid %1; border-radius: 12px; }"
                               "QFrame#gadgetSearching { background: %2; border-radius: 8px; }")
                    .arg(c.border.name(), c.surfaceAlt.name()));
  title_->setText(s("gadget.title"));
  body_->setText(s("gadget.body"));
  setInk(body_, &AppColors::inkMuted);
  brandCaption_->setText(s("gadget.brand"));
  brand_->setPlaceholderText(s("gadget.brandHint"));
  modelCaption_->setText(s("gadget.model"));
  modelField_->setPlaceholderText(s("gadget.modelHint"));
  find_->setLabel(s("gadget.find"));
  searchingLong_->setText(s("gadget.searchingLong"));
  setInk(searchingLong_, &AppColors::inkMuted);
  stop_->setText(buttonLabel(s("gadget.cancel")));
  setInk(error_, &AppColors::bad);
  if (found_ != nullptr) renderFound();
  refresh();
}

void GadgetFinder::renderFound() {
  const PosStrings s = t(this);
  versionCaption_->setText(s("gadget.version"));
  specsHeading_->setText(s("gadget.specs"));
  featuresHeading_->setText(s("gadget.features"));
  setInk(moreSpecs_, &AppColors::inkMuted);
  for (auto& [key, value] : specs_) setInk(key, &AppColors::inkMuted);
  remove_->setText(buttonLabel(s("gadget.remove")));
  // A thumbnail with a photo has an empty style sheet; only the plain squares carry a theme colour
  // that can go stale.
  for (QLabel* thumb : thumbnails_)
    if (thumb->pixmap().isNull()) gadgetPlainSquare(thumb);
}

// Puts the model's state on screen and can run any number of times. Polling locks the fields but
// leaves them in view, while the found phase swaps the whole form for the found view.
void GadgetFinder::refresh() {
  const PosStrings s = t(this);
  const GadgetPhase phase = model_->phase();
  const bool running = phase == GadgetPhase::polling;
  form_->setVisible(phase != GadgetPhase::found);
  brand_->setEnabled(!running);
  modelField_->setEnabled(!running);
  // Set anew each time, and empty while the model cannot search, so the button's action follows
  // what is typed.
  find_->setAction(model_->canFind() ? BusyButton::Action([this] { return model_->find(); }) : BusyButton::Action());
  searching_->setVisible(running);
  searchingText_->setText(s("gadget.searching", {{QStringLiteral("brand"), model_->brand().trimmed()}}));
  searchingLong_->setVisible(model_->slow());
  const std::optional<QString> error = model_->errorText(s);
  error_->setText(error.value_or(QString()));
  error_->setVisible(error.has_value() && !error->isEmpty());
  // The order matters: the view has to exist before it is shown and before fillFound() writes to
  // its labels.
  if (phase == GadgetPhase::found && found_ == nullptr) buildFound();
  if (found_ != nullptr) found_->setVisible(phase == GadgetPhase::found);
  if (phase == GadgetPhase::found) fillFound();
}

// Runs on each refresh in the found phase. It separates what a new lookup starts over, the photos
// and the version list, from the texts, which are simply written again.
void GadgetFinder::fillFound() {
  const PosStrings s = t(this);
  // Dereferenced untested, which relies on the model holding a result throughout the found phase.
  const api::GadgetLookupResultDto& result = *model_->result();
  const GadgetFoundView view = gadgetFoundView(result, model_->model(), model_->version());
  foundName_->setText(view.title);
  checked_->setText(s(view.checked ? "gadget.checked" : "gadget.unchecked"));
  setTextStyle(checked_, &TextTheme::labelMedium);
  setInk(checked_, view.checked ? &AppColors::good : &AppColors::warn);

  sourceUrl_ = view.source;
  source_->setVisible(view.source.has_value());
  source_->setText(buttonLabel(s("gadget.found", {{QStringLiteral("host"), view.sourceHost}})));
  QString category;
  if (view.category) {
    category = s("gadget.category", {{QStringLiteral("path"), *view.category}});
    // The dot parts the path from the source button; without a source it would stand alone at the
    // front.
    if (view.source) category = QStringLiteral(" · ") + category;
  }
  category_->setText(category);
  category_->setVisible(view.category.has_value());

  // A new result (another lookup) starts its thumbnails again.
  const bool fresh = property("gadgetShown").toString() != result.lookupId.value_or(QString());
  // Kept at once, so that the next refresh with the same lookupId is not fresh and leaves the
  // loaded photos alone.
  setProperty("gadgetShown", result.lookupId.value_or(QString()));
  // Runs to the larger of the two counts. With five thumbnails and two photos the last three are
  // hidden; with two thumbnails and five photos thumbnail() makes three more.
  for (size_t i = 0; i < std::max(thumbnails_.size(), view.photos.size()); ++i) {
    QLabel* thumb = thumbnail(i);
    thumb->setVisible(i < view.photos.size());
    // Clears the earlier lookup's photo, which would otherwise stay until its replacement arrives,
    // or for good where none does.
    if (fresh) gadgetPlainSquare(thumb);
  }
  photoRow_->setVisible(!view.photos.empty());
  photoCount_->setVisible(!view.photos.empty());
  photoCount_->setText(s("gadget.photos", {{QStringLiteral("count"), QString::number(view.photos.size())}}));
  setInk(photoCount_, &AppColors::inkMuted);
  if (fresh) {
    // Raised before the new load starts, so that a load still waiting for an earlier lookup finds
    // a different number and stops.
    ++generation_;
    photosLoaded_ = 0;
    // Not awaited: the texts show at once and the photos follow. The coroutine gets its own copy
    // of the list, since view ends with this method.
    runDetached(loadPhotos(generation_, view.photos));
  }

  const bool hasVersions = !view.versions.isEmpty();
  versionCaption_->setVisible(hasVersions);
  versions_->setVisible(hasVersions);
  // Refilled for a new lookup or a changed count; otherwise the entries stay and only the
  // selection is set.
  if (versions_->count() != view.versions.size() || fresh) {
    versions_->clear();
    for (int i = 0; i < view.versions.size(); ++i) versions_->addItem(view.versions[i], i);
  }
  // Has to follow the refill, because clear() drops the selection along with the entries.
  if (hasVersions) versions_->setCurrentIndex(view.version);

  specsHeading_->setVisible(!view.specs.empty());
  specBox_->setVisible(!view.specs.empty());
  // With three specs, rows 0 to 2 are filled and the rest hidden; the continue keeps the index
  // inside view.specs.
  for (size_t i = 0; i < specs_.size(); ++i) {
    const bool shown = i < view.specs.size();
    specs_[i].first->setVisible(shown);
    specs_[i].second->setVisible(shown);
    if (!shown) continue;
    specs_[i].first->setText(view.specs[i].first);
    specs_[i].second->setText(view.specs[i].second);
  }
  moreSpecs_->setVisible(view.moreSpecs > 0);
  moreSpecs_->setText(s("gadget.moreSpecs", {{QStringLiteral("count"), QString::number(view.moreSpecs)}}));

  featuresHeading_->setVisible(!view.features.isEmpty());
  for (size_t i = 0; i < features_.size(); ++i) {
    const bool shown = qsizetype(i) < view.features.size();
    features_[i]->setVisible(shown);
    if (shown) features_[i]->setText(QStringLiteral("• ") + view.features[qsizetype(i)]);
  }
  const size_t warnings = size_t(view.warnings.size());
  // Warnings have no fixed number of rows, unlike specs and features, so the loop also covers rows
  // left over from an earlier result and hides them.
  for (size_t i = 0; i < std::max(warnings_.size(), warnings); ++i) {
    ToneBox* box = warningRow(i);
    box->setVisible(i < warnings);
    if (i < warnings) box->setText(view.warnings[qsizetype(i)]);
  }
  warningBox_->setVisible(warnings > 0);
}

QLabel* GadgetFinder::thumbnail(size_t index) {
  // The row grows to the most photos seen; thumbnails are never made again.
  while (thumbnails_.size() <= index) {
    QLabel* thumb = plainLabel(photoRow_);
    thumb->setObjectName(QStringLiteral("gadgetPhoto"));
    thumb->setFixedSize(kGadgetThumb, kGadgetThumb);
    gadgetPlainSquare(thumb);
    // The count before the new thumbnail is added is its position: n = 7 gives row 1, column 1.
    const int n = int(thumbnails_.size());
    static_cast<QGridLayout*>(photoRow_->layout())->addWidget(thumb, n / kGadgetThumbsPerRow, n % kGadgetThumbsPerRow);
    thumbnails_.push_back(thumb);
  }
  return thumbnails_[index];
}

// Makes rows up to index on demand and then reuses them, in the layout that buildFound() gave
// warningBox_.
ToneBox* GadgetFinder::warningRow(size_t index) {
  while (warnings_.size() <= index) {
    auto* box = new ToneBox(Tone::warn, warningBox_);
    warningBox_->layout()->addWidget(box);
    warnings_.push_back(box);
  }
  return warnings_[index];
}

// Fetches the photos one after another and puts each into the thumbnail of the same index, so a
// slow photo holds back those behind it.
QCoro::Task<> GadgetFinder::loadPhotos(int generation, std::vector<std::optional<QUrl>> photos) {
  QPointer<GadgetFinder> self(this);
  // A copy, because the load may still be waiting when the finder, and loadPhoto_ with it, is
  // gone.
  const PhotoLoader loader = loadPhoto_;
  for (size_t i = 0; i < photos.size(); ++i) {
    // An entry without an address is skipped but keeps its place: with addresses for 0 and 2 only,
    // thumbnail 1 stays plain.
    if (!photos[i]) continue;
    const QString url = photos[i]->toString();
    const std::optional<QImage> image = co_await loader(url);
    // self is tested first, because generation_ can be read only while the finder lives. A number
    // that has moved on means that another lookup owns the thumbnails now.
    if (!self || generation_ != generation) co_return;
    // A photo that gave no image leaves its plain square in place, and the loop goes on with the
    // next one.
    if (!image || i >= thumbnails_.size()) continue;
    // The plain square's background has to go, as it would show through any transparent part of
    // the photo.
    thumbnails_[i]->setStyleSheet(QString());
    thumbnails_[i]->setPixmap(gadgetRoundedThumb(*image, devicePixelRatioF()));
    ++photosLoaded_;
  }
}

void GadgetFinder::showNotFound(const QString& brand, const QString& model,
                                std::optional<api::GadgetNotFoundReason> reason) {
  const PosStrings s = t(this);
  const GadgetNotFoundText text = gadgetNotFoundText(s, brand, model, reason);
  // Belongs to the window rather than the finder, and deletes itself on close. Nothing connected
  // below uses the finder, so the dialog can outlast it.
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("gadgetNotFound"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setModal(true);
  dialog->setFixedWidth(380);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  QLabel* title = plainLabel(dialog);
  title->setWordWrap(true);
  title->setText(s("gadget.notFoundTitle"));
  setTextStyle(title, &TextTheme::titleLarge);
  column->addWidget(title);
  QLabel* body = plainLabel(dialog);
  body->setWordWrap(true);
  body->setText(text.body);
  column->addWidget(body);
  if (text.reason) {
    QLabel* why = plainLabel(dialog);
    why->setObjectName(QStringLiteral("gadgetNotFoundReason"));
    why->setWordWrap(true);
    why->setText(*text.reason);
    setInk(why, &AppColors::inkMuted);
    column->addSpacing(-2);
    column->addWidget(why);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(buttonLabel(s("gadget.ok")), dialog);
  ok->setObjectName(QStringLiteral("gadgetNotFoundOk"));
  setUiRole(ok, UiRole::filledButton);
  buttons->addWidget(ok);
  column->addLayout(buttons);
  connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  // open() returns at once instead of waiting for the answer, so the dialog has to live on the
  // heap and not in this method.
  dialog->open();
}

}  // namespace ivrelt

#include "moc_gadget_finder.cpp"
