#pragma once
// The till's catalogue (and favourites) as their entries keep them and as the service sends it:
// a JSON array of items. Read element by element into a compact store, so that 20,000 items never
// stand as one JSON tree nor as 20,000 CounterItemDtos.
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_counter.h"
#include "features/till/model/catalogue_store.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

// The items of a JSON array's text, each element read as CounterItemDto::fromJson reads it;
// nothing when the text is not JSON, not an array, or any element is not a readable item.
std::optional<CatalogueStore> decodeCatalogue(QStringView text);
std::optional<CatalogueStore> decodeCatalogue(QByteArrayView utf8);

// The JSON text of the items, written element by element: the same text as the dump of the
// whole array, without building it.
QString itemsText(const QList<api::CounterItemDto>& items);
QString itemsText(const CatalogueStore& items);

// The register's catalogue from the service, read element by element off the UI thread. Fails
// as the generated endpoint does: an HttpFailure, or ModelReadError when the answer is not a
// JSON array of items.
QCoro::Task<CatalogueStore> fetchCatalogue(std::shared_ptr<api::AppPosClient> client, QString registerId);

// Lets go of a value on a worker: the last reference to an index, an encoding's texts or a list
// of items frees tens of thousands of blocks, which is longer than a frame (a store frees a few
// large ones). Other holders may keep it meanwhile. Then gives the heap's free pages back to the
// system, also when `held` is empty (after a pass whose temporaries are gone).
void releaseOffUiThread(std::shared_ptr<const void> held);
// The same for what was let go on this thread (an encoding's texts, once written).
void returnFreeHeapPagesOffUiThread();

}  // namespace ivrelt
