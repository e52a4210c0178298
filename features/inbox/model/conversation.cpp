/*
 * Turns thread data into the header and bubbles of a conversation, and sends replies to it.
 * BubbleCache::rows() calls bubbleView() for new or outdated messages and reuses the rest.
 * sendText() and sendPhoto() hold the sending flag and share send(), which takes the request and
 * its key from ReplyKey, awaits the attempt and settles the key with the outcome. After a success,
 * sent() refreshes what depends on the thread. The coroutines check after an await that their
 * object still exists before touching its members.
 */
#include "features/inbox/model/conversation.h"

#include <QPointer>
#include <QUrl>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/format/dates.h"
#include "core/format/relative_time.h"
#include "core/inbox/thread_requests.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "core/ui/image_loader.h"
#include "features/inbox/model/threads_state.h"

namespace ivrelt {

// canReply wins, so a thread that allows both ways is open and its replies go without the tag.
ReplyWindow replyWindowOf(const api::ThreadDetailDto& detail) {
  if (detail.canReply) return ReplyWindow::open;
  return detail.canReplyWithTag ? ReplyWindow::humanTag : ReplyWindow::closed;
}

// The address is trimmed before the check and returned trimmed. Missing, blank and refused
// addresses all give nullopt, so callers have one case to handle.
std::optional<QString> pictureAddress(const std::optional<QString>& url) {
  if (!url || url->trimmed().isEmpty()) return std::nullopt;
  if (!imageUrlAllowed(QUrl(url->trimmed()))) return std::nullopt;
  return url->trimmed();
}

ChatHeaderView chatHeader(const PosStrings& strings, const api::ThreadDto& thread, const Instant& now) {
  ChatHeaderView out;
  const std::optional<QString>& name = thread.conversation.name;
  // Only a blank name is replaced; spaces around a real one are kept.
  out.name = name && !name->trimmed().isEmpty() ? *name : strings("m.customerFallback");
  out.pictureUrl = pictureAddress(thread.conversation.pictureUrl);
  // The channel's own name, not a text of the tables.
  out.line = QStringLiteral("Messenger");
  if (thread.conversation.lastCustomerMessageAt) {
    out.line +=
        QStringLiteral(" \u00B7 ") +
        strings("desk.inbox.lastFromCustomer",
                {{QStringLiteral("when"), relativeTime(strings, *thread.conversation.lastCustomerMessageAt, now)}});
  }
  switch (thread.status.member()) {
    case api::ThreadDtoStatus::closed:
      out.status = strings("m.viewClosed");
      out.tone = Tone::neutral;
      break;
    case api::ThreadDtoStatus::snoozed:
      out.status = strings("m.viewSnoozed");
      out.tone = Tone::info;
      break;
    // Any status other than the two above, including an unfamiliar one, reads as open.
    default:
      out.status = strings("desk.inbox.open");
      out.tone = Tone::good;
  }
  return out;
}

BubbleView bubbleView(const PosStrings& strings, const api::ThreadMessageDto& message,
                      const std::optional<QString>& sender, const Instant& now) {
  BubbleView out;
  out.outbound = message.direction == api::ThreadMessageDtoDirection::outbound;
  // The assistant and automatic messages are named by what sent them, whoever is on record.
  if (message.origin == api::ThreadMessageDtoOrigin::ai) {
    out.label = strings("desk.inbox.assistant");
  } else if (message.origin == api::ThreadMessageDtoOrigin::system) {
    out.label = strings("desk.inbox.automatic");
  } else if (sender && !sender->isEmpty()) {
    out.label = sender;
  }
  for (const QString& image : message.images) {
    // A refused address is skipped, so pictures can be shorter than message.images.
    if (std::optional<QString> url = pictureAddress(image)) out.pictures.push_back(*url);
  }
  if (message.text && !message.text->isEmpty()) out.text = message.text;
  out.attachment = message.otherAttachment;
  const QString when = relativeTime(strings, message.createdAt, now);
  out.footer = out.label ? *out.label + QStringLiteral(" \u00B7 ") + when : when;
  out.footerTip = shortDateTime(message.createdAt);
  if (message.messageTag && !message.messageTag->isEmpty()) out.tag = message.messageTag;
  if (out.outbound) {
    // The furthest state wins: a message with readAt shows as read even when deliveredAt is
    // missing.
    if (message.readAt) {
      out.tick = Tick::read;
    } else if (message.deliveredAt) {
      out.tick = Tick::delivered;
    } else {
      out.tick = Tick::sent;
    }
  }
  return out;
}

std::vector<MessageRow> BubbleCache::rows(const PosStrings& strings,
                                          const std::vector<api::ThreadMessageDto>& newestFirst,
                                          const QHash<QString, QString>& names, const Instant& now) {
  const std::int64_t minute = now.utcMicros() / 60'000'000;
  // Footers hold relative times and translated words, so a new minute or language outdates every
  // held bubble. 125,000,000 and 179,999,999 microseconds both give minute 2 and share bubbles;
  // 180,000,000 gives 3 and empties the cache.
  if (minute != minute_ || strings.locale() != language_) {
    held_.clear();
    minute_ = minute;
    language_ = strings.locale();
  }
  std::vector<MessageRow> out;
  out.reserve(newestFirst.size());
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    std::optional<QString> sender;
    if (it->sentByUserId) {
      // A user missing from names leaves the sender empty. Once names has the entry, the
      // comparison below sees a changed sender and remakes the bubble.
      if (auto name = names.constFind(*it->sentByUserId); name != names.constEnd()) sender = *name;
    }
    auto found = held_.find(it->id);
    if (found == held_.end() || found->sender != sender || !(found->message == *it)) {
      found = held_.insert(it->id, Held{*it, sender, bubbleView(strings, *it, sender, now)});
    }
    out.push_back({it->id, found->bubble});
  }
  // Messages gone from the history are dropped now and then, not on every page.
  if (held_.size() > 2 * qsizetype(newestFirst.size()) + 64) {
    QHash<QString, Held> kept;
    for (const MessageRow& row : out) kept.insert(row.id, held_.value(row.id));
    held_ = std::move(kept);
  }
  return out;
}

