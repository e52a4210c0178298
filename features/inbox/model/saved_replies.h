#pragma once
// The shop's saved replies as the dialog edits them: the limits of a reply, when it may be saved,
// the editor's title, the question before a deletion, and the writes.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/threads.h"
#include "core/form/opening_key.h"
#include "core/screen/feedback.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}
class Invalidator;

inline constexpr int kReplyTitleMax = 80;
inline constexpr int kReplyBodyMax = 2000;

// Both texts hold something besides white space.
bool savedReplyReady(const QString& title, const QString& body);
// "Add a saved reply" for a new one, else the stored title (not the one being typed).
QString savedReplyEditorTitle(const PosStrings& strings, const std::optional<api::SavedReplyDto>& editing);
ConfirmRequest deleteReplyQuestion(const PosStrings& strings, const api::SavedReplyDto& reply);

struct SavedReplyDeps {
  std::shared_ptr<api::AppClient> client;
  // Shared: a write that ends after the dialog closed still marks the list stale.
  std::shared_ptr<Invalidator> invalidator;
  Feedback& feedback;
};

// A child of the dialog: its problems are shown only while the dialog stands.
class SavedReplyCommands : public QObject {
  Q_OBJECT

 public:
  SavedReplyCommands(SavedReplyDeps deps, QObject* parent = nullptr);

  // A new reply's write, sent through the editor's key (one per opening of the editor): the
  // answer must read as the reply.
  KeyedWrite createWrite() const;
  // A new reply known stored: the list is marked stale.
  void created();
  // Updates the stored reply with both texts trimmed, always both: the same whenever it is sent
  // again. True once stored; a problem is shown and the editor keeps the texts.
  QCoro::Task<bool> update(QString id, QString title, QString body);
  // After the question; the list is marked stale once it is deleted.
  QCoro::Task<> remove(api::SavedReplyDto reply);

 private:
  SavedReplyDeps deps_;
};

// A new reply as it goes over the wire, both texts trimmed, byte for byte on every retry.
KeyedRequest newSavedReplyRequest(const QString& title, const QString& body);

}  // namespace ivrelt
