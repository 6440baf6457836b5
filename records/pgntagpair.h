// The tag pair as the PGN standard writes it, the one grammar of it for the
// book scan: the PGN machine's tag state reads tag pairs with it, and the
// scan asks it whether a line held back is a whole tag pair.
#pragma once

#include <cstring>

#include "records/gamelibrary.h"
#include "records/pgntext.h"

namespace pgn {

// One tag pair read a character at a time after its "[": blanks or tabs,
// the name (ended by a blank, a tab or the opening quote), blanks or tabs,
// the value in double quotes (\" and \\ stand for a quote and a
// backslash), blanks or tabs, and the closing "]". Name and value are cut
// at PGN_TAG_TEXT_MAX characters. A character that the grammar does not
// take there breaks the pair: it gives no value, and it still ends at the
// first "]" outside double quotes.
class TagPairReader {
public:
  enum Event { NOTHING, VALUE_READ, CLOSED };

  void start() {
    part = BEFORE_NAME;
    broken = false;
    name.clear();
    value.clear();
  }

  // The next character: VALUE_READ at the closing quote of the value of a
  // pair not broken so far (name and value hold them), CLOSED at the "]".
  Event step(char c) {
    if (part == VALUE) {
      if (c == '\\') {
        part = ESCAPED;
      } else if (c == '"') {
        part = AFTER_VALUE;
        if (!broken) return VALUE_READ;
      } else {
        value.add(c);
      }
      return NOTHING;
    }
    if (part == ESCAPED) {
      value.add(c);
      part = VALUE;
      return NOTHING;
    }
    if (c == ']') return CLOSED;
    if (c == '"') {
      // A value needs a name before it, and a pair holds one value.
      if (part != NAME && part != BEFORE_VALUE) broken = true;
      part = VALUE;
      value.clear();
    } else if (c == ' ' || c == '\t') {
      if (part == NAME) part = BEFORE_VALUE;
    } else if (part == BEFORE_NAME || part == NAME) {
      part = NAME;
      name.add(c);
    } else {
      broken = true;
    }
    return NOTHING;
  }

  // After CLOSED: the pair had a name and a value and nothing else.
  bool whole() const { return !broken && part == AFTER_VALUE; }

  Token<PGN_TAG_TEXT_MAX + 1> name, value;

private:
  enum Part { BEFORE_NAME, NAME, BEFORE_VALUE, VALUE, ESCAPED, AFTER_VALUE };
  Part part = BEFORE_NAME;
  bool broken = false;
};

// True when line, from its "[" to its end, is one whole tag pair with
// nothing after it but blanks or tabs.
inline bool isTagPairLine(const char* line) {
  TagPairReader pair;
  pair.start();
  const char* p = line + 1;
  while (*p && pair.step(*p) != TagPairReader::CLOSED) p++;
  return *p && pair.whole() && p[1 + strspn(p + 1, " \t")] == '\0';
}

}  // namespace pgn
