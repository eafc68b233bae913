#pragma once
// Records that carry inline variables and rich-text tags into localized texts.
#include <string>
#include <utility>
#include <vector>

namespace sheep {

// `placeholder` stands in a sheet text and is replaced by `text`.
struct InlineVariableObject {
  std::string placeholder;
  std::string text;
  InlineVariableObject() = default;
  InlineVariableObject(std::string p, std::string t) : placeholder(std::move(p)), text(std::move(t)) {}
};

// Inline variables of the key at `keyIndex` of a paragraph's key list.
struct ParagraphInlineVariableObject {
  int keyIndex = 0;
  std::vector<InlineVariableObject> inline_variable_list;
  ParagraphInlineVariableObject() = default;
  ParagraphInlineVariableObject(int k, std::vector<InlineVariableObject> l)
      : keyIndex(k), inline_variable_list(std::move(l)) {}
};

// Markup put before and after the text of the key at `keyIndex`.
struct ParagraphRichTextTags {
  int keyIndex = 0;
  std::string startTagText;
  std::string endTagText;
  ParagraphRichTextTags() = default;
  ParagraphRichTextTags(int k, std::string s, std::string e)
      : keyIndex(k), startTagText(std::move(s)), endTagText(std::move(e)) {}
};

}  // namespace sheep
