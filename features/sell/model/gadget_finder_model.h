#pragma once
// The gadget finder's logic: a lookup job started at the service, polled 2 s after each answer
// until it ends, the slow notice 15 s after it started, the found details and the version the
// cashier picks, handed to the quick product form as a GadgetChoice. Timers run on the given
// scheduler (a fake clock in tests); an answer counts only while its job is the running one.
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/sse/scheduler.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

inline constexpr std::chrono::milliseconds kGadgetPollEvery{2000};
inline constexpr std::chrono::milliseconds kGadgetSlowAfter{15000};
inline constexpr int kGadgetSpecsShown = 8;
inline constexpr int kGadgetFeaturesShown = 5;
inline constexpr int kGadgetBrandMax = 60;
inline constexpr int kGadgetModelMax = 120;
// A thumbnail's bytes: photos are shown 64 px square, so anything larger is not a thumbnail.
inline constexpr qint64 kGadgetPhotoMaxBytes = 4 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kGadgetPhotoTimeout{8000};
inline constexpr int kGadgetPhotoPixels = 128;

// What the finder hands the quick product dialog.
struct GadgetChoice {
  QString lookupId;
  std::optional<int> configuration;  // none when the found product has no versions
  QString name;
  friend bool operator==(const GadgetChoice&, const GadgetChoice&) = default;
};

// The product's name with the brand before it unless it already begins with it (in any case),
// and the version label in brackets after it when given.
QString gadgetName(const std::optional<QString>& brand, const QString& name,
                   const std::optional<QString>& version = std::nullopt);

// The address when it is an http or https URL with a host; none for anything else, so that a
// service's text can neither open a local file or program nor be fetched from one.
std::optional<QUrl> webUrl(const std::optional<QString>& text);

enum class GadgetPhase { idle, starting, polling, found };

// The found view, computed from the shown result.
struct GadgetFoundView {
  QString title;
  bool checked = false;
  std::optional<QUrl> source;  // only a web address
  QString sourceHost;          // without a leading "www."
  std::optional<QString> category;
  std::vector<std::optional<QUrl>> photos;  // none: the plain square
  QStringList versions;
  int version = 0;
  std::vector<std::pair<QString, QString>> specs;  // key, value with its unit
  int moreSpecs = 0;
  QStringList features;
  QStringList warnings;
};
GadgetFoundView gadgetFoundView(const api::GadgetLookupResultDto& result, const QString& typedModel, int version);

// The not-found dialog's body and, when the strings table knows the reason, its line.
struct GadgetNotFoundText {
  QString body;
  std::optional<QString> reason;
};
GadgetNotFoundText gadgetNotFoundText(const PosStrings& strings, const QString& brand, const QString& model,
                                      const std::optional<api::GadgetNotFoundReason>& reason);

class GadgetFinderModel : public QObject {
  Q_OBJECT

 public:
  using ChoiceAction = std::function<void(std::optional<GadgetChoice>)>;

  GadgetFinderModel(std::shared_ptr<api::AppPosClient> client, std::shared_ptr<Scheduler> scheduler,
                    ChoiceAction onChoice, QObject* parent = nullptr);
  // Cancels both timers: a poll in flight then finds the model gone and ends.
  ~GadgetFinderModel() override;

  void setBrand(QString brand);
  void setModel(QString model);
  const QString& brand() const { return brand_; }
  const QString& model() const { return model_; }

  GadgetPhase phase() const;
  // No job running or starting, a brand of two characters or more and a model.
  bool canFind() const;
  bool slow() const { return slow_; }
  const std::optional<QString>& jobId() const { return jobId_; }
  const std::optional<api::GadgetLookupResultDto>& result() const { return result_; }
  int version() const { return version_; }
  // The error line, or none.
  std::optional<QString> errorText(const PosStrings& strings) const;

  // Starts a lookup; nothing while canFind does not hold. A problem of the start is the error
  // line; other failures pass on.
  QCoro::Task<> find();
  // Ends the running job here: its late answers are dropped.
  void stopPolling();
  void chooseVersion(int index);
  // Drops the found details; the brand and model stay as typed.
  void clear();

 signals:
  void changed();
  // A job ended not found: the dialog explains why, with the brand and model as typed.
  void notFound(const QString& brand, const QString& model, std::optional<api::GadgetNotFoundReason> reason);

 private:
  void schedule();
  QCoro::Task<> tick(QString job);
  void settle(const api::GadgetLookupResultDto& answer);
  void offer(int index);

  std::shared_ptr<api::AppPosClient> client_;
  std::shared_ptr<Scheduler> scheduler_;
  ChoiceAction onChoice_;
  QString brand_;
  QString model_;
  bool starting_ = false;
  std::optional<QString> jobId_;
  bool slow_ = false;
  std::optional<api::GadgetLookupResultDto> result_;
  int version_ = 0;
  std::optional<ApiProblem> problem_;
  // A job that ended failed: its message (empty when it gave none).
  std::optional<QString> failed_;
  Scheduler::TimerId pollTimer_ = 0;
  Scheduler::TimerId slowTimer_ = 0;
};

// GETs a photo with a plain client of its own (no base URL, no interceptors, no authorisation:
// the photo's host is a third party), http or https only, and decodes it to fill a square of
// `pixels`. None for another scheme, a failure, a time-out, a body over `maxBytes` (the
// transfer is stopped as soon as it passes the limit) or bytes that are not an image.
QCoro::Task<std::optional<QImage>> fetchGadgetPhoto(QString url, qint64 maxBytes = kGadgetPhotoMaxBytes,
                                                    std::chrono::milliseconds timeout = kGadgetPhotoTimeout,
                                                    int pixels = kGadgetPhotoPixels);

}  // namespace ivrelt
