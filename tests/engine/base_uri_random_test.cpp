/*
 * Exercises the engine's base helpers one group at a time: URI parsing with its escaping and query
 * splitting, the seeded and scriptable random generator, rounding and interpolation, and smooth
 * noise. The tests share no state, so they can run in any order. Table-driven tests stream the
 * input into the assertion, which lets a failure name its row. Many comparisons are exact on
 * purpose, because equal input has to give bit-identical results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/base/math_util.h"
#include "engine/base/noise.h"
#include "engine/base/random.h"
#include "engine/base/uri.h"

namespace eng {
namespace {

TEST(Uri, ParsesParts) {
  struct Case {
    const char* text;
    Uri expected;
  };
  // A missing port becomes 443 for https but -1 for a scheme without a known default, and a
  // missing path becomes "/". The scheme is lowercased, while escapes in path and query stay as
  // written, so decoding is a separate step.
  const std::vector<Case> cases = {
      {"https://example.com/path/a?x=1&y=2#frag", {"https", "example.com", 443, "/path/a", "x=1&y=2", "frag"}},
      {"http://127.0.0.1:8080", {"http", "127.0.0.1", 8080, "/", "", ""}},
      {"HTTPS://example.com/a%20b?q=%26", {"https", "example.com", 443, "/a%20b", "q=%26", ""}},
      {"sheepapp://message?action=log&log=hello%20world", {"sheepapp", "message", -1, "/", "action=log&log=hello%20world", ""}},
      {"sheepapp:///?action=state", {"sheepapp", "", -1, "/", "action=state", ""}},
  };
  for (const auto& c : cases) {
    auto uri = Uri::Parse(c.text);
    // The checks below dereference the optional, so a failed parse has to end the test here.
    ASSERT_TRUE(uri.has_value()) << c.text;
    EXPECT_EQ(uri->scheme, c.expected.scheme) << c.text;
    EXPECT_EQ(uri->host, c.expected.host) << c.text;
    EXPECT_EQ(uri->port, c.expected.port) << c.text;
    EXPECT_EQ(uri->path, c.expected.path) << c.text;
    EXPECT_EQ(uri->query, c.expected.query) << c.text;
    EXPECT_EQ(uri->fragment, c.expected.fragment) << c.text;
  }
}

TEST(Uri, RejectsLinksThatCannotBeParsed) {
  for (const char* bad : {"", "not a url", "example.com/path", "http://exa mple.com/", "http://example.com:99999/",
                          "http://example.com:port/", "://example.com", "http://[::1/"}) {
    EXPECT_EQ(Uri::Parse(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(Uri::Parse(std::string_view("http://a.b/\0x", 13)), std::nullopt);
}

TEST(Uri, QueryParamsDecodeInOrder) {
  // Splitting comes before decoding, so %26%3D ends up as "&=" inside the value of d. Empty pieces
  // vanish, a name without "=" gets an empty value, and the repeated a is kept in its place.
  auto params = QueryParams("?a=1&b=x+y&c&&d=%26%3D&=v&e=&a=2&f=%E2%9C%93");
  const std::vector<QueryParam> expected = {{"a", "1"}, {"b", "x y"},  {"c", ""},  {"d", "&="},
                                            {"", "v"},  {"e", ""},     {"a", "2"}, {"f", "\xe2\x9c\x93"}};
  EXPECT_EQ(params, expected);
  EXPECT_TRUE(QueryParams("").empty());
  EXPECT_TRUE(QueryParams("&&").empty());
}

TEST(Uri, EncodingRoundTrips) {
  // The two encoders differ in the space, %20 against "+". Both escape a literal plus as %2B, or a
  // form decoder would read it as a space.
  EXPECT_EQ(UrlEncodeComponent("a b&c=d/\xc3\xa9~-._+"), "a%20b%26c%3Dd%2F%C3%A9~-._%2B");
  EXPECT_EQ(FormEncode("a b&c=d/\xc3\xa9~-._+"), "a+b%26c%3Dd%2F%C3%A9~-._%2B");

  std::string every;
  for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
  EXPECT_EQ(UrlDecode(UrlEncodeComponent(every)), every);
  // FormEncode writes spaces as "+", which UrlDecode turns back only when its second argument is
  // true.
  EXPECT_EQ(UrlDecode(FormEncode(every), true), every);

  // A page address travels intact as one parameter value.
  const std::string page = "https://site.example/a/b?x=1&y=2#top";
  // Unescaped, the "&" inside the page address would split it and give four parameters instead of
  // three.
  auto params = QueryParams("user=7&page=" + UrlEncodeComponent(page) + "&pass=p");
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[1].second, page);
}

TEST(Uri, DecodeLeavesBrokenEscapes) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"100%", "100%"}, {"%zz", "%zz"}, {"%4", "%4"}, {"%4g1", "%4g1"}, {"a+b", "a+b"}, {"%2b%2B", "++"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(UrlDecode(text), std::string(expected)) << text;
  // The length is needed because a string built from this literal alone would stop at the leading
  // NUL and be empty.
  EXPECT_EQ(UrlDecode("%00x"), std::string("\0x", 2));
  EXPECT_EQ(UrlDecode("a+b", true), "a b");
}

TEST(Random, SeedGivesTheSameSequence) {
  Random a(42), b(42), c(43);
  std::vector<double> fromA, fromC;
  for (int i = 0; i < 5; ++i) {
    double v = a.Value01();
    EXPECT_EQ(v, b.Value01());
    fromA.push_back(v);
    fromC.push_back(c.Value01());
  }
  // Whole sequences are compared, so a single chance match between the two seeds does no harm.
  EXPECT_NE(fromA, fromC);
  a.Seed(42);
  EXPECT_EQ(a.Value01(), fromA[0]);
}

TEST(Random, RangesStayInsideTheirEnds) {
  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 3000; ++i) {
    // The argument types choose the overload: the float range may return its top end, the int
    // range excludes it.
    float f = r.Range(-1.5f, 2.5f);
    EXPECT_GE(f, -1.5f);
    EXPECT_LE(f, 2.5f);
    int n = r.Range(3, 6);
    EXPECT_GE(n, 3);
    EXPECT_LT(n, 6);
    seen.insert(n);
    double v = r.Value01();
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
  // An empty or reversed int range returns its first argument.
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5);
  // The width here is 2^32 - 1, which does not fit an int, so it has to be computed in a wider
  // type.
  int wide = r.Range(INT_MIN, INT_MAX);
  EXPECT_LT(wide, INT_MAX);
  EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}

TEST(Random, ScriptForcesOutcomesThenTheSeedGoesOn) {
  Random scripted(9), plain(9);
  // Each draw uses up one entry and scales it to the range: 0.999 over 0..10 is 9.99, cut to 9.
  // Nine entries meet nine draws, so the script is empty afterwards.
  scripted.Script({0.0, 1.0, 0.0, 1.0, 0.5, 0.999, 2.0, -1.0, std::nan("")});
  EXPECT_TRUE(scripted.Scripted());
  EXPECT_EQ(scripted.Range(10.0f, 20.0f), 10.0f);
  EXPECT_EQ(scripted.Range(10.0f, 20.0f), 20.0f);  // the top end is reachable
  EXPECT_EQ(scripted.Range(1, 21), 1);
  EXPECT_EQ(scripted.Range(1, 21), 20);            // never the excluded end
  EXPECT_EQ(scripted.Range(0, 10), 5);
  EXPECT_EQ(scripted.Range(0, 10), 9);
  EXPECT_EQ(scripted.Value01(), 1.0);  // clamped
  EXPECT_EQ(scripted.Value01(), 0.0);
  EXPECT_EQ(scripted.Value01(), 0.0);  // NaN reads as 0
  EXPECT_FALSE(scripted.Scripted());
  // Scripted draws did not use the seeded sequence.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(scripted.Range(0, 1000), plain.Range(0, 1000));

  scripted.Script({0.25});
  scripted.Script({0.75});  // replaces the earlier script
  // 0.75 of 0..4 is 3; the replaced 0.25 would have given 1.
  EXPECT_EQ(scripted.Range(0, 4), 3);
  scripted.Script({0.5});
  scripted.Seed(1);
  EXPECT_FALSE(scripted.Scripted());
}

TEST(MathUtil, RoundingTiesGoToEven) {
  // 4503599627370497 is 2^52 + 1, where doubles have no fraction left; adding 0.5 and flooring
  // would shift it to the next even number. The comparison cannot tell -0 from 0.
  const std::vector<std::pair<double, double>> cases = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},   {-0.5, -0}, {-1.5, -2}, {-2.5, -2},  {2.499999, 2},
      {2.500001, 3}, {12.5, 12}, {37.5, 38}, {1e300, 1e300}, {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& [v, expected] : cases) {
    EXPECT_EQ(RoundHalfEven(v), expected) << v;
    EXPECT_EQ(RoundHalfEven(static_cast<float>(v)), static_cast<float>(expected)) << v;
  }
  // 0.125 and 0.375 are exact in binary, so these are true ties, 12.5 and 37.5.
  EXPECT_EQ(RoundToInt(0.125f * 100), 12);
  EXPECT_EQ(RoundToInt(0.375f * 100), 38);
  EXPECT_EQ(RoundToInt(-7.5), -8);
  EXPECT_EQ(RoundToInt(std::nan("")), 0);
  EXPECT_EQ(RoundToInt(1e20), INT_MAX);
  EXPECT_EQ(RoundToInt(-1e20f), INT_MIN);
  EXPECT_TRUE(std::isinf(RoundHalfEven(INFINITY)));
}

TEST(MathUtil, LerpClampAndCompare) {
  EXPECT_EQ(Clamp01(-0.1f), 0.0f);
  EXPECT_EQ(Clamp01(1.1), 1.0);
  EXPECT_EQ(Clamp01(0.3f), 0.3f);
  EXPECT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
  EXPECT_EQ(Lerp(10.0f, 20.0f, 2.0f), 20.0f);
  EXPECT_EQ(Lerp(10.0f, 20.0f, -1.0f), 10.0f);
  EXPECT_EQ(InverseLerp(10.0f, 20.0f, 12.5f), 0.25f);
  EXPECT_EQ(InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
  // Reversed ends work too: (12.5 - 20) / (10 - 20) = 0.75. Equal ends would divide by zero and
  // give 0 instead.
  EXPECT_EQ(InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
  EXPECT_EQ(InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  // The tolerance grows with the values: 0.5 passes at a million, while 0.001 is too much at 1.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

TEST(PerlinNoise, StaysInRangeMovesSmoothlyAndVaries) {
  float lo = 1, hi = 0, biggestStep = 0;
  for (int i = 0; i < 400; ++i) {
    // Over 400 steps x runs from -50.3 to about 4.4 and y from 7.9 to about -12, so both cross
    // zero.
    const float x = -50.3f + i * 0.137f, y = 7.9f - i * 0.05f;
    const float v = PerlinNoise(x, y);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    biggestStep = std::max(biggestStep, std::abs(PerlinNoise(x + 0.001f, y) - v));
    EXPECT_EQ(v, PerlinNoise(x, y));
  }
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, 1);
  EXPECT_GT(hi - lo, 0.3f) << "not flat";
  EXPECT_LT(biggestStep, 0.01f) << "continuous";
  // Gradient noise is zero at whole-number lattice points, which lands in the middle of the 0..1
  // output.
  for (float at : {0.f, 3.f, -17.f, 1e6f}) EXPECT_FLOAT_EQ(PerlinNoise(at, at), 0.5f);
  EXPECT_FLOAT_EQ(PerlinNoise(NAN, 1), 0.5f);
}

}  // namespace
}  // namespace eng
