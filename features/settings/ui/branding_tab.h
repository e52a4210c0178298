#pragma once
// The Branding & SEO tab: the four storefront images, the social profile links and the
// search-engine title and description with a preview, saved as the branding write and then the
// search-engine write.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/api/generated/models/store.h"
#include "core/state/provider_container.h"
#include "core/ui/live.h"
#include "features/settings/model/branding_model.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class Callout;
class ElidedLabel;
class ErrorState;
class FormDraft;
class FormRow;
class FormTextArea;
class ImageLoader;
class Panel;
class PictureThumb;
class SaveBar;
class Spinner;
class TabBody;
class ViewOnlyNotice;
class Watch;

namespace settings {

class StoreSettingsCommands;

// One image slot: its label, the image box, its hint and its buttons.
class ImageSlotBox : public Live<QWidget> {
  Q_OBJECT

 public:
  ImageSlotBox(ImageSlot slot, ImageLoader* loader, QWidget* parent = nullptr);
  ImageSlot slot() const { return slot_; }
  QPushButton* uploadButton() const { return upload_; }
  QToolButton* removeButton() const { return remove_; }
  PictureThumb* picture() const { return picture_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& url() const { return url_; }
  void setState(const std::optional<QString>& id, const std::optional<QString>& url, bool busy, bool canEdit,
                bool canUpload);
  // Made before it has a place on the page, it takes the page's language once it has one.
  void retranslate() { render(); }

 protected:
  void render() override;

 private:
  ImageSlot slot_;
  std::optional<QString> id_;
  std::optional<QString> url_;
  bool busy_ = false;
  QLabel* label_;
  QFrame* box_;
  PictureThumb* picture_;
  Spinner* spinner_;
  QLabel* hint_;
  QPushButton* upload_;
  QToolButton* remove_;
};

// One social profile: the network, the link as typed and the remove button.
class SocialRowBox : public Live<QWidget> {
  Q_OBJECT

 public:
  SocialRowBox(const SocialRow& row, std::function<void()> changed, std::function<void(SocialRowBox*)> remove,
               QWidget* parent = nullptr);
  SocialRow row() const;
  QComboBox* networkChoice() const { return network_; }
  FormRow* linkRow() const { return link_; }
  QToolButton* removeButton() const { return remove_; }
  QLabel* networkError() const { return networkError_; }
  // The networks this row may choose: the eight less those of the other rows.
  void setChoices(const QStringList& taken, bool canEdit);
  void refresh();
  void retranslate() { render(); }

 protected:
  void render() override;

 private:
  QString networkKey_;
  FormDraft* form_;
  QComboBox* network_;
  QLabel* networkLabel_;
  QLabel* networkError_;
  FormRow* link_;
  QToolButton* remove_;
  std::function<void()> changed_;
};

class BrandingTab : public Live<QWidget> {
  Q_OBJECT

 public:
  BrandingTab(ProviderContainer& container, std::shared_ptr<StoreSettingsCommands> commands, QWidget* parent = nullptr);
  ~BrandingTab() override;

  // A record that differs from the last one is taken only while no image or link is unsaved.
  void setStore(const api::StoreDto& store, bool canEdit, bool canUpload);

  const BrandingImages& images() const { return images_; }
  ImageSlotBox* slotBox(ImageSlot slot) const { return slots_[int(slot)]; }
  const QList<SocialRowBox*>& socialRows() const { return social_; }
  QPushButton* addProfileButton() const { return addProfile_; }
  FormRow* titleRow() const { return title_; }
  FormTextArea* descriptionArea() const { return description_; }
  QLabel* descriptionError() const { return descriptionError_; }
  QWidget* seoContent() const { return seoContent_; }
  ErrorState* seoError() const { return seoError_; }
  Callout* noUploadCallout() const { return noUpload_; }
  SaveBar* saveBar() const;
  ViewOnlyNotice* viewOnly() const { return viewOnly_; }
  int changeCount() const;

 protected:
  void render() override;

 private:
  std::vector<SocialRow> editedRows() const;
  SeoChange seoChange() const;
  void loadStore(const api::StoreDto& store);
  void loadSocial(const std::vector<SocialRow>& rows);
  void loadSeo(const api::StoreSeoDto& seo);
  void followSeo();
  void addSocialRow(const SocialRow& row);
  void removeSocialRow(SocialRowBox* row);
  void followUrls();
  void refresh();
  void discard();
  QCoro::Task<> upload(ImageSlot slot);
  QCoro::Task<> save();

  ProviderContainer& container_;
  std::shared_ptr<StoreSettingsCommands> commands_;
  std::optional<api::StoreDto> store_;
  bool canEdit_ = false;
  bool canUpload_ = false;
  BrandingImages images_;
  QHash<QString, QString> uploadedUrls_;
  std::set<ImageSlot> busy_;
  std::optional<api::StoreSeoDto> seo_;
  QString loadedTitle_;
  QString loadedDescription_;
  std::vector<SocialRow> loadedRows_;
  Json loadedPayload_ = Json::object();

  ImageLoader* loader_;
  FormDraft* form_;
  TabBody* body_;
  ViewOnlyNotice* viewOnly_;
  Panel* imagesPanel_;
  QLabel* imagesBody_;
  QList<ImageSlotBox*> slots_;
  Callout* noUpload_;
  Panel* socialPanel_;
  QPushButton* addProfile_;
  QLabel* socialBody_;
  QLabel* socialNone_;
  QVBoxLayout* socialList_;
  QList<SocialRowBox*> social_;
  Panel* seoPanel_;
  QWidget* seoProgress_;
  ErrorState* seoError_;
  QWidget* seoContent_;
  QLabel* seoBody_;
  FormRow* title_;
  QLabel* titleCounter_;
  FormTextArea* description_;
  QLabel* descriptionHint_;
  QLabel* descriptionCounter_;
  QLabel* descriptionError_;
  QLabel* previewCaption_;
  QLabel* previewSlug_;
  ElidedLabel* previewTitle_;
  QLabel* previewDescription_;
  Watch* seoWatch_;
  Watch* urlWatch_;
  QStringList followedUrls_;
};

}  // namespace settings
}  // namespace ivrelt
