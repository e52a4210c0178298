/*
 * Turns a category into editable text, turns the edited text into request bodies, and sends them.
 * categoryForm fills the form, the dialog edits it, and save sends createBody or updateBody
 * depending on whether the form holds a category. The commands are coroutines that can outlive the
 * object they run on, so after an await they test a QPointer before touching members. A problem
 * caught while sending gives false and, if the object still exists, is kept in failure_; success
 * then invalidates the category list and shows a toast.
 */
#include "features/categories/model/category_form.h"

#include <QPointer>
#include <QSet>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/media/media_uploader.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/categories/model/category_writes.h"
#include "features/products/public/products_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

Json textList(const QStringList& list) {
  Json out = Json::array();
  for (const QString& item : list) out.push_back(item.toStdString());
  return out;
}

QString sharedName(const api::CategoryTreeDto& category) { return category.centralName.value_or(category.name); }

ConfirmRequest resetQuestion(const PosStrings& s, const api::CategoryTreeDto& category) {
  return {.confirmLabel = s("desk.categories.reset"),
          .title = s("desk.categories.resetTitle"),
          .body = s("desk.categories.resetBody", {{"name", sharedName(category)}})};
}

QString savedText(const PosStrings& s, const CategoryForm& form) {
  return s(form.creating() ? "desk.categories.added" : "desk.categories.saved", {{"name", form.name.trimmed()}});
}

}  // namespace

QStringList parseKeywords(const QString& text) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& piece : text.split(u',')) {
    // Trimming comes before both tests, so spacing never makes two phrases differ, while case
    // does: "red, , red ,Red" gives red and Red.
    const QString keyword = piece.trimmed();
    if (keyword.isEmpty() || seen.contains(keyword)) continue;
    seen.insert(keyword);
    out.push_back(keyword);
    // The cap counts phrases kept, so blanks and repeats do not use it up.
    if (out.size() == kCategoryKeywordsMax) break;
  }
  return out;
}

CategoryForm categoryForm(const std::optional<api::CategoryTreeDto>& category,
                          const std::optional<api::CategoryTreeDto>& parent) {
  CategoryForm form;
  if (!category) {
    if (parent) form.parentId = parent->id;
    return form;
  }
  const api::CategoryTreeDto& c = *category;
  // Kept as the state before editing: updateBody compares the picture with it, and shared() reads
  // its source.
  form.category = c;
  form.category->children.clear();  // the dialog never reads the subtree
  form.name = c.name;
  form.description = c.description.value_or(QString());
  form.seoTitle = c.seoTitle.value_or(QString());
  form.seoDescription = c.seoDescription.value_or(QString());
  QStringList keywords(c.seoKeywords.begin(), c.seoKeywords.end());
  // The separator matches parseKeywords, which splits at the comma and trims the space away again.
  form.keywords = keywords.join(QStringLiteral(", "));
  form.active = c.isActive;
  form.imageId = c.imageMediaId;
  // A picture without a media id of its own is the catalogue's, not the category's.
  if (c.imageMediaId) form.imageUrl = c.imageUrl;
  return form;
}

api::CreateCategoryDto createBody(const CategoryForm& form) {
  api::CreateCategoryDto body;
  body.name = form.name.trimmed();
  body.isActive = form.active;
  body.parentId = form.parentId;
  const QString description = form.description.trimmed();
  // A blank description is left unset, whereas the SEO texts are set even when blank.
  if (!description.isEmpty()) body.description = description;
  body.imageMediaId = form.imageId;
  body.seoTitle = form.seoTitle.trimmed();
  body.seoDescription = form.seoDescription.trimmed();
  const QStringList keywords = parseKeywords(form.keywords);
  body.seoKeywords = std::vector<QString>(keywords.begin(), keywords.end());
  return body;
}

Json updateBody(const CategoryForm& form) {
  Json body = Json::object();
  body["name"] = form.name.trimmed().toStdString();
  // Blank texts go out as empty strings, so emptying a field is sent as a change.
  body["description"] = form.description.trimmed().toStdString();
  body["isActive"] = form.active;
  body["seoTitle"] = form.seoTitle.trimmed().toStdString();
  body["seoDescription"] = form.seoDescription.trimmed().toStdString();
  body["seoKeywords"] = textList(parseKeywords(form.keywords));
  const std::optional<QString> before = form.category ? form.category->imageMediaId : std::nullopt;
  // With "a" before, "b" now sends "b", no picture now sends null, and "a" again adds no key at
  // all. No picture before and none now adds no key either.
  if (form.imageId != before) body["imageMediaId"] = form.imageId ? Json(form.imageId->toStdString()) : Json(nullptr);
  return body;
}

