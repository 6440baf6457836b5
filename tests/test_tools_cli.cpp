// The perft and divide tools run as the real program (exact output, the
// same from both builds), and the configuration reader they take the table
// size from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/config.h"
#include "tests/support/child_process.h"
#include "tests/support/slowdown.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

using testsupport::CommandResult;

const char* const HEADER =
    "depth |        nodes |     captures |          e.p |        check |         mate |"
    "    promotion |       castle ";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A working directory whose quarvel.ini asks for a small table, so that the
// runs do not each clear the default 128 MB; removed at exit.
struct SmallTableDir {
  std::string path;
  SmallTableDir() {
    char name[] = "/tmp/quarvel-tools-XXXXXX";
    if (!mkdtemp(name)) return;
    path = name;
    if (FILE* f = fopen((path + "/quarvel.ini").c_str(), "w")) {
      fputs("[Engine]\nHash=4\n", f);
      fclose(f);
    }
  }
  ~SmallTableDir() {
    unlink((path + "/quarvel.ini").c_str());
    rmdir(path.c_str());
  }
};

const std::string& smallTableFolder() {
  static const SmallTableDir dir;
  return dir.path;
}

// Runs the program with no input; expects it to end by itself with the exit
// code (any code for -1) and no error output, and returns its output.
std::string run(std::vector<std::string> args, int exitCode, bool smallTable = true) {
  args.insert(args.begin(), testsupport::programPath());
  testsupport::SpawnOptions options;
  if (smallTable) options.workingDir = smallTableFolder();
  CommandResult r = testsupport::runCommand(args, std::chrono::seconds(60), std::string(), options);
  EXPECT_TRUE(r.status.exited && (exitCode < 0 || r.status.code == exitCode))
      << r.status.describe() << r.err;
  if (exitCode >= 0) {
    EXPECT_EQ(r.err, "");
  }
  return r.out;
}

// A run of the program to its end: its arguments and its whole input.
struct Session {
  std::vector<std::string> args;
  const char* input;

  std::string name() const {
    std::string text = input;
    for (const std::string& arg : args) text += " " + arg;
    return text;
  }
  // Runs in the small-table folder; standard output as the options say.
  CommandResult run(testsupport::SpawnOptions options = testsupport::SpawnOptions()) const {
    std::vector<std::string> argv = {testsupport::programPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    options.workingDir = smallTableFolder();
    return testsupport::runCommand(argv, std::chrono::seconds(60 * testsupport::kSlowdown), input,
                                   options);
  }
};

std::string lines(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* row : rows) out += std::string(row) + "\n";
  return out;
}

}  // namespace

