// Opening-book building: the sequences of a PGN collection are read as
// moves from the start position, the sequences that play the same moves
// (however their texts write them: e4 and e4!, O-O and 0-0, Bb5+ and Bb5,
// e8=Q and e8Q) are merged into one line with the games and results of
// all, standing in the list where the first of them stood, and every
// (position, move) pair of the lines that enough games begin with joins
// the book with the statistics of the first line, in list order, that
// plays it.
//
// Every line stands in the list after the shorter ones it extends, and
// those are retained whenever it is (their game counts are at least its
// own). So the pairs of a line before its last move were all offered to
// the book already, with a shorter line's statistics, and offering them
// again changes nothing: a pair keeps its first statistics, and one that a
// full node dropped or let go had no more games than the node's least
// played move, a count that only grows while the node stays full, so the
// fewer games of the longer line are dropped again. Each retained line
// therefore adds exactly one pair, its last move from the position after
// the others. The build replays the tree of sequences once, depth first,
// to merge the lines and find those pairs, then adds them in list order;
// the book file is the same as that of replaying every retained line move
// by move from a new game.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "engine/chessboard.h"
#include "engine/log.h"

namespace {

// One pair to add: the key of the position, the move, and the list index of
// the line whose last move it is (which fixes the order of adding).
struct BookPair {
  u64 key;
  u32 order;
  ChessMove move;
};

// The sequences of the list as a tree: the first child and the next sibling
// of every entry, NO_PARENT for none, each entry's children in list order;
// the root (the empty sequence) is the slot after the last entry.
struct SequenceTree {
  std::vector<u32> firstChild, nextSibling;
  u32 root;

  explicit SequenceTree(const ChessGameOpeningList& list) {
    const u32 n = (u32)list.entries.size();
    root = n;
    firstChild.assign(n + 1, ChessGameOpeningList::NO_PARENT);
    nextSibling.assign(n, ChessGameOpeningList::NO_PARENT);
    for (u32 i = n; i-- > 0;) {
      const u32 parent = list.entries[i].parent;
      const u32 at = parent == ChessGameOpeningList::NO_PARENT ? root : parent;
      nextSibling[i] = firstChild[at];
      firstChild[at] = i;
    }
  }
};

// Starts the game position afresh: the start position, an empty record and
// its move list.
void resetGame(ChessBoard& board) {
  board.newGame();
  board.gameLength = 0;
  board.curMoveIndex = 0;
  board.currentNode.undoCount = 0;
  board.buildLegalMoves();
}

// One way a line's last move is written: a list entry and the move its
// text names.
struct Spelling {
  ChessMove move;
  u32 entry;
};

// The depth-first replay of the tree that merges its sequences into lines
// and collects the pair of every line of at least minCount games. A line
// is held in the list entry of its first spelling, whose games and results
// become those of the whole line.
class LineReplay {
public:
  LineReplay(ChessBoard& on, ChessGameOpeningList& of, u32 minGames)
      : board(on), list(of), tree(of), minCount(minGames), spellings(OPENING_MAX_PLIES + 1) {}

  std::vector<BookPair> run() {
    const Spelling root = {ChessMove(), tree.root};
    replay(&root, &root + 1, 0);
    return std::move(pairs);
  }

private:
  ChessBoard& board;
  ChessGameOpeningList& list;
  const SequenceTree tree;
  const u32 minCount;
  std::vector<BookPair> pairs;
  std::vector<std::vector<Spelling>> spellings;  // the next moves, by ply

