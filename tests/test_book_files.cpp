// Book files as the real program meets them: files that are no book, books
// larger than the memory it may take, books out of key order, and a new
// book that cannot be written completely over an old one.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bench/book/seeded_pgn.h"
#include "bench/book/synthetic_book.h"
#include "tests/support/proc_status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_board.h"
#include "tests/test_protocol_session.h"

namespace {

using testsupport::TempDir;

#ifdef QUARVEL_SANITIZE
// The sanitizers reserve their shadow memory up front and end the program
// on a failed allocation: their build runs without memory limits.
constexpr bool kMemoryLimits = false;
#else
constexpr bool kMemoryLimits = true;
#endif
// Under a limit the program's allocations fail first only where it runs
// by itself: an emulator's own fail as often, and end it.
constexpr bool kTightLimits = kMemoryLimits && !testsupport::kEmulated;

const char* const NOT_FOUND = "info string book file not found";

// A UCI session of the program allowed `extra` bytes of private memory
// beyond what it takes without a book once it has answered (the emulator's
// own memory included where it runs one).
std::unique_ptr<e2e::Session> sessionWithMemory(unsigned long long extra) {
  static const unsigned long long baseline = [] {
    e2e::Session probe;
    probe.handshake();
    EXPECT_TRUE(probe.ready());
    const unsigned long long size = testsupport::statusBytes(probe.child().pid(), "VmData");
    probe.quit();
    return size;
  }();
  testsupport::SpawnOptions options;
  if (kMemoryLimits) options.dataLimit = baseline + extra;
  auto session = std::make_unique<e2e::Session>(options);
  session->handshake();
  return session;
}

// Names the book and switches it on (once); the lines up to "readyok".
e2e::Lines switchBookOn(e2e::Session& uci, const std::string& file, bool first = true,
                        int timeoutMs = 10000) {
  uci.send("setoption name Book File value " + file);
  if (first) uci.send("setoption name OwnBook value true");
  e2e::Lines lines;
  if (!uci.ready(e2e::scaled(timeoutMs), &lines)) lines.push_back("<no readyok>");
  return lines;
}

// The book move of the start position: a think that would take minutes
// answers at once.
std::string startMove(e2e::Session& uci) {
  uci.sendAll({"position startpos", "go depth 40"});
  return uci.waitBestMove(e2e::scaled(10000)).bestmove;
}

// Without a book the engine still searches: a legal move, then a clean end.
void searchesAndQuits(e2e::Session& uci) {
  uci.sendAll({"position startpos", "go depth 3"});
  e2e::Referee referee;
  e2e::expectLegalAnswer(referee, uci.waitBestMove(e2e::scaled(20000)));
  EXPECT_TRUE(e2e::endedCleanly(uci.quit()));
}

// e2e4 as the engine plays it, and the start position's key.
struct StartEntry {
  u64 key;
  ChessMove move;
  StartEntry() {
    auto board = newTestBoard();
    key = board->currentNode.hashKey;
    move = findMove(board->currentNode, "e2e4");
  }
};

// The names a folder holds.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

}  // namespace

// A device that never ends, a count of four billion nodes in a 20-byte
// file, a game collection and a folder, each named as the book: refused
// with one line each, after reading no more than the header.
TEST(BookLoading, FilesThatAreNoBookAreRefusedAtOnce) {
  TempDir dir;
  const std::string huge = dir.write(
      "huge.bin", std::string("BOOK\x01\x00\x01\x00\xff\xff\xff\xff", 12) + std::string(8, '\x07'));
  const std::string pgn = dir.write("games.pgn", "[Event \"x\"]\n\n1. e4 e5 1-0\n");
  auto uci = sessionWithMemory(256ull << 20);
  bool first = true;
  for (const std::string& file : {std::string("/dev/zero"), huge, pgn, dir.folder("folder")}) {
    const e2e::Lines lines = switchBookOn(*uci, file, first);
    EXPECT_EQ(lines, e2e::Lines{NOT_FOUND}) << file;
    first = false;
  }
  searchesAndQuits(*uci);
}

// A book of a million positions (22 MB on file) loads within three times
// its file size and plays its move; with less memory than the book needs
// it is refused with one line and the engine plays on without it.
TEST(BookLoading, ABookTakesLittleMoreThanItsFileSizeOrIsRefused) {
  TempDir dir;
  const StartEntry start;
  const u32 nodes = 1000000;
  const std::string book = dir.path + "/million.bin";
  ASSERT_TRUE(bookbench::writeSyntheticBook(book, nodes, false, start.key, start.move));
  const unsigned long long fileSize = 12ull + 22ull * nodes;

  auto roomy = sessionWithMemory(3 * fileSize);
  EXPECT_EQ(switchBookOn(*roomy, book), e2e::Lines{});
  EXPECT_EQ(startMove(*roomy), "e2e4");
  EXPECT_TRUE(e2e::endedCleanly(roomy->quit()));

  if (!kTightLimits) return;
  auto tight = sessionWithMemory(fileSize / 2);
  EXPECT_EQ(switchBookOn(*tight, book), e2e::Lines{NOT_FOUND});
  searchesAndQuits(*tight);
}

