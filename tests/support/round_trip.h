#pragma once
// Stored answers must come back as they went in: written to the same bytes, read back equal and
// hashing alike.
#include <gtest/gtest.h>

#include <QHashFunctions>

#include <string>

#include "core/api/json.h"

namespace ivrelt::test {

template <typename T>
void expectRoundTrip(const Json& stored) {
  const T read = T::fromJson(stored);
  const std::string written = read.toJson().dump();
  EXPECT_EQ(written, stored.dump());
  const T again = T::fromJson(Json::parse(written));
  EXPECT_EQ(again, read);
  EXPECT_EQ(qHash(again, 0), qHash(read, 0));
  EXPECT_EQ(again.toJson().dump(), written);
}

}  // namespace ivrelt::test