// categoryForm leaves imageUrl unset for a picture that came from the catalogue, which is why a
// shared category needs the second step.
std::optional<QString> shownPicture(const CategoryForm& form) {
  if (form.imageUrl) return form.imageUrl;
  if (form.shared()) return form.category->centralImageUrl;
  return std::nullopt;
}

std::optional<QString> centralNameOffer(const CategoryForm& form) {
  if (!form.shared() || !form.category->centralName) return std::nullopt;
  // Both names are compared trimmed, so a trailing space alone brings no offer; the name is
  // returned as stored.
  if (form.name.trimmed() == form.category->centralName->trimmed()) return std::nullopt;
  return form.category->centralName;
}

QString dialogTitle(const PosStrings& s, const std::optional<api::CategoryTreeDto>& category,
                    const std::optional<api::CategoryTreeDto>& parent) {
  if (category) return s("desk.categories.editTitle", {{"name", category->name}});
  if (parent) return s("desk.categories.newUnder", {{"name", parent->name}});
  return s("desk.categories.newTitle");
}

QString seoHint(const PosStrings& s, const CategoryForm& form) {
  const QString slug = form.category ? form.category->slug : s("desk.categories.slugLater");
  return s("desk.categories.seoHint", {{"slug", slug}});
}

QCoro::Task<api::MediaDto> uploadCategoryPicture(std::shared_ptr<media::MediaUploader> uploader,
                                                 std::shared_ptr<media::PendingUpload> upload) {
  const QString folder = QStringLiteral("categories");
  co_return co_await uploader->upload(std::move(upload), folder);
}

CategoryCommands::CategoryCommands(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

void CategoryCommands::setFailure(std::optional<ApiProblem> problem) {
  failure_ = std::move(problem);
  emit failureChanged();
}

// The form is taken by value because it is read again after the await, for the toast, when the
// caller's copy may be gone.
QCoro::Task<bool> CategoryCommands::save(CategoryForm form) {
  QPointer<CategoryCommands> self(this);
  setFailure(std::nullopt);
  try {
    const std::shared_ptr<api::AppClient> client = deps_.client();
    if (form.creating()) {
      // While an earlier create's outcome is unknown, the retry sends what went out under its
      // key; a known refusal frees the next attempt for a new key and the edited form.
      const KeyedRequest made{"POST", QStringLiteral("/api/v1/app/categories"), writeBody(createBody(form).toJson())};
      const KeyedRequest request = createKey_.take(made);
      const QString key = createKey_.value();
      const WriteOutcome outcome = co_await sendKeyed(client->httpClient(), request, key);
      // createKey_ went with the object, so only the outcome can answer: a create that was done or
      // recorded still counts as saved.
      if (!self) co_return outcome.done() || outcome.recorded();
      // Settled before the throw below, so that a refusal also updates the key for the next
      // attempt.
      createKey_.settle(outcome);
      // A problem on a create that was recorded anyway falls through to the success path; other
      // problems join the update's in the catch.
      if (outcome.problem && !outcome.recorded()) throw *outcome.problem;
    } else {
      co_await postCategoryChanges(client, form.category->id, updateBody(form));
    }
  } catch (const ApiProblem& problem) {
    if (self) setFailure(problem);
    co_return false;
  }
  // The invalidator is the dialog's: gone with it.
  if (!self) co_return true;
  deps_.invalidator.invalidate(categoriesProvider);
  deps_.feedback.toast(savedText(t(this), form), ToastTone::good);
  co_return true;
}

QCoro::Task<bool> CategoryCommands::reset(api::CategoryTreeDto category) {
  QPointer<CategoryCommands> self(this);
  const bool sure = co_await deps_.feedback.confirm(resetQuestion(t(this), category));
  // Declining and losing the object during the question both end here, before anything is sent.
  if (!sure || !self) co_return false;
  try {
    const std::shared_ptr<api::AppClient> client = deps_.client();
    co_await apiCall(client->appCatalogAdminResetCategory(category.id));
  } catch (const ApiProblem& problem) {
    if (self) setFailure(problem);
    co_return false;
  }
  // The invalidator is the dialog's: gone with it.
  if (!self) co_return true;
  deps_.invalidator.invalidate(categoriesProvider);
  deps_.feedback.toast(t(this)("desk.categories.resetDone", {{"name", sharedName(category)}}), ToastTone::good);
  co_return true;
}

}  // namespace ivrelt

#include "moc_category_form.cpp"