TEST(ToolsCli, PerftAndDivideOutput) {
  // Without a configuration file: the default table.
  EXPECT_EQ(run({"-perft", "4"}, 0, false),
            lines({HEADER,
                   " 1.           20            0            0            0            0           "
                   " 0            0",
                   " 2.          400            0            0            0            0           "
                   " 0            0",
                   " 3.         8902           34            0           12            0           "
                   " 0            0",
                   " 4.       197281         1576            0          469            8           "
                   " 0            0"}));
  EXPECT_EQ(run({"-perft", "3", "-fen", KIWIPETE}, 0),
            lines({HEADER,
                   " 1.           48            8            0            0            0           "
                   " 0            2",
                   " 2.         2039          351            1            3            0           "
                   " 0           91",
                   " 3.        97862        17102           45          993            1           "
                   " 0         3162"}));
  // Divide: the legal first moves in generation order.
  std::istringstream out(run({"-divide", "2"}, 0));
  std::vector<std::string> rows;
  unsigned long long sum = 0;
  for (std::string row; std::getline(out, row); sum += std::stoull(row.substr(15)))
    rows.push_back(row);
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0], "      Nb1-a3 :           20");
  EXPECT_EQ(rows[19], "       h2-h4 :           20");
  EXPECT_EQ(sum, 400u);
  EXPECT_EQ(run({"-divide", "1", "-fen", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"}, 0),
            lines({"      Ke1-d1 :            1", "      Ke1-f1 :            1",
                   "      Ke1-d2 :            1", "      Ke1-f2 :            1"}));
}

TEST(ToolsCli, BadFenIsReportedCleanly) {
  for (const char* fen : {"", "xyz", "8/8/8/8/8/8/8/8 w - - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8/8/8/8 w - - 0 1",
                          "\xff\xfe\x80 w - - 0 1"})
    for (const char* tool : {"-perft", "-divide"})
      EXPECT_EQ(run({tool, "3", "-fen", fen}, 1), "Bad FEN string !\n") << tool << " " << fen;
}

TEST(ToolsCli, DepthsOutsideTheRangeAndOtherArguments) {
  for (const char* depth : {"0", "-5", "+0", "64", "99999999999999999999"})
    EXPECT_EQ(run({"-perft", depth}, 0), std::string(HEADER) + "\n") << depth;
  for (const char* depth : {"0", "-1", "65", "-99999999999999999999"})
    EXPECT_EQ(run({"-divide", depth}, 0), "") << depth;
  // Argument lists that name no tool start no count, and end cleanly when
  // no input comes.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"-perft"},
                                             {"-perft", "2", "-fen"},
                                             {"-perft", "2", "-xen", KIWIPETE},
                                             {"-divide", "2", "-fen", KIWIPETE, "extra"},
                                             {"-Perft", "2"}}) {
    const std::string out = run(args, 0);
    EXPECT_EQ(out.find("depth |"), std::string::npos) << out;
    EXPECT_EQ(out.find(" : "), std::string::npos) << out;
  }
}

// The exit status tells a shell whether the job was done: 0 after the help
// text and after "quit" or the end of input in the engine (the tools'
// statuses are checked with their output).
TEST(ToolsCli, ExitStatusTellsWhetherTheJobWasDone) {
  const Session sessions[] = {
      {{"-help"}, ""},
      {{"-help", "-perft", "2"}, ""},
      {{}, "uci\nquit\n"},
      {{}, "uci\nposition startpos\ngo depth 2\n"},
  };
  for (const Session& session : sessions) {
    CommandResult r = session.run();
    EXPECT_TRUE(r.status.success())
        << session.name() << ": " << r.status.describe() << " " << r.err;
  }
}

// Output that could not be written fails the run, so that a caller who
// trusts the exit status never keeps a cut or empty result as whole: the
// tools and the engine end with status 1 and one line on standard error,
// whether nothing could be written (a full device, a closed descriptor) or
// only the start (a file-size limit). With room the same runs succeed.
TEST(ToolsCli, OutputThatCannotBeWrittenFailsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this machine has no writable /dev/full";
  QUARVEL_REQUIRE_DATA("wac.epd");
  const char* const LOST = "ERROR : cannot write standard output !\n";
  // The test suite thinks 2 seconds a position, but stops at the first
  // lost line instead of running through its 199 positions.
  const Session sessions[] = {
      {{"-help"}, ""},
      {{"-perft", "3"}, ""},
      {{"-divide", "2", "-fen", KIWIPETE}, ""},
      {{"-testsuite", testsupport::dataPath("wac.epd"), "2"}, ""},
      {{}, "uci\nisready\nquit\n"},
      {{}, "xboard\nprotover 2\nnew\n"},  // ended by the end of input
  };
  for (const Session& session : sessions) {
    testsupport::SpawnOptions full;
    full.stdoutFile = "/dev/full";
    CommandResult r = session.run(full);
    EXPECT_TRUE(r.status.exited && r.status.code == 1)
        << session.name() << ": " << r.status.describe();
    EXPECT_EQ(r.err, LOST) << session.name();
    // A closed descriptor: the emulator of the 32-bit build would take the
    // free descriptor 1 for a file of its own, so only a native run shows it.
    if (!testsupport::kEmulated) {
      testsupport::SpawnOptions closed;
      closed.stdoutClosed = true;
      r = session.run(closed);
      EXPECT_TRUE(r.status.exited && r.status.code == 1)
          << session.name() << ": " << r.status.describe();
      EXPECT_EQ(r.err, LOST) << session.name();
    }
  }

  // Output cut at 200 bytes: what fitted is the start of the whole table.
  testsupport::TempDir dir;
  const Session perft = {{"-perft", "4"}, ""};
  const std::string table = run(perft.args, 0);
  testsupport::SpawnOptions cut;
  cut.stdoutFile = dir.path + "/cut.txt";
  cut.fileSizeLimit = 200;
  CommandResult r = perft.run(cut);
  EXPECT_TRUE(r.status.exited && r.status.code == 1) << r.status.describe();
  EXPECT_EQ(r.err, LOST);
  EXPECT_EQ(testsupport::TempDir::read(cut.stdoutFile), table.substr(0, 200));

  // With room: status 0, nothing on standard error, the whole output.
  testsupport::SpawnOptions room;
  room.stdoutFile = dir.path + "/room.txt";
  r = perft.run(room);
  EXPECT_TRUE(r.status.success()) << r.status.describe() << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testsupport::TempDir::read(room.stdoutFile), table);
  r = sessions[4].run(room);
  EXPECT_TRUE(r.status.success()) << r.status.describe() << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(testsupport::TempDir::read(room.stdoutFile).find("\nreadyok\n"), std::string::npos);
}

