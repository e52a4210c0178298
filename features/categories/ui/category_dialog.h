/*
 * Keeps a category being created or edited in one CategoryForm, with a window of Qt widgets around
 * it. A caller awaits the task of showCategoryDialog, while the dialog itself receives a
 * DialogAnswer and a shared saved flag. The container is held by reference and has to outlive the
 * dialog. Saving and cancelling are tasks too, so the dialog can be destroyed by other code while
 * one of them is suspended.
 */
#pragma once
// Creates a category (at the top level or under a parent) or edits one: shown, name, parent
// (when creating), picture, description and the search engine listing; a shared category can
// take back the catalogue's name or go back to the shared version. Closes with true once saved.
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/catalogue.h"
#include "core/ui/live.h"
#include "features/categories/model/category_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ivrelt {

namespace media {
struct PendingUpload;
}  // namespace media

class BusyButton;
class CategoryCommands;
class ContainerInvalidator;
class DialogAnswer;
class InfoRow;
class PictureThumb;
class ProviderContainer;
class SettingSwitch;
class Spinner;
class Watch;
class WidgetFeedback;

// The container goes in by reference, so it must stay alive until the task has finished.
QCoro::Task<bool> showCategoryDialog(QWidget* context, ProviderContainer& container, bool canUpload,
                                     std::optional<api::CategoryTreeDto> category,
                                     std::optional<api::CategoryTreeDto> parent);

class CategoryDialog : public Live<QDialog> {
  Q_OBJECT

 public:
  CategoryDialog(QWidget* parent, ProviderContainer& container, bool canUpload,
                 std::optional<api::CategoryTreeDto> category, std::optional<api::CategoryTreeDto> under,
                 DialogAnswer* answer, std::shared_ptr<bool> saved);
  // Defined out of line because the unique_ptr members point to types that are just forward
  // declared here; destroying them needs the full types.
  ~CategoryDialog() override;

  // Cancel, Escape and the window's close ask first once anything was changed.
  void reject() override;

  // What tests drive.
  const CategoryForm& form() const { return form_; }
  bool changed() const { return changed_; }
  // These accessors hand out the live widgets, so a change made through them changes the open
  // dialog, const or not.
  QLineEdit* nameField() const { return name_; }
  QLabel* nameError() const { return nameError_; }
  QPlainTextEdit* descriptionField() const { return description_; }
  QLineEdit* keywordsField() const { return keywords_; }
  QComboBox* parentBox() const { return parent_; }
  SettingSwitch* shownSwitch() const { return shown_; }
  QPushButton* useCentralButton() const { return useCentral_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* chooseButton() const { return choose_; }
  QPushButton* removeImageButton() const { return removeImage_; }
  BusyButton* saveButton() const { return save_; }
  QLabel* failureLine() const { return failure_; }
  // Awaitable, unlike reject(), which returns void and gives a test nothing to wait on.
  QCoro::Task<> save();
  QCoro::Task<> cancel();

 protected:
  void render() override;

 private:
  void touch();
  void fillParents();
  QCoro::Task<> resetToShared();
  QCoro::Task<> pickImage();

  // Declared first, so the members below can be initialised from it.
  ProviderContainer& container_;
  bool canUpload_;
  std::optional<api::CategoryTreeDto> under_;
  DialogAnswer* answer_;
  // Shared ownership lets whoever passed the flag in still read it after the dialog is destroyed.
  std::shared_ptr<bool> saved_;
  std::unique_ptr<WidgetFeedback> feedback_;
  std::unique_ptr<ContainerInvalidator> invalidator_;
  CategoryCommands* commands_;
  CategoryForm form_;
  bool changed_ = false;
  bool nameChecked_ = false;
  bool asking_ = false;
  std::shared_ptr<media::PendingUpload> upload_;
  int parentsFor_ = -1;

  // Pointers without an initialiser must be set by the constructor before anything reads them.
  QLabel* title_;
  SettingSwitch* shown_;
  QLabel* nameLabel_;
  QLineEdit* name_;
  QLabel* nameCounter_;
  QLabel* nameError_;
  QPushButton* useCentral_;
  QLabel* parentLabel_;
  // Starts null, as parentInfo_ does, so check parentBox() before using its result.
  QComboBox* parent_ = nullptr;
  InfoRow* parentInfo_ = nullptr;
  PictureThumb* picture_;
  Spinner* uploading_;
  QLabel* imageLabel_;
  QLabel* imageHint_;
  QPushButton* choose_;
  QPushButton* removeImage_;
  QLabel* descriptionLabel_;
  QPlainTextEdit* description_;
  QLabel* descriptionCounter_;
  QLabel* seoHeading_;
  QLabel* seoHint_;
  QLabel* seoTitleLabel_;
  QLineEdit* seoTitle_;
  QLabel* seoTitleNote_;
  QLabel* seoDescriptionLabel_;
  QPlainTextEdit* seoDescription_;
  QLabel* seoDescriptionNote_;
  QLabel* keywordsLabel_;
  QLineEdit* keywords_;
  QLabel* keywordsNote_;
  QLabel* failure_;
  QPushButton* reset_;
  QPushButton* cancel_;
  BusyButton* save_;
  Watch* watch_;
};

}  // namespace ivrelt
