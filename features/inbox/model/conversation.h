#pragma once
// What the open conversation shows and sends: the reply window the thread allows, the header,
// each message's bubble, where a saved reply lands in the composer, and the replies themselves,
// each under one idempotency key from the moment it is composed until it is known sent.
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/media.h"
#include "core/api/generated/models/threads.h"
#include "core/form/opening_key.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppClient;
}
class Feedback;
class Invalidator;
class ThreadsTick;

// From this width the side panel stands beside the chat; below it, in its place.
inline constexpr int kWidePaneMin = 820;
inline constexpr int kSidePanelWidth = 320;
inline constexpr bool paneIsWide(int width) { return width >= kWidePaneMin; }
// The history asks for older messages once less than this is left above what is shown.
inline constexpr int kEarlierAhead = 200;
// A picture in a bubble is drawn this wide and decoded at most twice that.
inline constexpr int kBubblePictureWidth = 260;
inline constexpr int kBubblePictureDecode = 520;
inline constexpr int kBubbleMaxWidth = 520;
inline constexpr int kComposerMaxLines = 6;

enum class ReplyWindow {
  open,      // replies go plainly
  humanTag,  // only under the human-agent tag
  closed,    // no reply can be sent
};
ReplyWindow replyWindowOf(const api::ThreadDetailDto& detail);
inline bool taggedReplies(ReplyWindow window) { return window == ReplyWindow::humanTag; }

struct ChatHeaderView {
  QString name;
  std::optional<QString> pictureUrl;  // only an http(s) address
  QString line;                       // "Messenger · customer wrote …"
  QString status;
  Tone tone = Tone::good;
  friend bool operator==(const ChatHeaderView&, const ChatHeaderView&) = default;
};
ChatHeaderView chatHeader(const PosStrings& strings, const api::ThreadDto& thread, const Instant& now);
// A service-given picture address the kit's loader may fetch: http or https with a host.
std::optional<QString> pictureAddress(const std::optional<QString>& url);

enum class Tick {
  none,       // inbound
  sent,       // single, muted
  delivered,  // double, muted
  read,       // double, in the information colour
};

struct BubbleView {
  bool outbound = false;
  std::optional<QString> label;
  std::vector<QString> pictures;  // only http(s) addresses, in order
  std::optional<QString> text;
  bool attachment = false;
  QString footer;     // the label and the time
  QString footerTip;  // the exact time
  std::optional<QString> tag;
  Tick tick = Tick::none;
  friend bool operator==(const BubbleView&, const BubbleView&) = default;
};
BubbleView bubbleView(const PosStrings& strings, const api::ThreadMessageDto& message,
                      const std::optional<QString>& sender, const Instant& now);

// One bubble of the history by its message's id.
struct MessageRow {
  QString id;
  BubbleView bubble;
};

// The history's bubbles, oldest first. A bubble is made again only for a message that changed, a
// sender that changed, another language or another minute; a page added to 2,000 messages makes
// fifty.
class BubbleCache {
 public:
  std::vector<MessageRow> rows(const PosStrings& strings, const std::vector<api::ThreadMessageDto>& newestFirst,
                               const QHash<QString, QString>& names, const Instant& now);

 private:
  struct Held {
    api::ThreadMessageDto message;
    std::optional<QString> sender;
    BubbleView bubble;
  };
  QHash<QString, Held> held_;
  std::int64_t minute_ = -1;
  QString language_;
};

// The composer after a saved reply went in: at the selection (or the caret) when the composer has
// one, else at the end; the caret right after the inserted text.
struct Selection {
  int start = 0;
  int end = 0;
};
struct Inserted {
  QString text;
  int caret = 0;
  friend bool operator==(const Inserted&, const Inserted&) = default;
};
Inserted insertReply(const QString& text, const std::optional<Selection>& selection, const QString& inserted);

// The key of the reply being composed. While a send of the same bytes has an unknown outcome the
// key and bytes stay, so a retry after a time-out reaches the customer once; other bytes (an
// edited text, another photo) or a known outcome take a new key.
class ReplyKey {
 public:
  // The request this attempt sends and its key.
  KeyedRequest take(KeyedRequest made);
  void settle(const WriteOutcome& outcome) { key_.settle(outcome); }
  const QString& value() const { return key_.value(); }
  bool pending() const { return key_.pending(); }

 private:
  OpeningKey key_;
};

KeyedRequest replyRequest(const QString& threadId, const api::ThreadReplyDto& reply);

// A photo picked for a reply, and its upload into the messenger folder.
struct PickedPhoto {
  QString path;
  QString name;
};
using PhotoPick = std::function<QCoro::Task<std::optional<PickedPhoto>>()>;
using PhotoUpload = std::function<QCoro::Task<api::MediaDto>(PickedPhoto photo)>;

struct ReplyDeps {
  std::shared_ptr<api::AppClient> client;
  Invalidator& invalidator;
  Feedback& feedback;
  ThreadsTick& tick;
  // Starts the newest messages' refresh (not awaited).
  std::function<void()> refreshMessages;
  PhotoPick pick;
  PhotoUpload upload;
};

// A child of the chat: a reply that ends after the chat went away changes nothing there.
class ReplyCommands : public QObject {
  Q_OBJECT

 public:
  ReplyCommands(ReplyDeps deps, QString threadId, QObject* parent = nullptr);

  bool sending() const { return sending_; }
  const ReplyKey& key() const { return key_; }
  // True once the text is known sent (the composer is then emptied); blank text or a send running
  // sends nothing. A problem is shown and the text stays.
  QCoro::Task<bool> sendText(QString text, ReplyWindow window);
  // Picks one photo, uploads it and replies with it; the composer's text is not touched.
  QCoro::Task<bool> sendPhoto(ReplyWindow window);

 signals:
  void sendingChanged(bool sending);

 private:
  QCoro::Task<bool> send(api::ThreadReplyDto reply);
  void setSending(bool sending);
  void sent();

  ReplyDeps deps_;
  QString threadId_;
  ReplyKey key_;
  bool sending_ = false;
  // The photo whose reply's outcome is unknown: picked again, it is not uploaded again.
  std::optional<std::pair<QString, QString>> heldPhoto_;  // path, media id
};

}  // namespace ivrelt
