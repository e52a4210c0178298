#include "features/till/model/catalogue_entry.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>

#include <string>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/json_text.h"
#include "core/api/model_read_error.h"
#include "core/net/qt_http_client.h"
#include "core/platform/heap_arenas.h"

namespace ivrelt {

namespace {

// Thrown from inside the parser to stop at the first element that is not an item.
struct CatalogueAbort {};

// The parser's callback: every finished element of the top-level array goes into the store at
// once and is dropped from the tree, so that the parser holds one element at a time.
class CatalogueReader {
 public:
  CatalogueReader(int maxDepth, qsizetype expected) : maxDepth_(maxDepth), store_(expected) {}

  bool operator()(int depth, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (depth > maxDepth_) throw CatalogueAbort{};
    if (depth == 0) {
      // The root is an array, or the text is not a catalogue.
      if (event == Event::array_start || event == Event::array_end) return true;
      throw CatalogueAbort{};
    }
    if (depth > 1) return true;
    if (event == Event::object_start) return true;
    // An element that is not an object (a value or an array) is no item.
    if (event != Event::object_end) throw CatalogueAbort{};
    try {
      store_.add(api::CounterItemDto::fromJson(parsed));
    } catch (...) {
      throw CatalogueAbort{};
    }
    return false;
  }

  CatalogueStore take() { return store_.take(); }

 private:
  int maxDepth_;
  CatalogueStore::Builder store_;
};

// How many elements the top-level array holds, by its commas outside strings: one pass over the
// text, so that the records are made once at their size instead of growing (each growth holds
// the old and the new records at once).
template <class Iterator>
qsizetype catalogueElementsIn(Iterator first, Iterator last) {
  qsizetype commas = 0;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (Iterator it = first; it != last; ++it) {
    const auto c = *it;
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',' && depth == 1) {
      ++commas;
    }
  }
  // No item is written in fewer characters: a text of bare commas asks for no more than that.
  return std::min<qsizetype>(commas + 1, qsizetype(last - first) / 64 + 1);
}

std::string_view textOf(const char* first, const char* last) {
  return std::string_view(first, static_cast<std::size_t>(last - first));
}
std::u16string_view textOf(const char16_t* first, const char16_t* last) {
  return std::u16string_view(first, static_cast<std::size_t>(last - first));
}

template <class Iterator>
std::optional<CatalogueStore> catalogueFrom(Iterator first, Iterator last, int maxDepth) {
  // The parser copies its callback: the reader stays here and the callback refers to it.
  CatalogueReader reader(maxDepth, catalogueElementsIn(first, last));
  Json::parser_callback_t callback = [&reader](int depth, Json::parse_event_t event, Json& parsed) {
    return reader(depth, event, parsed);
  };
  try {
    if (readJsonText(textOf(first, last), callback).status != JsonTextStatus::ok) return std::nullopt;
  } catch (const CatalogueAbort&) {
    return std::nullopt;
  }
  return reader.take();
}

// As the HTTP client tells JSON answers from others.
api::ModelReadError catalogueAnswerError(const char* cause) {
  return api::ModelReadError(QStringLiteral("CounterItemDto"), QString(), QString::fromUtf8(cause));
}

}  // namespace

std::optional<CatalogueStore> decodeCatalogue(QStringView text) {
  const auto* first = reinterpret_cast<const char16_t*>(text.utf16());
  return catalogueFrom(first, first + text.size(), std::numeric_limits<int>::max());
}

std::optional<CatalogueStore> decodeCatalogue(QByteArrayView utf8) {
  return catalogueFrom(utf8.begin(), utf8.end(), std::numeric_limits<int>::max());
}

QString itemsText(const QList<api::CounterItemDto>& items) {
  // The array's text as Json::dump writes it: no spaces, elements separated by commas.
  QString out;
  out += u'[';
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) out += u',';
    const std::string element = items[i].toJson().dump();
    out += QString::fromUtf8(element.data(), qsizetype(element.size()));
  }
  out += u']';
  return out;
}

QString itemsText(const CatalogueStore& items) {
  // Each item as it left the store, written as the list's items are: the same text.
  QString out;
  out += u'[';
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (i > 0) out += u',';
    const std::string element = items.at(i).toJson().dump();
    out += QString::fromUtf8(element.data(), qsizetype(element.size()));
  }
  out += u']';
  return out;
}

void releaseOffUiThread(std::shared_ptr<const void> held) {
  auto release = [held = std::move(held)]() mutable {
    held.reset();
    platform::returnFreeHeapPages();
  };
  (void)QtConcurrent::run(std::move(release));
}

void returnFreeHeapPagesOffUiThread() {
  (void)QtConcurrent::run([] { platform::returnFreeHeapPages(); });
}

QCoro::Task<CatalogueStore> fetchCatalogue(std::shared_ptr<api::AppPosClient> client, QString registerId) {
  net::RequestOptions options =
      api::detail::requestOptions("GET", QStringLiteral("/api/v1/app/pos/catalog"), {}, net::ResponseType::bytes);
  api::detail::addQuery(options.query, "registerId", registerId);
  const std::shared_ptr<net::HttpClient> http = client->httpClient();
  net::HttpResponse response = co_await http->fetch(std::move(options));
  const QByteArray* bytes = std::get_if<QByteArray>(&response.data);
  QByteArray body = bytes ? *bytes : QByteArray();
  response.data = {};
  if (body.isEmpty()) throw catalogueAnswerError("the answer has no body");
  if (!net::isJsonMediaType(response.headers.value(QStringLiteral("content-type"))))
    throw catalogueAnswerError("the answer is not JSON");
  // As deep as the client reads any answer; up to 50,000 items are read off the UI thread, a
  // small answer at once, as the client parses its answers.
  // The body is handed over, not shared: its megabytes are unmapped on the worker, not here.
  const bool large = body.size() >= net::HttpClientOptions().backgroundDecodeFrom;
  auto decode = [body = std::move(body)] {
    return catalogueFrom(body.cbegin(), body.cend(), net::QtHttpClient::kMaxJsonDepth);
  };
  std::optional<CatalogueStore> items;
  if (large) {
    QFuture<std::optional<CatalogueStore>> decoding = QtConcurrent::run(std::move(decode));
    items = co_await decoding;
  } else {
    items = decode();
  }
  if (!items) throw catalogueAnswerError("the answer is not a JSON array of items");
  co_return std::move(*items);
}

}  // namespace ivrelt
