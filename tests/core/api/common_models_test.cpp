/*
 * Checks the models that other replies share, by reading small JSON texts and comparing the
 * fields, the text form or the bytes written back. It also builds both clients without an HTTP
 * client, which must work and leave their pointer null.
 */
#include "core/api/generated/models/common.h"

#include <gtest/gtest.h>

#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/clients/app_pos_client.h"

namespace ivrelt::api {
namespace {

TEST(PaginationMetaDto, WithoutEstimatedWritesSixKeysInOrder) {
  // The keys arrive out of order and page as 2.0, so the comparison shows that writing restores
  // the declared order but keeps the number's form.
  const auto meta = PaginationMetaDto::fromJson(Json::parse(
      R"({"hasPreviousPage": false, "page": 2.0, "limit": 20, "total": 41, "totalPages": 3, "hasNextPage": true})"));
  EXPECT_FALSE(meta.estimated.has_value());
  EXPECT_EQ(meta.toJson().dump(),
            R"({"page":2.0,"limit":20,"total":41,"totalPages":3,"hasNextPage":true,"hasPreviousPage":false})");
  EXPECT_EQ(meta, PaginationMetaDto::fromJson(meta.toJson()));
  // The estimated flag may be absent, but a text in its place fails the read.
  EXPECT_THROW(PaginationMetaDto::fromJson(Json::parse(
                   R"({"page": 1, "limit": 20, "total": 0, "totalPages": 0, "hasNextPage": false,
                       "hasPreviousPage": false, "estimated": "yes"})")),
               ModelReadError);
}

TEST(PersonRefDto, TextForm) {
  EXPECT_EQ(PersonRefDto::fromJson(Json::parse(R"({"id": "1", "name": "Ann"})")).toString(),
            QStringLiteral("PersonRefDto(id: 1, name: Ann)"));
}

TEST(SharedModels, MessageAndSortOrder) {
  EXPECT_EQ(MessageResponseDto::fromJson(Json::parse(R"({"message": "ok"})")).message, QStringLiteral("ok"));
  EXPECT_EQ(SortOrder(SortOrder::asc).toJson(), "asc");
  EXPECT_EQ(SortOrder(SortOrder::desc).toJson(), "desc");
  EXPECT_EQ(SortOrder::values().size(), 2u);
  // The two clients exist from the start, whatever the schemas give them.
  EXPECT_EQ(AppClient(nullptr).httpClient(), nullptr);
  EXPECT_EQ(AppPosClient(nullptr).httpClient(), nullptr);
}

}  // namespace
}  // namespace ivrelt::api
