#pragma once
// Statement pages as the service sends them: a customer's or supplier's page with lines of every
// shape the panel draws differently (items, tenders, a link, a remark, a voided line).
#include <optional>
#include <string>
#include <vector>

#include "core/api/generated/models/ledgers.h"
#include "core/api/json.h"
#include "core/platform/file_dialogs.h"

namespace ivrelt::test {

inline Json ledgerLine(const std::string& id, const std::string& kind, const std::string& debit,
                       const std::string& credit, const std::string& balance) {
  return Json{{"id", id},
              {"at", "2025-03-04T08:30:00Z"},
              {"kind", kind},
              {"particulars", "Svc " + kind},
              {"items", Json::array()},
              {"debit", debit},
              {"credit", credit},
              {"balance", balance},
              {"voided", false}};
}

// A sale of two items paid in part by two tenders, with a remark.
inline Json ledgerSaleLine() {
  Json j = ledgerLine("sale:o-1", "SALE", "1500.00", "0.00", "1500.00");
  j["particulars"] = "Sale INV-0001";
  j["items"] = Json::parse(R"([{"name": "<b>Phone</b>", "sku": "PX", "quantity": 1, "unitPrice": "25000.00",
      "variantLabel": "128 GB"}, {"name": "Tea 500g", "sku": "TEA-500", "quantity": 2, "unitPrice": "140.00"}])");
  j["link"] = Json{{"type", "SALE"}, {"id", "o-1"}, {"label", "INV-0001"}};
  j["method"] = "CASH, BKASH";
  j["note"] = "paid at the door";
  j["remark"] = Json{{"text", "Promised the rest Friday"},
                     {"by", Json{{"id", "u-1"}, {"name", "Karim"}}},
                     {"at", "2025-03-05T07:00:00Z"}};
  return j;
}

inline Json ledgerPage(const std::string& type, int page, int total, int limit, Json lines) {
  return Json{{"party", Json{{"type", type}, {"id", "p-1"}, {"balance", "1200.00"}, {"name", "Green & Co"}}},
              {"from", "2025-02-28T18:00:00.000Z"},
              {"to", "2025-03-31T18:00:00.000Z"},
              {"opening", "200.00"},
              {"debit", "1500.00"},
              {"credit", "500.00"},
              {"closing", "1200.00"},
              {"stats", Json{{"bought", "0"}, {"paid", "0"}, {"returned", "0"}, {"moneyBack", "0"}}},
              {"data", std::move(lines)},
              {"total", total},
              {"page", page},
              {"limit", limit}};
}

// The save dialog answering a scripted path (none: cancelled), recording what it was asked.
class LedgerSaveDialogs : public platform::FileDialogs {
 public:
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

inline api::PartyLedgerDto ledgerDto(const Json& json) { return api::PartyLedgerDto::fromJson(json); }

}  // namespace ivrelt::test