// The same 300,000 positions with their keys in descending order: sorted
// once on loading (not node by node, which takes minutes), and probed as
// the book in order is.
TEST(BookLoading, ABookOutOfKeyOrderIsSortedOnce) {
  TempDir dir;
  const StartEntry start;
  auto uci = sessionWithMemory(1ull << 30);
  bool first = true;
  for (bool descending : {true, false}) {
    const std::string book = dir.path + (descending ? "/descending.bin" : "/ascending.bin");
    ASSERT_TRUE(bookbench::writeSyntheticBook(book, 300000, descending, start.key, start.move));
    EXPECT_EQ(switchBookOn(*uci, book, first, 30000), e2e::Lines{}) << book;
    EXPECT_EQ(startMove(*uci), "e2e4") << book;
    first = false;
  }
  EXPECT_TRUE(e2e::endedCleanly(uci->quit()));
}

// A new book over an old one. Where the folder takes new files it is
// written beside the old book and renamed over it; where it takes none
// (mode 0555, the program keeping to permissions even as root) it can only
// be written over the old book in place.
class ReplacingABook : public ::testing::Test {
protected:
  TempDir dir;
  std::string small, large, reference, folder, book;

  // The book of 300 games at depth 20, written where new files may be
  // made: the bytes every later build of it must give.
  void SetUp() override {
    small = dir.write("small.pgn", "[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n");
    large = dir.path + "/large.pgn";
    ASSERT_TRUE(bookbench::writeSeededPgn(large, 300, 40, 5));
    reference = dir.path + "/reference.bin";
    ASSERT_EQ(build(large, reference).status.code, 0);
    ASSERT_GT(TempDir::read(reference).size(), 16384u);
  }
  // The folder opened again and emptied, so that the scratch folder can go.
  void TearDown() override {
    if (folder.empty()) return;
    chmod(folder.c_str(), 0700);
    for (const std::string& name : namesIn(folder)) unlink((folder + "/" + name).c_str());
  }

  // The old book (of the three-ply game) in `where`, writable by all, in a
  // folder then closed to new files unless `open`.
  void placeOldBook(const std::string& where, bool open = false) {
    folder = where;
    book = folder + "/book.bin";
    ASSERT_EQ(build(small, book).status.code, 0);
    ASSERT_EQ(TempDir::read(book).size(), 12u + 3 * (12 + 10));
    ASSERT_EQ(chmod(book.c_str(), 0666), 0);
    if (!open) {
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
  }

  // -buildbook at count 1: the small collection's whole game (3 plies), or
  // 20 plies of the large one.
  testsupport::CommandResult build(const std::string& pgn, const std::string& file,
                                   testsupport::SpawnOptions options = {}) const {
    options.keepToPermissions = true;
    const char* depth = pgn == small ? "3" : "20";
    return testsupport::runCommand(
        {testsupport::programPath(), "-buildbook", pgn, file, depth, "1"}, e2e::scaled(60000), "",
        options);
  }

  // Whether the file holds these bytes; their sizes when not (a book's
  // bytes would fill pages of messages).
  static ::testing::AssertionResult holds(const std::string& file, const std::string& bytes) {
    const std::string now = TempDir::read(file);
    if (now == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << file << " holds " << now.size()
                                         << " other bytes than the " << bytes.size() << " expected";
  }

  // Without room for the new book (under the file-size limit, if any, until
  // makeRoom): refused, the old book byte for byte as it was. Then with
  // room: the new book whole, the same bytes as written elsewhere, and a
  // shorter one over it without the longer one's tail. No file is ever
  // made beside the book.
  void expectKeptThenReplaced(
      unsigned long long fileSizeLimit, const std::function<void()>& makeRoom = [] {}) {
    const std::string old = TempDir::read(book);
    std::set<std::string> names = namesIn(folder);
    testsupport::SpawnOptions tight;
    tight.fileSizeLimit = fileSizeLimit;
    const testsupport::CommandResult failed = build(large, book, tight);
    EXPECT_EQ(failed.status.code, 1) << failed.status.describe();
    EXPECT_EQ(failed.err, "ERROR : cannot write " + book + " !\n");
    EXPECT_TRUE(holds(book, old));
    EXPECT_EQ(namesIn(folder), names);

    makeRoom();
    names = namesIn(folder);
    const testsupport::CommandResult written = build(large, book);
    EXPECT_EQ(written.status.code, 0) << written.err;
    EXPECT_TRUE(holds(book, TempDir::read(reference)));
    EXPECT_EQ(build(small, book).status.code, 0);
    EXPECT_TRUE(holds(book, old));
    EXPECT_EQ(namesIn(folder), names);
  }
};

// Too little room as a file-size limit sets it, which any user can.
TEST_F(ReplacingABook, AFailedWriteBesideLeavesTheOldBookAsItWas) {
  placeOldBook(dir.folder("open"), true);
  expectKeptThenReplaced(4096);
}

TEST_F(ReplacingABook, InPlaceKeptWhenTheNewBookWouldPassTheFileSizeLimit) {
  placeOldBook(dir.folder("shared"));
  expectKeptThenReplaced(4096);
}

// A disk with 8 KB free: a small tmpfs, which only root may mount.
TEST_F(ReplacingABook, InPlaceKeptWhenTheNewBookWouldNotFitOnTheDisk) {
  const std::string disk = dir.folder("disk");
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a full disk is made by mounting a small tmpfs, which needs root ("
                 << strerror(errno) << ")";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  placeOldBook(disk);
  struct statvfs space;
  ASSERT_EQ(statvfs(disk.c_str(), &space), 0);
  const std::string filler = disk + "/filler";
  {
    std::ofstream out(filler, std::ios::binary);
    out << std::string(space.f_bavail * space.f_bsize - 8192, 'x');
    ASSERT_TRUE(out.flush());
  }
  expectKeptThenReplaced(0, [&] { EXPECT_EQ(unlink(filler.c_str()), 0); });
}
