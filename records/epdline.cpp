// Reading an EPD line: the FEN fields and the operations after them.
#include "records/epdline.h"

#include <cstring>

namespace {

// What separates the fields and operands of a line; the line end too.
const char* const EPD_BLANKS = " \t\r\n";

bool isEpdBlank(char c) { return c != '\0' && strchr(EPD_BLANKS, c) != nullptr; }

const char* skipBlanks(const char* c) {
  while (isEpdBlank(*c)) c++;
  return c;
}

// The end of the field that starts at c: the next blank or the line end.
const char* fieldEnd(const char* c) {
  while (*c && !isEpdBlank(*c)) c++;
  return c;
}

bool isDigits(const char* begin, const char* end) {
  if (begin == end) return false;
  for (const char* c = begin; c < end; c++)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// The end of the double-quoted string whose opening quote is at quote: its
// closing quote, or the line end (before "\r" or "\n") when it has none.
const char* stringEnd(const char* quote) {
  const char* close = strchr(quote + 1, '"');
  return close ? close : quote + 1 + strcspn(quote + 1, "\r\n");
}

// One operation: its opcode and its operands, without the blanks around
// them.
struct EpdOperation {
  const char* opcode;
  const char* opcodeEnd;
  const char* operands;
  const char* operandsEnd;

  bool is(const char* name) const {
    const size_t length = strlen(name);
    return (size_t)(opcodeEnd - opcode) == length && strncmp(opcode, name, length) == 0;
  }
};

// Reads the operation that starts at c (not a blank) and returns where the
// next one starts: after its ";", or at the line end.
const char* readOperation(const char* c, EpdOperation& op) {
  // 1. The opcode runs to a blank, a ";" or a string.
  op.opcode = c;
  c += strcspn(c, " \t\r\n;\"");
  op.opcodeEnd = c;
  // 2. The operands run to the ";" that ends the operation; a string is
  //    passed over whole, so that a ";" in it ends nothing.
  op.operands = c = skipBlanks(c);
  while (*c && *c != ';') {
    if (*c == '"') {
      c = stringEnd(c);
      if (*c == '"') c++;
    } else {
      c++;
    }
  }
  op.operandsEnd = c;
  while (op.operandsEnd > op.operands && isEpdBlank(op.operandsEnd[-1])) op.operandsEnd--;
  return *c == ';' ? c + 1 : c;
}

// Copies the first operand of op into out: the text of a string without
// its quotes, or a word up to its blank.
void copyFirstOperand(char* out, const EpdOperation& op) {
  const char* begin = op.operands;
  const char* end;
  if (begin < op.operandsEnd && *begin == '"') {
    begin++;
    end = stringEnd(op.operands);
  } else {
    end = fieldEnd(begin);
  }
  copySuiteField(out, begin, end < op.operandsEnd ? end : op.operandsEnd);
}

// A tab separates the fields of a line as a blank does; one inside a
// quoted string (an identifier, a comment) is kept.
void blankTabs(char* line) {
  bool quoted = false;
  for (char* c = line; *c; c++) {
    if (*c == '"')
      quoted = !quoted;
    else if (*c == '\t' && !quoted)
      *c = ' ';
  }
}

}  // namespace

bool parseEpdLine(char* line, EpdPosition& p) {
  blankTabs(line);
  // 1. The four FEN fields, and the counters of a full FEN: an opcode
  //    starts with a letter, so a run of digits there is no operation.
  const char* c = line;
  for (int field = 0; field < 4; field++) c = fieldEnd(skipBlanks(c));
  for (int counter = 0; counter < 2; counter++) {
    const char* begin = skipBlanks(c);
    const char* end = fieldEnd(begin);
    if (!isDigits(begin, end)) break;
    c = end;
  }
  const char* operations = skipBlanks(c);

  // 2. The operations, in any order; the first of each opcode counts.
  EpdOperation bm = {}, id = {};
  for (c = operations; *c; c = skipBlanks(c)) {
    EpdOperation op;
    c = readOperation(c, op);
    if (!bm.opcode && op.is("bm")) bm = op;
    if (!id.opcode && op.is("id")) id = op;
  }
  if (!bm.opcode) return false;

  // 3. The fields, each cut to its room.
  copySuiteField(p.fen, line, operations);
  copySuiteField(p.bestMoves, bm.operands, bm.operandsEnd);
  p.id[0] = '\0';
  if (id.opcode) copyFirstOperand(p.id, id);
  return true;
}
