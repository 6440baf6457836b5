// One line of an EPD suite as the suites read it: the FEN fields, then the
// operations, each an opcode and its operands ended by ";".
#pragma once

#include "records/suitelines.h"

// One EPD position: the FEN text (the four fields as written, with the
// counters of a full FEN and the blanks before the first operation), the
// operands of the "bm" operation and the identifier of the "id" operation,
// each cut to its room.
struct EpdPosition {
  char fen[SUITE_FIELD_SIZE];
  char bestMoves[SUITE_FIELD_SIZE];
  char id[SUITE_FIELD_SIZE];
};

// Reads a whole line, of any length. After the four FEN fields (and up to
// two counters, runs of digits, that a full FEN adds) the line is read as
// operations in any order: an opcode, then its operands up to the ";" that
// ends the operation, or up to the line end for a last operation without
// one. A double-quoted string is one operand whatever it holds (";", "bm");
// one whose closing quote is missing runs to the line end. The first "bm"
// and the first "id" operations count; the identifier is the first operand
// of "id", without its quotes, empty when there is none. False when the
// line has no "bm" operation. Tabs outside quotes become blanks.
bool parseEpdLine(char* line, EpdPosition& p);