TEST(ConfigFile, ReadsKeysOfTheSectionAsWritten) {
  char name[] = "/tmp/quarvel-config-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  auto hash = [&](const std::string& text) {
    FILE* f = fopen(name, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    int size = 128;
    ReadFileConfigInt(name, "Engine", "Hash", &size);
    return size;
  };
  EXPECT_EQ(hash("Hash=1\n[Other]\nHash=2\n[Engine]\nBook=1\nHash=64MB\nHash=32\n"), 64);
  EXPECT_EQ(hash("[Engine]\nHash =16\n"), 128);  // "Hash " is another key
  EXPECT_EQ(hash("[Engine]\r\nHash=16\r\n"), 16);
  EXPECT_EQ(hash("[Engine]\nHash=abc\n"), 0);
  EXPECT_EQ(hash("[Engine]\nHash= 24 \n"), 24);
  EXPECT_EQ(hash("[Engine]\n[Other]\nHash=12\n"), 12);  // the wanted section goes on
  EXPECT_EQ(hash("[\n[Engine\nHash=12\n"), 128);        // no wanted header at all
  EXPECT_EQ(hash("[Engine]\nHash=99999999999999999999\n"), 2147483647);
  EXPECT_EQ(hash("[Engine]\nHash=4\tx\n"), 4);  // control bytes end a line
  // A line longer than the read buffer is read in pieces, never past it;
  // a high byte ends the value.
  EXPECT_EQ(hash("[Engine]\nBookFile=" + std::string(600, 'x') + "\nHash=8\n"), 8);
  char value[256] = "untouched";
  EXPECT_EQ(ReadFileConfigString(name, "Engine", "BookFile", value), 1);
  EXPECT_EQ(std::string(value), std::string(255 - 9, 'x'));
  hash("[Engine]\nBookFile=my b\x80ok.bin\n");
  EXPECT_EQ(ReadFileConfigString(name, "Engine", "BookFile", value), 1);
  EXPECT_STREQ(value, "my b");
  EXPECT_EQ(ReadFileConfigString(name, "Engine", "Missing", value), 0);
  EXPECT_STREQ(value, "my b");
  int n = 7;
  EXPECT_EQ(ReadFileConfigInt(name, "engine", "Hash", &n), 0);  // case-sensitive
  EXPECT_EQ(n, 7);
  unlink(name);
  EXPECT_EQ(ReadFileConfigInt(name, "Engine", "Hash", &n), 0);  // no file
}