// A selection may run backwards or past the end, so its ends are ordered and clamped first. With
// "hello world", a selection from 11 to 6 and "Ana" inserted, from is 6 and to is 11, which gives
// "hello Ana" with the caret at 9.
Inserted insertReply(const QString& text, const std::optional<Selection>& selection, const QString& inserted) {
  if (!selection) return Inserted{text + inserted, int(text.size() + inserted.size())};
  const int size = int(text.size());
  const int from = std::clamp(std::min(selection->start, selection->end), 0, size);
  const int to = std::clamp(std::max(selection->start, selection->end), 0, size);
  return Inserted{text.left(from) + inserted + text.mid(to), int(from + inserted.size())};
}

KeyedRequest ReplyKey::take(KeyedRequest made) {
  // Other bytes than the ones in doubt are another reply: it must not be taken for a retry.
  if (key_.pending() && key_.held() != made) key_ = OpeningKey();
  return key_.take(std::move(made));
}

// The body is serialised here, before a key is taken, so ReplyKey compares the very content that
// would be sent.
KeyedRequest replyRequest(const QString& threadId, const api::ThreadReplyDto& reply) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/threads/%1/reply").arg(threadId), writeBody(reply.toJson())};
}

ReplyCommands::ReplyCommands(ReplyDeps deps, QString threadId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), threadId_(std::move(threadId)) {}

void ReplyCommands::setSending(bool sending) {
  if (sending_ == sending) return;
  sending_ = sending;
  emit sendingChanged(sending);
}

