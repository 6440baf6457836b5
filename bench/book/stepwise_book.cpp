#include "bench/book/stepwise_book.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "protocol/chessboarduci.h"

namespace bookbench {

namespace {

const u32 NONE = ChessGameOpeningList::NO_PARENT;

// One line: the sequences of the list that play the same moves, with the
// games and results of all of them.
struct Line {
  u32 parent;  // the line without its last move, NONE for none
  ChessMove move;
  u32 count, whiteWins, blackWins;
};

// Plays the moves of the line from the position on the board; the moves
// made, first move first.
std::vector<ChessMove> playLine(ChessBoard& board, const std::vector<Line>& lines, u32 line) {
  std::vector<ChessMove> moves;
  for (u32 l = line; l != NONE; l = lines[l].parent) moves.push_back(lines[l].move);
  std::reverse(moves.begin(), moves.end());
  for (ChessMove m : moves) {
    board.currentNode.makeMove(m);
    board.buildLegalMoves();
  }
  return moves;
}

void takeBack(ChessBoard& board, const std::vector<ChessMove>& moves) {
  for (size_t k = moves.size(); k-- > 0;) board.currentNode.unMakeMove(moves[k]);
  board.buildLegalMoves();
}

}  // namespace

bool stepwiseBuildBook(const std::string& pgnFile, const std::string& bookFile, int depth,
                       int minCount) {
  std::unique_ptr<ChessBoardUCI> board(new ChessBoardUCI());
  board->init(1);
  board->newGame();
  board->buildLegalMoves();
  ChessGameOpeningList list;
  if (!board->gameLibrary.searchOpening(pgnFile, depth, list)) return false;

  // 1. Every sequence, in list order, read as the line of its parent's line
  //    and one more move; sequences of the same moves make one line, which
  //    stands where the first of them stood. A text that names no legal
  //    move ends the sequence and every longer one.
  std::vector<Line> lines;
  std::vector<u32> lineOf(list.entries.size(), NONE);
  std::unordered_map<u64, u32> lineByMove;  // (parent line, move) -> line
  for (u32 i = 0; i < list.entries.size(); i++) {
    const ChessGameOpeningList::Entry& e = list.entries[i];
    u32 parent = NONE;
    if (e.parent != NONE && (parent = lineOf[e.parent]) == NONE) continue;
    const std::vector<ChessMove> made = playLine(*board, lines, parent);
    char text[PGN_MOVE_TEXT_MAX + 1];
    std::copy(e.text, e.text + sizeof text, text);
    ChessMove move;
    const bool read = board->createMove(text, move) == 1;
    takeBack(*board, made);
    if (!read) continue;
    const u64 key = ((u64)parent << 32) | (u32)move;
    auto found = lineByMove.find(key);
    if (found == lineByMove.end()) {
      found = lineByMove.emplace(key, (u32)lines.size()).first;
      lines.push_back({parent, move, 0, 0, 0});
    }
    Line& line = lines[found->second];
    line.count += e.count;
    line.whiteWins += e.whiteWins;
    line.blackWins += e.blackWins;
    lineOf[i] = found->second;
  }

  // 2. Every line of at least minCount games replayed from the start
  //    position, each of its moves offered to the book with its statistics.
  ChessOpeningBook& book = board->openingBook;
  std::unordered_map<u64, size_t> nodeOf;  // addNode's scan, by index
  ChessBoardNode& node = board->currentNode;
  for (u32 l = 0; l < lines.size(); l++) {
    const Line& o = lines[l];
    if (o.count < (u32)minCount) continue;
    std::vector<ChessMove> sequence;
    for (u32 k = l; k != NONE; k = lines[k].parent) sequence.push_back(lines[k].move);
    std::reverse(sequence.begin(), sequence.end());
    for (ChessMove move : sequence) {
      auto found = nodeOf.find(node.hashKey);
      if (found == nodeOf.end()) {
        found = nodeOf.emplace(node.hashKey, book.nodes.size()).first;
        book.appendNode(node.hashKey);
      }
      book.addMove(book.nodes[found->second], move, o.count, (u8)((u64)o.whiteWins * 100 / o.count),
                   (u8)((u64)o.blackWins * 100 / o.count));
      node.makeMove(move);
    }
    for (size_t k = sequence.size(); k-- > 0;) node.unMakeMove(sequence[k]);
  }
  board->buildLegalMoves();
  return book.save(bookFile) == 1;
}

}  // namespace bookbench
