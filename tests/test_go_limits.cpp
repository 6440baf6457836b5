// End-to-end tests of the limits of a UCI "go" line, as match runners and
// analysis windows write them: every limit of the line binds, whatever its
// order; "infinite" searches until "stop" whatever limits stand beside it;
// and every "go" searches the position of the last "position" line. The
// limits used are far below the time the tests wait for an answer.
#include <gtest/gtest.h>

#include "tests/test_protocol_session.h"

namespace e2e {
namespace {

// The depth and node count of the last iteration reported before the
// answer (0 for none), and the deepest one.
struct Reported {
  int lastDepth = 0, deepest = 0;
  unsigned long long lastNodes = 0;
};
Reported reported(const Answer& a) {
  Reported r;
  for (const auto& info : a.infos) {
    Lines w = words(info);
    if (!startsWith(info, "info depth ") || w.size() < 10) continue;
    r.lastDepth = std::stoi(w[2]);
    r.deepest = std::max(r.deepest, r.lastDepth);
    r.lastNodes = std::stoull(w[9]);
  }
  return r;
}

TEST(GoLimits, EveryLimitOfTheLineBinds) {
  Session s;
  s.handshake();
  Referee r(kMiddlegame);

  // A clock, a fixed time or a node count beside a deep depth ends the
  // think long before that depth (in milliseconds or a few thousand nodes;
  // the depth alone would take minutes), in either order.
  for (const char* go : {"go wtime 500 btime 500 depth 30", "go depth 30 wtime 500 btime 500",
                         "go wtime 500 btime 500 winc 0 binc 0 depth 30", "go movetime 100 depth 30",
                         "go depth 30 movetime 100", "go nodes 10000 depth 30",
                         "go depth 30 nodes 10000", "go wtime 60000 btime 60000 nodes 5000"}) {
    s.sendAll({std::string("position fen ") + kMiddlegame, go});
    Answer a = s.waitBestMove(scaled(8000));
    expectLegalAnswer(r, a);
    EXPECT_LT(reported(a).deepest, 30) << go;
    if (std::string(go).find("nodes 5000") != std::string::npos) {
      EXPECT_LT(reported(a).lastNodes, 5000u) << go;
    }
  }

  // A depth beside a clock or a node count that would allow more ends the
  // think at that depth.
  for (const char* go : {"go wtime 600000 btime 600000 depth 3", "go depth 3 movetime 60000",
                         "go nodes 100000000 depth 3"}) {
    s.sendAll({std::string("position fen ") + kMiddlegame, go});
    Answer a = s.waitBestMove(scaled(20000));
    expectLegalAnswer(r, a);
    EXPECT_EQ(reported(a).lastDepth, 3) << go;
  }
  EXPECT_TRUE(endedCleanly(s.quit()));
}

TEST(GoLimits, InfiniteSearchesUntilStopWhateverElseTheLineSays) {
  Session s;
  s.handshake();
  Referee r;
  for (const char* go : {"go infinite depth 2", "go depth 2 infinite", "go infinite movetime 200",
                         "go nodes 1000 infinite",
                         "go infinite wtime 100 btime 100 depth 1 nodes 10 movetime 10"}) {
    s.sendAll({"position startpos", go});
    EXPECT_TRUE(s.silentFor("bestmove", Millis(1000))) << go;
    s.send("stop");
    expectLegalAnswer(r, s.waitBestMove(scaled(5000)));
  }
  EXPECT_TRUE(endedCleanly(s.quit()));
}

TEST(GoLimits, EveryGoSearchesThePositionLastSetUp) {
  Session s;
  s.handshake();
  // The same position searched again, as when an analysis is resumed: the
  // engine's answer is never a move of the other side, and the tables and
  // the counts of perft are those of the position set up.
  Referee start;
  s.send("position startpos");
  for (int i = 0; i < 3; i++) {
    s.send("go depth 3");
    expectLegalAnswer(start, s.waitBestMove(scaled(10000)));
  }
  s.send("perft 1");
  EXPECT_EQ(words(s.waitFor(" 1.", scaled(10000)).value_or(" 1. none"))[1], "20");

  Referee afterE4;
  ASSERT_TRUE(afterE4.play("e2e4"));
  s.sendAll({"position startpos moves e2e4", "go movetime 100"});
  expectLegalAnswer(afterE4, s.waitBestMove(scaled(10000)));
  s.sendAll({"go depth 2", "isready"});
  expectLegalAnswer(afterE4, s.waitBestMove(scaled(10000)));
  EXPECT_TRUE(s.ready());

  // A think stopped at once, and one that lets a "go" wait for its end.
  s.sendAll({"go infinite", "go depth 1", "stop"});
  expectLegalAnswer(afterE4, s.waitBestMove(scaled(5000)));
  expectLegalAnswer(afterE4, s.waitBestMove(scaled(5000)));
  EXPECT_TRUE(endedCleanly(s.quit()));
}

}  // namespace
}  // namespace e2e
