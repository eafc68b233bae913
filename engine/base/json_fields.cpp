/*
 * Turns JSON text into documents and single JSON values into checked C++ values, and writes
 * strings and numbers back as JSON text. Both parse functions feed the library's parse events to
 * one builder, which keeps a stack of open arrays and objects and stops at a depth limit. The
 * readers take a value and a context holding the path walked so far; a value of the wrong kind or
 * range ends in a ReadError that names this path. Non-finite numbers are written as texts that
 * ReadDouble accepts again.
 */
#include "engine/base/json_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace eng::json {

namespace {

// Sizes are compared first because std::equal reads as many characters from b as a has. The casts
// are needed because tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Non-finite numbers travel as the texts the usual JSON writers use for them.
constexpr std::string_view kNaN = "NaN";
constexpr std::string_view kInfinity = "Infinity";
constexpr std::string_view kMinusInfinity = "-Infinity";

// v must not be finite: the sign test alone would turn 1.0 into "Infinity".
Json NonFinite(double v) {
  if (std::isnan(v)) return Json(kNaN);
  return Json(v > 0 ? kInfinity : kMinusInfinity);
}

// Succeeds when from_chars uses up the whole text, so "12 ", " 12" and "+12" fail. T sets the
// grammar and range: "-5" fails for uint64_t, "1.5" for int64_t.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Builds a document from parse events. Ordered objects are gathered by
// appending and built when they end, where keys that come again are merged
// once, which keeps the whole parse linear where inserting into an
// order-keeping object is not.
template <class J>
class DocumentBuilder {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  // A negative limit becomes 0, which refuses arrays and objects but still lets a lone scalar
  // through.
  explicit DocumentBuilder(int maxDepth) : maxDepth_(static_cast<size_t>(std::max(maxDepth, 0))) {}

