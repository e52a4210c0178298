#include "core/api/api_call.h"

#include <QDebug>

#include "core/api/json.h"

namespace ivrelt::detail {

namespace {

QString describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Json::parse_error& e) {
    // Its own text quotes the body around the fault.
    return QStringLiteral("JSON parse error %1 at byte %2").arg(e.id).arg(e.byte);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("non-standard exception");
  }
}

}  // namespace

void logUnexpectedApiFailure(const std::exception_ptr& error) {
  // Standard C++ gives no portable stack trace, and at this point the thrower's frames are gone.
  qDebug().noquote() << QStringLiteral("apiCall: unexpected ") + describe(error) +
                            QStringLiteral("\n(stack trace unavailable)");
}

}  // namespace ivrelt::detail