void ReplyCommands::sent() {
  if (deps_.refreshMessages) deps_.refreshMessages();
  deps_.tick.bump();
  deps_.invalidator.invalidate(threadDetailProvider(threadId_));
  deps_.invalidator.invalidate(threadCountsProvider);
}

// The callers hold the sending flag; this neither checks nor sets it. The reply comes by value
// because the coroutine may outlast the caller's argument.
QCoro::Task<bool> ReplyCommands::send(api::ThreadReplyDto reply) {
  QPointer<ReplyCommands> self(this);
  KeyedWrite write;
  write.send = keyedSender(deps_.client->httpClient());
  write.readable = [](const Json& answer) { return answer.is_object(); };
  // take() has to come before value(), since it may replace the key when the content differs from
  // the reply in doubt.
  const KeyedRequest request = key_.take(replyRequest(threadId_, reply));
  const QString key = key_.value();
  const KeyedAttempt attempt = co_await sendAttempt(std::move(write), request, key);
  if (!self) co_return false;
  // Settled after failures too, because sendPhoto() then asks pending() whether the outcome is
  // still unknown.
  key_.settle(attempt.outcome);
  // A reused key is a reply the service already holds: it is as sent.
  if (attempt.outcome.done() || attempt.outcome.recorded()) co_return true;
  const ApiProblem problem = attempt.outcome.problem.value_or(ApiProblem(ApiProblemKind::unknown, ApiProblemFields{}));
  deps_.feedback.problem(std::make_exception_ptr(problem));
  co_return false;
}

QCoro::Task<bool> ReplyCommands::sendText(QString text, ReplyWindow window) {
  const std::optional<api::ThreadReplyDto> reply = inbox::textReply(text, taggedReplies(window));
  if (!reply || sending_ || window == ReplyWindow::closed) co_return false;
  QPointer<ReplyCommands> self(this);
  setSending(true);
  const bool ok = co_await send(*reply);
  if (!self) co_return false;
  if (ok) {
    heldPhoto_.reset();
    sent();
  }
  setSending(false);
  co_return ok;
}

QCoro::Task<bool> ReplyCommands::sendPhoto(ReplyWindow window) {
  if (sending_ || window == ReplyWindow::closed || !deps_.pick) co_return false;
  QPointer<ReplyCommands> self(this);
  const std::optional<PickedPhoto> picked = co_await deps_.pick();
  // sending_ is checked again because a text may have started sending while the picker was open.
  if (!self || !picked || sending_) co_return false;
  setSending(true);
  std::optional<QString> mediaId;
  // Reusing the media id keeps the reply's bytes equal, so take() holds on to the key and the
  // retry counts as the same reply. Another upload could bring another id, and with it a new key
  // and a second message to the customer.
  if (heldPhoto_ && key_.pending() && heldPhoto_->first == picked->path) {
    mediaId = heldPhoto_->second;
  } else {
    try {
      const api::MediaDto media = co_await deps_.upload(*picked);
      mediaId = media.id;
    } catch (const ApiProblem&) {
      if (self) deps_.feedback.problem(std::current_exception());
    } catch (const std::exception&) {
      if (self)
        deps_.feedback.problem(std::make_exception_ptr(ApiProblem(ApiProblemKind::unknown, ApiProblemFields{})));
    }
    if (!self) co_return false;
  }
  bool ok = false;
  // Without a media id the upload has failed and been reported; control still runs on so that the
  // sending flag is cleared.
  if (mediaId) {
    const std::optional<api::ThreadReplyDto> reply = inbox::photoReply(*mediaId, taggedReplies(window));
    if (reply) ok = co_await send(*reply);
    if (!self) co_return false;
    heldPhoto_.reset();
    // Remembered only while the outcome is unknown. After a settled failure, picking the same
    // photo uploads it again.
    if (!ok && key_.pending()) heldPhoto_ = std::make_pair(picked->path, *mediaId);
  }
  if (ok) sent();
  setSending(false);
  co_return ok;
}

}  // namespace ivrelt
