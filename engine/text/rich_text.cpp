/*
 * Turns markup into styled runs, reading from left to right. Parser::Run finds each '<' with a '>'
 * after it and passes what lies between to ParseTag, which returns a Tag or refuses, leaving the
 * characters as shown text. Accepted tags change the parser's counters and stacks, and Current
 * lays those over the base style whenever a run is made. StripTags goes through the same parser,
 * so both agree on what counts as a tag.
 */
#include "engine/text/rich_text.h"

#include <charconv>
#include <cmath>

namespace eng {
namespace {

enum class TagKind { BoldOn, BoldOff, ItalicOn, ItalicOff, ColorOn, ColorOff, SizeOn, SizeOff, Icon };

// Colour, size and icon are filled in only for the kind that uses them. The size is already in px,
// with percentages resolved.
struct Tag {
  TagKind kind;
  Color color;
  float size = 0;
  RichIcon icon;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `s` is lowered, so `prefix` must be given in lower case.
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != prefix[i]) return false;
  return true;
}

bool EqualsIgnoreCase(std::string_view s, std::string_view lowerWord) {
  return s.size() == lowerWord.size() && StartsWithIgnoreCase(s, lowerWord);
}

std::string_view Unquote(std::string_view v) {
  // The length check keeps a single quote character from counting as both the opening and the
  // closing one.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

std::optional<float> ParseNumber(std::string_view v) {
  float out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  // The whole value must be a number: "12px", "-1", "inf" and an empty value are all refused.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out) || out < 0) return std::nullopt;
  return out;
}

// `body` is what stands between '<' and '>'.
std::optional<Tag> ParseTag(std::string_view body, float baseSize) {
  // These must match the whole body, so "b " with a space is not a tag.
  if (EqualsIgnoreCase(body, "b")) return Tag{TagKind::BoldOn, {}};
  if (EqualsIgnoreCase(body, "/b")) return Tag{TagKind::BoldOff, {}};
  if (EqualsIgnoreCase(body, "i")) return Tag{TagKind::ItalicOn, {}};
  if (EqualsIgnoreCase(body, "/i")) return Tag{TagKind::ItalicOff, {}};
  if (EqualsIgnoreCase(body, "/color")) return Tag{TagKind::ColorOff, {}};
  if (EqualsIgnoreCase(body, "/size")) return Tag{TagKind::SizeOff, {}};

  if (StartsWithIgnoreCase(body, "color=")) {
    std::string_view v = Unquote(body.substr(6));
    std::optional<Color> c = (!v.empty() && v[0] == '#') ? Color::FromHex(v) : Color::FromName(v);
    if (!c) return std::nullopt;
    return Tag{TagKind::ColorOn, *c};
  }
  if (StartsWithIgnoreCase(body, "size=")) {
    std::string_view v = Unquote(body.substr(5));
    const bool percent = !v.empty() && v.back() == '%';
    if (percent) v.remove_suffix(1);
    std::optional<float> n = ParseNumber(v);
    if (!n) return std::nullopt;
    Tag t{TagKind::SizeOn, {}};
    // With a base size of 20, "150%" gives 30 and "24" gives 24. A nested percentage ignores the
    // size around it: 50% inside 200% is 10, not 20.
    t.size = percent ? baseSize * *n / 100.f : *n;
    return t;
  }
  if (StartsWithIgnoreCase(body, "sprite=")) {
    std::string_view v = Unquote(body.substr(7));
    int index = -1;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), index);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || index < 0) return std::nullopt;
    Tag t{TagKind::Icon, {}};
    t.icon.index = index;
    return t;
  }
  if (StartsWithIgnoreCase(body, "sprite name=")) {
    std::string_view v = Unquote(body.substr(12));
    // A quote left inside means more followed the name: name="a" x="b" would unquote to a" x="b.
    if (v.empty() || v.find('"') != std::string_view::npos) return std::nullopt;
    Tag t{TagKind::Icon, {}};
    t.icon.name = std::string(v);
    return t;
  }
  return std::nullopt;
}

// Good for one Run, which moves the runs out. It holds only a view, so the text must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const RunStyle& base) : text_(text), base_(base) {}

  std::vector<RichRun> Run() {
    size_t i = 0, textStart = 0;
    while (i < text_.size()) {
      if (text_[i] != '<') {
        ++i;
        continue;
      }
      // In "<<b>x" the first '<' pairs with the '>' and gives the body "<b", which is refused;
      // scanning from the next character then finds "b", and the first '<' becomes text.
      const size_t close = text_.find('>', i + 1);
      if (close == std::string_view::npos) break;
      std::optional<Tag> tag = ParseTag(text_.substr(i + 1, close - i - 1), base_.size);
      if (!tag) {  // not a tag: the '<' is shown and scanning goes on after it
        ++i;
        continue;
      }
      // Must come before Apply, because this text still has the style from before the tag.
      AppendText(textStart, i);
      Apply(*tag, i, close + 1);
      i = textStart = close + 1;
    }
    AppendText(textStart, text_.size());
    return std::move(runs_);
  }

 private:
  RunStyle Current() const {
    RunStyle s = base_;
    // Tags can only add to the base: "</b>" does not turn off bold that the base style has.
    s.bold = s.bold || bold_ > 0;
    s.italic = s.italic || italic_ > 0;
    if (!colors_.empty()) s.color = colors_.back();
    if (!sizes_.empty()) s.size = sizes_.back();
    return s;
  }

  void AppendText(size_t begin, size_t end) {
    if (end <= begin) return;
    RunStyle style = Current();
    if (!runs_.empty()) {
      RichRun& last = runs_.back();
      // Text shown in place of a malformed tag continues the same run.
      if (!last.icon && last.sourceEnd == begin && last.style == style) {
        last.text.append(text_.substr(begin, end - begin));
        last.sourceEnd = end;
        return;
      }
    }
    runs_.push_back({std::string(text_.substr(begin, end - begin)), begin, end, style, std::nullopt});
  }

  // Each kind closes separately, so tags may overlap: after "<b><i></b>" italic is still on. An
  // icon becomes a run at once, with the style open at that point.
  void Apply(const Tag& tag, size_t begin, size_t end) {
    switch (tag.kind) {
      case TagKind::BoldOn: ++bold_; break;
      case TagKind::BoldOff: if (bold_ > 0) --bold_; break;
      case TagKind::ItalicOn: ++italic_; break;
      case TagKind::ItalicOff: if (italic_ > 0) --italic_; break;
      case TagKind::ColorOn: colors_.push_back(tag.color); break;
      case TagKind::ColorOff: if (!colors_.empty()) colors_.pop_back(); break;
      case TagKind::SizeOn: sizes_.push_back(tag.size); break;
      case TagKind::SizeOff: if (!sizes_.empty()) sizes_.pop_back(); break;
      case TagKind::Icon: runs_.push_back({std::string(), begin, end, Current(), tag.icon}); break;
    }
  }

  std::string_view text_;
  RunStyle base_;
  int bold_ = 0, italic_ = 0;
  std::vector<Color> colors_;
  std::vector<float> sizes_;
  std::vector<RichRun> runs_;
};

}  // namespace

std::vector<RichRun> ParseRichText(std::string_view text, const RunStyle& base) { return Parser(text, base).Run(); }

std::string StripTags(std::string_view text) {
  std::string out;
  for (const RichRun& run : ParseRichText(text, RunStyle{})) out += run.text;
  return out;
}

}  // namespace eng