  void replay(const Spelling* first, const Spelling* last, unsigned ply);
};

// The lines that extend the line on the board, whose spellings are
// [first, last), at the given ply.
void LineReplay::replay(const Spelling* first, const Spelling* last, unsigned ply) {
  ChessBoardNode& node = board.currentNode;
  // 1. The next move texts of every spelling, read against the position. A
  //    text that names no legal move ends its sequence and every longer
  //    one: nothing is added for it or after it.
  std::vector<Spelling>& next = spellings[ply];
  next.clear();
  for (const Spelling* s = first; s != last; s++) {
    for (u32 e = tree.firstChild[s->entry]; e != ChessGameOpeningList::NO_PARENT;
         e = tree.nextSibling[e]) {
      char text[PGN_MOVE_TEXT_MAX + 1];
      std::copy(list.entries[e].text, list.entries[e].text + sizeof text, text);
      ChessMove move;
      if (board.createMove(text, move))
        next.push_back({move, e});
      else
        Log::print("error, incorrect move : '%s'", text);
    }
  }
  // 2. The spellings of one move side by side, the first in the list first.
  std::sort(next.begin(), next.end(), [](const Spelling& a, const Spelling& b) {
    return a.move != b.move ? (u32)a.move < (u32)b.move : a.entry < b.entry;
  });
  // 3. Each move's line: its games and results added up in the first
  //    spelling's entry, before its count is compared; a retained line
  //    gives its pair and is extended from the position after its move.
  for (size_t i = 0, j; i < next.size(); i = j) {
    ChessGameOpeningList::Entry& line = list.entries[next[i].entry];
    for (j = i + 1; j < next.size() && next[j].move == next[i].move; j++) {
      const ChessGameOpeningList::Entry& other = list.entries[next[j].entry];
      line.count += other.count;
      line.whiteWins += other.whiteWins;
      line.blackWins += other.blackWins;
      line.draws += other.draws;
    }
    const ChessMove move = next[i].move;
    if (line.count < minCount || !node.canMakeMove()) continue;
    const BookPair pair = {node.hashKey, next[i].entry, move};
    if (node.makeMove(move)) {
      pairs.push_back(pair);
      board.buildLegalMoves();
      replay(&next[i], &next[j], ply + 1);
    }
    node.unMakeMove(move);
    board.buildLegalMoves();
  }
}

// Adds the pairs to the book in list order. The book's nodes end up in
// ascending order of key, the order the file is written in; the nodes it
// held before keep their moves first.
void addPairs(ChessOpeningBook& book, const ChessGameOpeningList& list,
              std::vector<BookPair>& pairs) {
  std::sort(pairs.begin(), pairs.end(), [](const BookPair& a, const BookPair& b) {
    return a.key != b.key ? a.key < b.key : a.order < b.order;
  });
  std::vector<ChessOpeningBookNode>& old = book.nodes;
  std::sort(
      old.begin(), old.end(),
      [](const ChessOpeningBookNode& a, const ChessOpeningBookNode& b) { return a.key < b.key; });
  size_t keys = 0;
  for (size_t i = 0; i < pairs.size(); i++) keys += i == 0 || pairs[i].key != pairs[i - 1].key;

  // The merged book is written node after node, each with its moves side
  // by side: an old node's moves, then the new ones of its key.
  ChessOpeningBook merged;
  merged.nodes.reserve(old.size() + keys);
  merged.moves.reserve(book.moves.size() + pairs.size());
  auto copyOld = [&](const ChessOpeningBookNode& node) {
    merged.appendNode(node.key);
    merged.addMovesOf(book, node);
  };
  size_t o = 0;
  for (size_t i = 0; i < pairs.size(); i++) {
    const u64 key = pairs[i].key;
    if (i == 0 || key != pairs[i - 1].key) {
      while (o < old.size() && old[o].key < key) copyOld(old[o++]);
      if (o < old.size() && old[o].key == key)
        copyOld(old[o++]);
      else
        merged.appendNode(key);
    }
    const ChessGameOpeningList::Entry& e = list.entries[pairs[i].order];
    merged.addMove(merged.nodes.back(), pairs[i].move, e.count,
                   (u8)((u64)e.whiteWins * 100 / e.count), (u8)((u64)e.blackWins * 100 / e.count));
  }
  while (o < old.size()) copyOld(old[o++]);
  book.nodes.swap(merged.nodes);
  book.moves.swap(merged.moves);
}

}  // namespace

int ChessBoard::buildOpeningBook(const std::string& pgnFile, const std::string& bookFile, int depth,
                                 int minCount) {
  int result = BOOK_BUILT;
  try {
    // 1. The sequences of the collection with their games and results.
    ChessGameOpeningList list;
    if (!gameLibrary.searchOpening(pgnFile, depth, list)) return BOOK_PGN_UNREADABLE;
    Log::print("Build Opening Book");

    // 2-3. The pairs of the lines of at least minCount games (compared
    //      unsigned: a negative count retains nothing), added to the book.
    resetGame(*this);
    std::vector<BookPair> pairs = LineReplay(*this, list, (u32)minCount).run();
    Log::print("Number of interresting opening found = %d", (int)pairs.size());
    addPairs(openingBook, list, pairs);

    // 4-5. The book file, written completely or reported as not written.
    Log::print("ouput to file : %s", bookFile.c_str());
    if (!openingBook.save(bookFile)) result = BOOK_NOT_WRITTEN;
  } catch (const std::bad_alloc&) {
    result = BOOK_OUT_OF_MEMORY;
  }
  // 6. The engine stands at the start position with an empty record.
  resetGame(*this);
  return result;
}
