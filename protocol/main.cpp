// Program entry: a command-line tool when the arguments name one, otherwise
// the protocol engine, which reads commands until it is told to quit. The
// exit status is 0 when the job was done, 1 when it failed, and output that
// could not be written is a failure too.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"
#include "protocol/chessboarduci.h"
#include "protocol/commandloop.h"
#include "protocol/commandtext.h"
#include "protocol/tools.h"
#include "records/gamelibrary.h"

static void printHelp(const char* wordSize) {
  printf("Quarvel %s (%s) by Yorin TASSEVAL\n", QUARVEL_VERSION, wordSize);
  printf("\n");
  printf("Quarvel -testsuite <filename.epd>\n");
  printf("Quarvel -perft <depth>\n");
  printf("Quarvel -perft <depth> -fen <fen-string>\n");
  printf("Quarvel -divide <depth>\n");
  printf("Quarvel -divide <depth> -fen <fen-string>\n");
  printf("Quarvel -buildbook <file.pgn> <file.bin> <depth> <count>\n");
}

// True when the argument is a whole number; otherwise one line on standard
// error names it, and its tool does not run.
static bool wholeNumberArgument(const char* text, const char* name) {
  if (isWholeNumber(text)) return true;
  fprintf(stderr, "ERROR : %s \"%s\" is not a whole number !\n", name, text);
  return false;
}

// Runs the tool that the arguments name and sets the exit status: 0 when
// the tool did its job (and after the help text), 1 when it failed or an
// argument was refused; false when the arguments name no tool. A number
// that is not a whole number is refused before the tool starts, so that
// nothing is written. Every number is read in 64 bits and held to what its
// tool takes before it becomes an int, so that no value wraps, in either
// build: seconds at most MAX_TESTSUITE_SECONDS (a negative number still
// means the default 5), a book depth 0 to OPENING_MAX_PLIES (a negative
// one reads no plies, as 0 does), a book count and a perft or divide depth
// to the int range (a count above it is more games than any collection
// holds, and a depth beyond the tool's range counts nothing).
static bool runTool(int argc, char** argv, const char* wordSize, int* status) {
  const char* tool = argv[1];
  const bool withFen = argc == 5 && strcmp(argv[3], "-fen") == 0;
  bool done;
  if (strcmp(tool, "-help") == 0) {
    printHelp(wordSize);
    done = true;
  } else if (strcmp(tool, "-testsuite") == 0 && (argc == 3 || argc == 4)) {
    done = (argc == 3 || wholeNumberArgument(argv[3], "seconds")) &&
           cmdRunTestSuite(argv[2],
                           argc == 4 ? readIntWithin(argv[3], INT_MIN, MAX_TESTSUITE_SECONDS) : 5);
  } else if (strcmp(tool, "-buildbook") == 0 && argc == 6) {
    done = wholeNumberArgument(argv[4], "depth") && wholeNumberArgument(argv[5], "count") &&
           cmdBuildBook(argv[2], argv[3], readIntWithin(argv[4], 0, (int)OPENING_MAX_PLIES),
                        readInt(argv[5]));
  } else if (strcmp(tool, "-perft") == 0 && (argc == 3 || withFen)) {
    done = wholeNumberArgument(argv[2], "depth") &&
           cmdPerft(readInt(argv[2]), withFen ? argv[4] : nullptr);
  } else if (strcmp(tool, "-divide") == 0 && (argc == 3 || withFen)) {
    done = wholeNumberArgument(argv[2], "depth") &&
           cmdDivide(readInt(argv[2]), withFen ? argv[4] : nullptr);
  } else {
    return false;
  }
  *status = done ? EXIT_SUCCESS : EXIT_FAILURE;
  return true;
}

// True when everything written on standard output reached it. The last
// buffered bytes are flushed first; a write that failed at any time (a full
// disk, a closed descriptor, a file-size limit) left the stream's error mark.
// Otherwise one line on standard error says so, since a caller that trusts
// the exit status would keep a cut or empty result as whole.
static bool standardOutputWritten() {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  fputs("ERROR : cannot write standard output !\n", stderr);
  return false;
}

// Ends a run of the protocol engine: an abort for a think still under way,
// then the engine object, the log and the command buffer are released.
static void shutdownEngine() {
  if (board) {
    pondering = 0;
    board->ponderEnabled = 0;
    board->ponderSearch = 0;
    board->ponderMove = EmptyMove;
    if (board->computerThinking) board->stopSearch = STOP_ABORT;
    board->free();
    delete board;
    board = nullptr;
  }
  Log::close();
  ::free(command);
  command = nullptr;
}

int main(int argc, char** argv) {
  const char* wordSize = sizeof(void*) == 8 ? "64 bits" : "32 bits";
  Log::open("logfile.html");

  int status = EXIT_SUCCESS;
  if (argc > 1 && runTool(argc, argv, wordSize, &status))
    return standardOutputWritten() ? status : EXIT_FAILURE;

  // Interactive start.
  command = static_cast<char*>(malloc(COMMAND_SIZE));
  if (!command) exitOutOfMemory();
  strcpy(ownbook, DEFAULT_BOOK_NAME);
  useownbook = 0;
  setvbuf(stdout, nullptr, _IONBF, 0);  // every protocol line leaves at once
  guiMode = GUI_NONE;
  memset(command, 0, COMMAND_SIZE);
  sendCommand("Quarvel %s (%s) by Yorin TASSEVAL", QUARVEL_VERSION, wordSize);

  while (!Quit) parseCommand();

  // "quit", the end of input or a first line of no protocol: a normal end,
  // unless some answer could not be written.
  shutdownEngine();
  return standardOutputWritten() ? EXIT_SUCCESS : EXIT_FAILURE;
}