  bool null() { return Put(J(nullptr)) != nullptr; }
  bool boolean(bool v) { return Put(J(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return Put(J(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Put(J(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return Put(J(v)) != nullptr; }
  bool string(string_t& v) { return Put(J(std::move(v))) != nullptr; }
  bool binary(binary_t& v) { return Put(J::binary(std::move(v))) != nullptr; }
  bool start_object(std::size_t) { return Open(J::value_t::object); }
  bool start_array(std::size_t) { return Open(J::value_t::array); }
  bool end_array() {
    open_.pop_back();
    return true;
  }
  // In the ordered case the object has stood empty in its place until now. Its list is the
  // innermost one, so objectsOpen_ is lowered first and then serves as its index.
  bool end_object() {
    if constexpr (kOrdered) {
      Json::object_t& object = open_.back()->template get_ref<Json::object_t&>();
      Staged& staged = staged_[--objectsOpen_];
      Json::object_t::Container& members = object;
      members.reserve(staged.size());
      for (auto& [k, v] : staged) members.emplace_back(std::move(k), std::move(v));
      staged.clear();  // keeps its room for the next object this deep
      MergeRepeatedKeys(object);
    }
    open_.pop_back();
    return true;
  }
  // Opens the place that Put fills with the next value. The ordered case adds repeated keys as
  // well and leaves them to end_object.
  bool key(string_t& k) {
    if constexpr (kOrdered) {
      slot_ = &staged_[objectsOpen_ - 1].emplace_back(std::move(k), J()).second;
    } else {
      auto& members = open_.back()->template get_ref<typename J::object_t&>();
      slot_ = &members[std::move(k)];  // a sorted object finds its key cheaply; the later value wins
    }
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const typename J::exception&) {
    error_ = "not valid JSON (byte " + std::to_string(position) + ")";
    return false;
  }

  // Moves root_ out, so it serves for one call. The general message covers a parse that ended by
  // an exception before error_ was set.
  Parsed<J> Result(bool ok) {
    Parsed<J> out;
    if (ok && error_.empty()) {
      out.doc = std::move(root_);
    } else {
      out.error = error_.empty() ? "not valid JSON" : error_;
    }
    return out;
  }

 private:
  // Stores a value and returns where it now lives: the root, the end of the open array, or the
  // member of the last key. Open puts that address on the stack.
  J* Put(J&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    J& parent = *open_.back();
    if (parent.is_array()) {
      auto& elements = parent.template get_ref<typename J::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool Open(typename J::value_t kind) {
    // Counts the containers already open: with a limit of 1, [1] passes and [[1]] is refused.
    if (open_.size() >= maxDepth_) {
      error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
      return false;
    }
    // The address holds while the container is open, because its parent gets no further element
    // before it closes. When staged_ grows, the inner lists move but their elements stay where
    // they are.
    open_.push_back(Put(J(kind)));
    if constexpr (kOrdered) {
      if (kind == J::value_t::object && ++objectsOpen_ > staged_.size()) staged_.emplace_back();
    }
    return true;
  }

  // A repeated key keeps its first place and takes its last value.
  static void MergeRepeatedKeys(Json::object_t& object) {
    // By position: the object's own operator[] takes a key.
    Json::object_t::Container& members = object;
    const size_t n = members.size();
    if (n < 2) return;
    std::vector<bool> repeat(n, false);
    bool any = false;
    // The first entry takes the later value, and the later entry is marked for removal:
    // {"a":1,"b":2,"a":3} ends as a = 3, b = 2.
    const auto merge = [&](size_t first, size_t again) {
      members[first].second = std::move(members[again].second);
      repeat[again] = any = true;
    };
    // For 16 members the pairwise search makes at most 120 key comparisons and needs no map.
    if (n <= kSearchUpTo) {
      for (size_t i = 1; i < n; ++i)
        for (size_t k = 0; k < i; ++k)
          if (!repeat[k] && members[k].first == members[i].first) {
            merge(k, i);
            break;
          }
    } else {
      // The views point at keys inside members, so entries must not be moved or removed while the
      // map is in use.
      std::unordered_map<std::string_view, size_t> firstAt;
      firstAt.reserve(n);
      for (size_t i = 0; i < n; ++i) {
        const auto [it, fresh] = firstAt.try_emplace(members[i].first, i);
        if (!fresh) merge(it->second, i);
      }
    }
    if (!any) return;
    Json::object_t::Container kept;
    kept.reserve(n);
    for (size_t i = 0; i < n; ++i)
      if (!repeat[i]) kept.emplace_back(members[i].first, std::move(members[i].second));
    members.swap(kept);
  }

  static constexpr bool kOrdered = std::is_same_v<J, Json>;
  // The members of the open objects, one list per open object, innermost
  // last. An ordered object is built once its members are all known: grown
  // member by member, its const keys would make every reallocation copy the
  // whole subtree of every member so far.
  using Staged = std::vector<std::pair<string_t, J>>;
  std::vector<Staged> staged_;
  size_t objectsOpen_ = 0;

  static constexpr size_t kSearchUpTo = 16;
  size_t maxDepth_;
  J root_;
  std::vector<J*> open_;  // the arrays and objects being filled, innermost last
  J* slot_ = nullptr;     // the member a key just opened
  std::string error_;
};

template <class J>
Parsed<J> ParseInto(std::string_view text, int maxDepth) {
  DocumentBuilder<J> builder(maxDepth);
  bool ok = false;
  try {
    ok = J::sax_parse(text.data(), text.data() + text.size(), &builder);
  } catch (const std::exception&) {
    ok = false;  // the parser's own message quotes the text; the builder has the position
  }
  return builder.Result(ok);
}

}  // namespace

Parsed<Json> Parse(std::string_view text, int maxDepth) { return ParseInto<Json>(text, maxDepth); }

Parsed<nlohmann::json> ParseSorted(std::string_view text, int maxDepth) {
  return ParseInto<nlohmann::json>(text, maxDepth);
}

// Compact output with non-ASCII characters left as UTF-8. Invalid bytes become U+FFFD instead of
// making dump throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Decodes each sequence and checks the code point as well as the byte pattern: E2 82 AC gives 2,
// then 130, then 8364 (U+20AC), which does need three bytes.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Refuses a sequence cut off by the end and keeps s[i + k] in range.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, surrogates and code points past U+10FFFF. C0 80 decodes to 0, which
    // belongs in one byte, so it fails the first test.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

namespace detail {

// Find must use the same kIndexFrom test, or it would query an index left empty for a small
// object. The index points into members_, so the members must not change while it is in use.
// get_ref throws when the value is not an object.
MemberIndex::MemberIndex(const Json& object) : members_(object.get_ref<const Json::object_t&>()) {
  if (members_.size() < kIndexFrom) return;
  index_.reserve(members_.size());
  // try_emplace keeps the first of equal keys, the same one that the linear search returns.
  for (const auto& [key, value] : members_) index_.try_emplace(key, &value);
}

const Json* MemberIndex::Find(std::string_view key) const {
  if (members_.size() >= kIndexFrom) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
  }
  for (const auto& [name, value] : members_)
    if (name == key) return &value;
  return nullptr;
}

// Gives paths such as "items[3].name": a point precedes a key unless it starts the path, and an
// index gets none.
std::string ReadContext::Path() const {
  if (path_.empty()) return "(document)";
  std::string out;
  for (const auto& seg : path_) {
    if (seg.isIndex) {
      out += '[';
      out += std::to_string(seg.index);
      out += ']';
    } else {
      if (!out.empty()) out += '.';
      // Keys of big maps can be long; the start is enough to find the member.
      constexpr size_t kMaxKey = 64;
      out.append(seg.key.substr(0, kMaxKey));
      if (seg.key.size() > kMaxKey) out += "...";
    }
  }
  return out;
}

// Leaves by exception, and the readers rely on that: ReadDateTime dereferences its result right
// after the check that calls this.
void ReadContext::Fail(std::string_view what) const { throw ReadError(Path() + ": " + std::string(what)); }

void ReadContext::Expected(std::string_view what, const Json& found) const {
  Fail("expected " + std::string(what) + ", found " + found.type_name());
}

// Floats are refused, even 1.0, and so is the text "1"; integers count as true unless zero.
bool ReadBool(const Json& j, ReadContext& ctx) {
  switch (j.type()) {
    case Json::value_t::boolean:
      return j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      // An unsigned value past INT64_MAX turns negative here but cannot become 0, so the test
      // still holds.
      return j.get<int64_t>() != 0;
    case Json::value_t::string: {
      const auto& s = j.get_ref<const std::string&>();
      if (EqualsNoCase(s, "true")) return true;
      if (EqualsNoCase(s, "false")) return false;
      ctx.Fail("text is not a boolean");
    }
    default:
      ctx.Expected("a boolean", j);
  }
}

int64_t ReadInt64(const Json& j, int64_t lo, int64_t hi, ReadContext& ctx) {
  int64_t v = 0;
  switch (j.type()) {
    case Json::value_t::number_integer:
      v = j.get<int64_t>();
      break;
    case Json::value_t::number_unsigned: {
      const auto u = j.get<uint64_t>();
      if (u > static_cast<uint64_t>(INT64_MAX)) ctx.Fail("number out of range");
      v = static_cast<int64_t>(u);
      break;
    }
    case Json::value_t::number_float: {
      const double d = j.get<double>();
      if (!std::isfinite(d) || d != std::trunc(d)) ctx.Fail("expected a whole number");
      // The bounds are -2^63 and 2^63. INT64_MAX has no exact double and would round up to 2^63,
      // so the upper test is >=; beyond either bound the cast would be undefined.
      if (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) ctx.Fail("number out of range");
      v = static_cast<int64_t>(d);
      break;
    }
    case Json::value_t::string:
      if (!ParseWhole(j.get_ref<const std::string&>(), v)) ctx.Fail("text is not a whole number");
      break;
    default:
      ctx.Expected("a whole number", j);
  }
  if (v < lo || v > hi) ctx.Fail("number out of range");
  return v;
}

uint64_t ReadUInt64(const Json& j, uint64_t hi, ReadContext& ctx) {
  uint64_t v = 0;
  switch (j.type()) {
    case Json::value_t::number_unsigned:
      v = j.get<uint64_t>();
      break;
    case Json::value_t::number_integer:
      // Caught before get<uint64_t>, which would wrap -1 to 2^64 - 1.
      if (j.get<int64_t>() < 0) ctx.Fail("number out of range");
      v = j.get<uint64_t>();
      break;
    case Json::value_t::number_float: {
      const double d = j.get<double>();
      if (!std::isfinite(d) || d != std::trunc(d)) ctx.Fail("expected a whole number");
      // The upper bound is 2^64, the first double too large for the cast.
      if (d < 0 || d >= 1.8446744073709552e19) ctx.Fail("number out of range");
      v = static_cast<uint64_t>(d);
      break;
    }
    case Json::value_t::string:
      if (!ParseWhole(j.get_ref<const std::string&>(), v)) ctx.Fail("text is not a whole number");
      break;
    default:
      ctx.Expected("a whole number", j);
  }
  if (v > hi) ctx.Fail("number out of range");
  return v;
}

double ReadDouble(const Json& j, ReadContext& ctx) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    // Exact, case-sensitive matches of what NonFinite writes, so these values survive a round
    // trip.
    if (s == kNaN) return std::numeric_limits<double>::quiet_NaN();
    if (s == kInfinity) return std::numeric_limits<double>::infinity();
    if (s == kMinusInfinity) return -std::numeric_limits<double>::infinity();
    double v = 0;
    if (!ParseWhole(s, v)) ctx.Fail("text is not a number");
    return v;
  }
  ctx.Expected("a number", j);
}

// Accepts any scalar: null gives an empty string and a number its JSON form, so 12 becomes "12".
std::string ReadString(const Json& j, ReadContext& ctx) {
  switch (j.type()) {
    case Json::value_t::string:
      return j.get<std::string>();
    case Json::value_t::null:
      return {};
    case Json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return j.dump();
    default:
      ctx.Expected("a text", j);
  }
}

DateTime ReadDateTime(const Json& j, ReadContext& ctx) {
  if (!j.is_string()) ctx.Expected("a date-time text", j);
  auto t = DateTime::ParseIso8601(j.get_ref<const std::string&>());
  if (!t) ctx.Fail("text is not a date-time");
  return *t;
}

Decimal ReadDecimal(const Json& j, ReadContext& ctx) {
  switch (j.type()) {
    case Json::value_t::string: {
      // Text keeps up to 28 digits, while a JSON float has passed through a double and is rounded
      // to 15 significant digits below.
      auto d = Decimal::ParseAnyStyle(j.get_ref<const std::string&>());
      if (!d) ctx.Fail("text is not a decimal");
      return *d;
    }
    case Json::value_t::number_integer:
      return Decimal(j.get<int64_t>());
    case Json::value_t::number_unsigned:
      return Decimal(j.get<uint64_t>());
    case Json::value_t::number_float:
      try {
        return Decimal::FromDouble(j.get<double>());
      } catch (const std::exception&) {
        ctx.Fail("number out of range");
      }
    default:
      ctx.Expected("a decimal", j);
  }
}

// The whole key must be the number, so "7 " fails; lo and hi are both allowed values.
int64_t ParseIntKey(std::string_view key, int64_t lo, int64_t hi, ReadContext& ctx) {
  int64_t v = 0;
  if (!ParseWhole(key, v)) ctx.Fail("key is not a whole number");
  if (v < lo || v > hi) ctx.Fail("key out of range");
  return v;
}

void AppendString(std::string& out, std::string_view text) {
  if (!IsValidUtf8(text)) {
    // Rare: let the document writer do its replacement, so the text stays the same as Dump's.
    out += Dump(Json(std::string(text)));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain = 0;  // start of the run not yet copied
  // Copies unescaped bytes in runs. For a"b the run a is appended at the quote, then the escape;
  // plain moves to 2, and the append after the loop adds b.
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

// Goes through WriteDouble because Dump alone would write a non-finite number as null.
void AppendDouble(std::string& out, double v) { out += Dump(WriteDouble(v)); }

void AppendFloat(std::string& out, float v) { out += Dump(WriteFloat(v)); }

void AppendJson(std::string& out, const Json& j) {
  if (j.is_null()) {
    out += "null";
    return;
  }
  out += Dump(j);
}

Json WriteDouble(double v) {
  if (!std::isfinite(v)) return NonFinite(v);
  return Json(v);
}

Json WriteFloat(float v) {
  if (!std::isfinite(v)) return NonFinite(v);
  // Go through the shortest text of the float, so 0.1f is written as 0.1.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  // Widening 0.1f directly gives 0.10000000149011612, while reading "0.1" back gives the double
  // that prints as 0.1. The widened value is kept if to_chars fails.
  double d = v;
  if (ec == std::errc()) std::from_chars(buf, end, d);
  return Json(d);
}

}  // namespace detail

}  // namespace eng::json
