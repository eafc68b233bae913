/*
 * Holds the engine's JSON parsing to nlohmann's results on the same text, and checks that records
 * and maps read their own members back from a parsed document. Object and Numbered build the
 * larger texts, Parse or ParseSorted turns text into a document or an error, and Read or
 * ReadLenient fills a struct whose fields ENG_JSON_FIELDS has listed.
 */
#include "engine/base/json_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using eng::json::Json;

// Members given as text, in order.
std::string Object(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{";
  // Keys and values are spliced in as they stand, so a key must need no escaping and a value must
  // already be JSON text. Repeated keys are kept: a:1 and a:2 give {"a":1,"a":2}.
  for (const auto& [key, value] : members) out += (out.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
  return out + "}";
}

std::vector<std::pair<std::string, std::string>> Numbered(int n, const std::string& prefix) {
  std::vector<std::pair<std::string, std::string>> out;
  // Names count down while values count up: n = 3 with "k" gives k3:0, k2:1, k1:2, so text order
  // differs from sorted order.
  for (int i = 0; i < n; ++i) out.emplace_back(prefix + std::to_string(n - i), std::to_string(i));
  return out;
}

TEST(JsonParseTest, KeepsTheOrderAndMergesRepeatedKeysAsNlohmannDoes) {
  auto big = Numbered(40, "k");  // past the size where repeated keys are found by a hash
  // Both repeats hit earlier members: k7 is the one at index 33, k40 the very first.
  big.emplace_back("k7", "\"again\"");
  big.emplace_back("k40", "[1,{\"b\":1,\"a\":2,\"b\":3}]");
  const std::string texts[] = {
      R"({"z":1,"a":2,"m":3})",
      R"({"a":1,"b":2,"a":3})",
      R"({"a":{"y":1,"x":2,"y":{"q":1}},"a":[{"b":1,"b":2}]})",
      R"([{},[],{"":null,"":true},"text",-1,18446744073709551615,1.5e3])",
      // Objects closed and opened again at each depth, inside arrays and after them.
      R"({"a":{"b":{"c":1,"d":{}},"e":[{"f":{"g":[{"h":1,"h":{"i":2}}]}},{"f":3}],"b":{"x":0}},"j":{"k":1},"l":2})",
      Object(big),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto ordered = eng::json::Parse(text);
    ASSERT_TRUE(ordered.doc) << ordered.error;
    EXPECT_EQ(ordered.doc->dump(), Json::parse(text).dump());  // same members, same places
    const auto sorted = eng::json::ParseSorted(text);
    ASSERT_TRUE(sorted.doc) << sorted.error;
    // nlohmann::json sorts members by key, so this checks values and merging but not the order in
    // the text.
    EXPECT_EQ(*sorted.doc, nlohmann::json::parse(text));
  }
}

TEST(JsonParseTest, RefusesTextThatIsNotJsonOrNestsTooDeep) {
  const int limit = eng::json::kMaxParseDepth;
  const auto nested = [](int depth, char open, char close) { return std::string(depth, open) + std::string(depth, close); };
  EXPECT_TRUE(eng::json::Parse(nested(limit, '[', ']')).doc);
  // The object is a level too: limit - 1 arrays inside it just fit, and the case below with limit
  // arrays is one too deep.
  EXPECT_TRUE(eng::json::Parse("{\"a\":" + nested(limit - 1, '[', ']') + "}").doc);

  const struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {nested(limit + 1, '[', ']'), "nested deeper than"},
      {"{\"a\":" + nested(limit, '[', ']') + "}", "nested deeper than"},
      {nested(50'000, '[', ']'), "nested deeper than"},
      {R"({"token":"SECRET-1")", "not valid JSON (byte"},
      {R"({"token":"SECRET-2"}})", "not valid JSON (byte"},
      {"", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    for (const std::string& error : {eng::json::Parse(c.text).error, eng::json::ParseSorted(c.text).error}) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // The message may give a byte position but must not quote the text, which can hold a token.
      EXPECT_EQ(error.find("SECRET"), std::string::npos) << error;
    }
    EXPECT_FALSE(eng::json::Parse(c.text).doc);
  }
}

struct Pair {
  int first = 0;
  std::string second;
};
ENG_JSON_FIELDS(Pair, first, second)

TEST(JsonParseTest, ARecordAmongManyMembersItDoesNotKnowReadsItsOwn) {
  for (int unknown : {0, 3, 100'000}) {
    SCOPED_TRACE(unknown);
    auto members = Numbered(unknown, "x");
    members.emplace_back("second", "\"two\"");
    members.emplace_back("first", "1");
    members.emplace_back("first", "2");  // the later value wins
    const auto parsed = eng::json::Parse(Object(members));
    ASSERT_TRUE(parsed.doc);
    const Pair read = eng::json::Read<Pair>(*parsed.doc);
    EXPECT_EQ(read.first, 2);
    EXPECT_EQ(read.second, "two");
  }
}

struct Maps {
  std::map<std::string, int> byName;
  std::map<int, int> byNumber;
};
ENG_JSON_FIELDS(Maps, byName, byNumber)

// Written maps come in key order; a document edited by hand need not.
TEST(JsonFieldsReadTest, MapEntriesReadWhateverTheirOrder) {
  // Neither map is in text or number order here: "a0" follows "c", and "10" precedes "-2".
  const auto parsed = eng::json::Parse(R"({"byName":{"b":1,"a":2,"c":3,"a0":4},"byNumber":{"10":1,"-2":2,"3":3,"x":4}})");
  ASSERT_TRUE(parsed.doc);
  Maps maps;
  int skipped = 0;
  ASSERT_TRUE(eng::json::ReadLenient(*parsed.doc, maps, [&](const std::string&) { ++skipped; }));
  EXPECT_EQ(maps.byName, (std::map<std::string, int>{{"a", 2}, {"a0", 4}, {"b", 1}, {"c", 3}}));
  EXPECT_EQ(maps.byNumber, (std::map<int, int>{{-2, 2}, {3, 3}, {10, 1}}));
  EXPECT_EQ(skipped, 1);  // the key that is not a number
}

}  // namespace
