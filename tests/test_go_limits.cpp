// End-to-end tests of the limits of a UCI "go" line as match runners and
// analysis windows write them, and of the position it searches. The limits
// used are far below the time the tests wait for an answer.
#include <gtest/gtest.h>

#include "tests/test_protocol_session.h"

namespace e2e {
namespace {

TEST(GoLimits, EveryLimitBindsAndEachGoSearchesThePositionSet) {
  Session s;
  s.handshake();
  Referee r(kMiddlegame);
  // A clock, a move time or a node count beside a depth that alone would
  // take minutes ends the think first.
  for (const char* go : {"go wtime 500 btime 500 winc 0 binc 0 depth 30",
                         "go movetime 100 depth 30", "go nodes 10000 depth 30"}) {
    s.sendAll({std::string("position fen ") + kMiddlegame, go});
    expectLegalAnswer(r, s.waitBestMove(scaled(8000)));
  }
  // No "position" in between: each "go" searches the one set up above, not
  // the position after the engine's own move.
  for (int i = 0; i < 2; i++) {
    s.send("go depth 2");
    expectLegalAnswer(r, s.waitBestMove(scaled(10000)));
  }
  EXPECT_TRUE(endedCleanly(s.quit()));
}

}  // namespace
}  // namespace e2e
