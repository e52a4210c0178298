#pragma once
// The gadget finder panel of the quick product dialog: brand and model, the running search with
// its Stop button, the error line, and the found view (name, source, photos, versions, specs,
// features, warnings). It reports the details the cashier takes through its choice action.
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/sell/model/gadget_finder_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ivrelt {

class BusyButton;
class ToneBox;

class GadgetFinder : public Live<QFrame> {
  Q_OBJECT

 public:
  using UrlOpener = std::function<void(const QUrl&)>;
  using PhotoLoader = std::function<QCoro::Task<std::optional<QImage>>(QString url)>;

  GadgetFinder(ProviderContainer& container, GadgetFinderModel::ChoiceAction onChoice, QWidget* parent = nullptr);

  GadgetFinderModel* model() const { return model_; }
  QLineEdit* brandField() const { return brand_; }
  QLineEdit* modelField() const { return modelField_; }
  BusyButton* findButton() const { return find_; }
  QPushButton* stopButton() const { return stop_; }
  // The found view's, none until a lookup first found a gadget.
  QPushButton* sourceButton() const { return source_; }
  QComboBox* versionBox() const { return versions_; }
  QPushButton* removeButton() const { return remove_; }
  // The error line as shown; empty when none.
  QString errorLine() const;
  // Where the source link goes (the platform's browser by default); it is only ever given a web
  // address.
  void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
  // How thumbnails are fetched (fetchGadgetPhoto by default); set before a result shows.
  void setPhotoLoader(PhotoLoader loader) { loadPhoto_ = std::move(loader); }
  // Thumbnails that arrived for the result on show.
  int photosLoaded() const { return photosLoaded_; }

 protected:
  void render() override;

 private:
  void refresh();
  void buildFound();
  void renderFound();
  void fillFound();
  void showNotFound(const QString& brand, const QString& model, std::optional<api::GadgetNotFoundReason> reason);
  QCoro::Task<> loadPhotos(int generation, std::vector<std::optional<QUrl>> photos);
  QLabel* thumbnail(size_t index);
  ToneBox* warningRow(size_t index);

  ProviderContainer& container_;
  GadgetFinderModel* model_;
  UrlOpener openUrl_;
  PhotoLoader loadPhoto_;
  // Counts the results shown, so that thumbnails of an earlier one are dropped.
  int generation_ = 0;
  int photosLoaded_ = 0;
  std::optional<QUrl> sourceUrl_;

  QLabel* title_;
  QLabel* body_;
  QWidget* form_;
  QLabel* brandCaption_;
  QLineEdit* brand_;
  QLabel* modelCaption_;
  QLineEdit* modelField_;
  BusyButton* find_;
  QFrame* searching_;
  QLabel* searchingText_;
  QLabel* searchingLong_;
  QPushButton* stop_;
  QLabel* error_;

  QWidget* found_ = nullptr;
  QLabel* foundName_ = nullptr;
  QLabel* checked_ = nullptr;
  QPushButton* source_ = nullptr;
  QLabel* category_ = nullptr;
  QWidget* photoRow_ = nullptr;
  std::vector<QLabel*> thumbnails_;
  QLabel* photoCount_ = nullptr;
  QLabel* versionCaption_ = nullptr;
  QComboBox* versions_ = nullptr;
  QLabel* specsHeading_ = nullptr;
  QWidget* specBox_ = nullptr;
  std::vector<std::pair<QLabel*, QLabel*>> specs_;
  QLabel* moreSpecs_ = nullptr;
  QLabel* featuresHeading_ = nullptr;
  std::vector<QLabel*> features_;
  QWidget* warningBox_ = nullptr;
  std::vector<ToneBox*> warnings_;
  QPushButton* remove_ = nullptr;
};

}  // namespace ivrelt
