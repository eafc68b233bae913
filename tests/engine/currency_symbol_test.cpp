// Currency symbols from the culture data, for the store's diagnostics.
#include <gtest/gtest.h>

#include "engine/text/culture.h"

namespace {

TEST(CurrencySymbolTest, AnIsoCodeGivesTheSymbolOfACultureThatUsesItElseTheCodeItself) {
  EXPECT_EQ(eng::culture::CurrencySymbol("USD"), "$");
  EXPECT_EQ(eng::culture::CurrencySymbol("EUR"), "€");
  EXPECT_NE(eng::culture::CurrencySymbol("JPY"), "JPY");
  EXPECT_EQ(eng::culture::CurrencySymbol("XQQ"), "XQQ") << "no culture uses it";
  EXPECT_EQ(eng::culture::CurrencySymbol("usd!"), "usd!");
  EXPECT_EQ(eng::culture::CurrencySymbol(""), "");
}

}  // namespace
