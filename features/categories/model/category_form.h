#pragma once
// The category dialog without widgets: the limits of its fields, the keywords rule, the bodies of
// a create and an update, the texts it shows, and its writes (save, reset to the shared version).
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/api/api_problem.h"
#include "core/api/generated/models/catalogue.h"
#include "core/api/json.h"
#include "core/form/opening_key.h"

namespace ivrelt {

namespace api {
class AppClient;
struct MediaDto;
}  // namespace api

namespace media {
class MediaUploader;
struct PendingUpload;
}  // namespace media

class Feedback;
class Invalidator;
class PosStrings;

inline constexpr int kCategoryNameMax = 150;
inline constexpr int kCategoryDescriptionMax = 5000;
inline constexpr int kCategorySeoTitleMax = 200;
inline constexpr int kCategorySeoDescriptionMax = 500;
inline constexpr int kCategoryKeywordsMax = 20;

// Comma-separated phrases, trimmed, blanks and exact repeats dropped, the first 20 kept.
QStringList parseKeywords(const QString& text);

// What the dialog edits; starts from the category (or blank when creating).
struct CategoryForm {
  std::optional<api::CategoryTreeDto> category;  // none: creating
  QString name;
  QString description;
  QString seoTitle;
  QString seoDescription;
  QString keywords;
  bool active = true;
  std::optional<QString> parentId;  // creating only
  std::optional<QString> imageId;
  std::optional<QString> imageUrl;

  bool creating() const { return !category.has_value(); }
  bool shared() const { return category && category->source == api::CategoryTreeDtoSource::central; }
};

CategoryForm categoryForm(const std::optional<api::CategoryTreeDto>& category,
                          const std::optional<api::CategoryTreeDto>& parent);

api::CreateCategoryDto createBody(const CategoryForm& form);
// A plain map: the picture only when it changed (null when removed), never the parent.
Json updateBody(const CategoryForm& form);

// The picture the square shows: the category's own, else the catalogue's for a shared one.
std::optional<QString> shownPicture(const CategoryForm& form);
// The "Use “{name}”" button's name: a shared category's catalogue name when the typed one differs.
std::optional<QString> centralNameOffer(const CategoryForm& form);
QString dialogTitle(const PosStrings& s, const std::optional<api::CategoryTreeDto>& category,
                    const std::optional<api::CategoryTreeDto>& parent);
QString seoHint(const PosStrings& s, const CategoryForm& form);

// The picture shrunk and stored in the "categories" folder; attached only by the next save.
QCoro::Task<api::MediaDto> uploadCategoryPicture(std::shared_ptr<media::MediaUploader> uploader,
                                                 std::shared_ptr<media::PendingUpload> upload);

class CategoryCommands : public QObject {
  Q_OBJECT

 public:
  struct Deps {
    std::function<std::shared_ptr<api::AppClient>()> client;
    Invalidator& invalidator;
    Feedback& feedback;
  };

  CategoryCommands(Deps deps, QObject* parent);

  // True when saved (the tree is reloaded and the toast shown); a refusal is kept in failure().
  QCoro::Task<bool> save(CategoryForm form);
  // Asks first; true when the category went back to the shared version.
  QCoro::Task<bool> reset(api::CategoryTreeDto category);

  const std::optional<ApiProblem>& failure() const { return failure_; }
  // A create went out and its outcome is not known: its retry sends the same bytes.
  bool createPending() const { return createKey_.pending(); }

 signals:
  void failureChanged();

 private:
  void setFailure(std::optional<ApiProblem> problem);

  Deps deps_;
  // A create repeated after a lost answer is recorded once.
  OpeningKey createKey_;
  std::optional<ApiProblem> failure_;
};

}  // namespace ivrelt
