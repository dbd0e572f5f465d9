/*
 * Exercises the file layer on real files in a test folder: opening with fall-back names, reading
 * and writing with messages, changing a length, renaming, deleting, attributes and paths. Most
 * tests follow one path: Make puts a file there, a call works on it, and the return value, the
 * file's contents, the messages recorded by the scripted ui and OpenFileCount are compared.
 * Failures that a real disk would seldom give come from a FileInstrumentation, set just before the
 * call it is to disturb. Handles are closed before Contents looks at what was written.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/file/file.h"
#include "platform/file/file_test_support.h"
#include "platform/file/make_folder.h"
#include "platform/msg/msg.h"
#include "platform/sys/sys.h"
#include "platform/ui/messages.h"
#include "res/strings.h"

namespace {

const std::string kDeg = "\xC2\xB0";  // "°" as written
const std::string kDegByte = "\xB0";  // the single byte of files made elsewhere

// Takes the length from the handle and reads from the start, whatever the position was. It leaves
// the position at the end of the file, so a write that follows appends.
std::string ReadAll(HMMIO h) {
  std::string s(static_cast<size_t>(mmioLength(h)), '\0');
  mmioSeek(h, 0, MMIO_SEEK_SET);
  EXPECT_EQ(mmioRead(h, s.data(), static_cast<int64_t>(s.size())), static_cast<int64_t>(s.size()));
  return s;
}

// ---------------------------------------------------------------------------
// Opening with fall-back names

struct FallbackCase {
  const char* label;
  std::vector<std::string> existing;
  // Name given to MyOpenFile; it need not be among the existing ones, since the call tries other
  // spellings.
  std::string asked;
  std::string opened;  // the caller's buffer afterwards; empty: the open fails
};

TEST_F(FileLayerTest, MyOpenFileFindsFallbackNames) {
  const std::vector<FallbackCase> cases = {
      {"plain", {"a.S0"}, "a.S0", "a.S0"},
      {"channel name gets the UTF-8 degree sign", {"a.S0" + kDeg}, "a.S0", "a.S0" + kDeg},
      {"or the single byte 0xB0", {"a.S0" + kDegByte}, "a.S0", "a.S0" + kDegByte},
      {"UTF-8 wins over the single byte", {"a.H1" + kDeg, "a.H1" + kDegByte}, "a.H1", "a.H1" + kDeg},
      {"lower-case channel letter", {"a.h0" + kDeg}, "a.h0", "a.h0" + kDeg},
      {"degree sign dropped", {"a.S0"}, "a.S0" + kDeg, "a.S0"},
      {"single degree byte dropped", {"a.S1"}, "a.S1" + kDegByte, "a.S1"},
      {"trailing x dropped", {"preset.ff"}, "preset.ffx", "preset.ff"},
      {"missing name found ignoring case", {"Song.WAV"}, "song.wav", "Song.WAV"},
      {"case and degree sign together", {"B.S0" + kDeg}, "b.s0", "B.S0" + kDeg},
      {"S2 is no channel file name", {"a.S2" + kDeg}, "a.S2", ""},
      {"nothing there", {}, "a.S0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The framework runs SetUp once for the whole test, so each case renews the folder and the
    // recorded messages by hand; otherwise a file of an earlier case could be found as a
    // fall-back.
    TearDown();
    SetUp();
    // Each file holds its own name, so the bytes read later tell which of several candidates was
    // opened.
    for (const auto& name : c.existing) Make(name, name);
    std::string path = Path(c.asked);
    HMMIO h = MyOpenFile(path, MMIO_READ, 0);
    if (c.opened.empty()) {
      EXPECT_EQ(h, nullptr);
      EXPECT_EQ(OpenFileCount.load(), 0);
      continue;
    }
    ASSERT_NE(h, nullptr);
    // The caller's string is changed to the name that was opened: asked for b.s0, with B.S0 and
    // the degree sign on disk, the buffer ends as that second name.
    EXPECT_EQ(path, Path(c.opened));
    EXPECT_EQ(ReadAll(h), c.opened);
    EXPECT_EQ(OpenFileCount.load(), 1);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(OpenFileCount.load(), 0);
    EXPECT_TRUE(ui->shown.empty());
  }
}

TEST_F(FileLayerTest, FailedOpenReportsThePathAsTheAttemptsLeftIt) {
  std::string path = Path("gone.S0");
  EXPECT_EQ(MyOpenFile(path, MMIO_READWRITE, 1), nullptr);
  EXPECT_EQ(path, Path("gone.S0"));  // the appended sign was taken off again
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Cannot open File\n " + Path("gone.S0") + "\n");

  // With 0 as the last argument the failure is told by the null handle alone, and the count of
  // messages stays at 1.
  std::string quiet = Path("gone.wav");
  EXPECT_EQ(MyOpenFile(quiet, MMIO_READ, 0), nullptr);
  EXPECT_EQ(ui->shown.size(), 1u);
}

// A folder the program writes into is made with its parents; one that cannot
// be made is named with the reason (a file in its way: the same for every
// user, root too).
TEST_F(FileLayerTest, AFolderIsMadeOrNamedWithTheReason) {
  EXPECT_EQ(MakeFolder(Path("Tessaroven/VIP/")), 1);
  struct stat st {};
  EXPECT_TRUE(::stat(Path("Tessaroven/VIP").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  // A folder that is there already counts as success, so callers need not test for it first.
  EXPECT_EQ(MakeFolder(Path("Tessaroven/VIP/")), 1);
  EXPECT_TRUE(ui->shown.empty());
  Make("plain");
  // The first path is itself a plain file; the second needs a folder below that file. Both fail
  // while making a folder, by different routes.
  for (const std::string& folder : {Path("plain"), Path("plain/VIP/")}) {
    ui->shown.clear();
    EXPECT_EQ(MakeFolder(folder), 0) << folder;
    ASSERT_EQ(ui->shown.size(), 1u) << folder;
    const std::string& text = ui->shown[0].text;
    // rfind with start position 0 is a prefix test. Only the fixed part is compared, as the reason
    // after it comes from the system.
    EXPECT_EQ(text.rfind("Cannot create Directory \n" + folder + " !\n", 0), 0u) << text;
    EXPECT_GT(text.size(), ("Cannot create Directory \n" + folder + " !\n").size()) << "a reason follows";
  }
}

// A file or folder the user may read but not write: the message says why,
// on opening for writing and on saving through a replacement; a file that is
// not there keeps the bare message.
TEST_F(FileLayerTest, AFileThatMayNotBeWrittenIsReportedWithTheReason) {
  Make("locked.wav");
  FileInstrumentation denied;
  denied.denyWritesUnder = dir;
  SetFileInstrumentation(&denied);
  // The expected text is taken from the system's own message for EACCES, so the test does not
  // depend on its wording.
  const std::string reason = std::error_code(EACCES, std::generic_category()).message();
  std::string path = Path("locked.wav");
  EXPECT_EQ(MyOpenFile(path, MMIO_READWRITE, 1), nullptr);
  FileReplacement r;
  // The message names the file to be saved, new.rap, although that file does not exist and it is
  // the folder that refuses the write.
  EXPECT_EQ(BeginFileReplacement(Path("new.rap"), TempNaming::Suffix, &r, 1), nullptr);
  std::string gone = Path("gone.S0");
  EXPECT_EQ(MyOpenFile(gone, MMIO_READ, 1), nullptr);
  ASSERT_EQ(ui->shown.size(), 3u);
  EXPECT_EQ(ui->shown[0].text, "Cannot open File\n " + Path("locked.wav") + "\n" + reason);
  EXPECT_EQ(ui->shown[1].text, "Cannot open File\n " + Path("new.rap") + "\n" + reason);
  EXPECT_EQ(ui->shown[2].text, "Cannot open File\n " + Path("gone.S0") + "\n");
  // Reading is allowed.
  std::string again = Path("locked.wav");
  HMMIO h = MyOpenFile(again, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(mmioWritable(h));
  Close(h);
  EXPECT_EQ(Contents("locked.wav"), "data");
}

// A name with a NUL byte (read from some file) names no file: not the one
// its first part names, for reading or for creating.
TEST_F(FileLayerTest, ANameHoldingANulByteNamesNoFile) {
  Make("take.wav", "samples");
  // The NUL is added as a one-character string, because a literal with a NUL inside would end
  // there when turned into a std::string.
  const std::string named = Path("take.wav") + std::string(1, '\0') + "other.wav";
  int error = 0;
  EXPECT_EQ(mmioOpen(named, MMIO_READ, &error), nullptr);
  EXPECT_EQ(error, MMIOERR_FILENOTFOUND);
  std::string path = named;
  // Were the name cut at the NUL, this create would empty take.wav; the contents below show that
  // it did not.
  EXPECT_EQ(MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 0), nullptr);
  EXPECT_EQ(Contents("take.wav"), "samples");
}

TEST_F(FileLayerTest, CreateMakesTheExactNameAndTruncates) {
  Make("new.S0", "old contents");
  Make("NEW.WAV", "other");
  std::string path = Path("new.S0");
  HMMIO h = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mmioLength(h), 0);
  Close(h);
  // Creating never takes a case-insensitive match: it makes the name asked for.
  std::string wav = Path("new.wav");
  // The file system may hold new.wav beside NEW.WAV, and the create has to make the former. A
  // match without regard to case would have truncated the other file.
  h = MyOpenFile(wav, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wav, Path("new.wav"));
  Close(h);
  EXPECT_EQ(Contents("NEW.WAV"), "other");
}

TEST_F(FileLayerTest, ExactFormsNeverFallBackToThePresetItself) {
  Make("preset.ff", "the preset");
  // Dropping the trailing x, as MyOpenFile does, would lead from preset.ffx to preset.ff, so a
  // caller that means the twin has to use the exact form.
  EXPECT_EQ(MyOpenFileExact(Path("preset.ffx"), MMIO_READ, 1), nullptr);
  EXPECT_EQ(ui->Ids().size(), 1u);
  // The last argument decides what a missing file means: with 0 it counts as done and gives 1,
  // with 1 it is a failure and gives 0. Neither may touch preset.ff.
  EXPECT_EQ(RemoveFileExact(Path("preset.ffx"), 0), 1);
  EXPECT_TRUE(Has("preset.ff"));
  EXPECT_EQ(RemoveFileExact(Path("preset.ffx"), 1), 0);
  EXPECT_TRUE(Has("preset.ff"));

  // The fall-back forms do reach it.
  std::string twin = Path("preset.ffx");
  EXPECT_EQ(RemoveFile(twin, 1), 1);
  EXPECT_EQ(twin, Path("preset.ff"));
  EXPECT_FALSE(Has("preset.ff"));

  // An exact twin that exists opens, counted like any other.
  Make("curve.ffx", "curve");
  HMMIO h = MyOpenFileExact(Path("curve.ffx"), MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(OpenFileCount.load(), 1);
  Close(h);
}

// A file the user made read-only keeps its mode (for the superuser too): a
// write open gives a handle that only reads, creating over it is refused,
// and a length change of that handle changes nothing.
TEST_F(FileLayerTest, ReadOnlyFileIsOpenedForReadingAndKeepsItsMode) {
  Make("ro.wav", "abc");
  ASSERT_EQ(chmod(Path("ro.wav").c_str(), 0444), 0);
  std::string path = Path("ro.wav");
  HMMIO h = MyOpenFile(path, MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  // A handle that is not null does not mean that writing works: MMIO_READWRITE was asked for, so
  // callers have to look at mmioWritable.
  EXPECT_FALSE(mmioWritable(h));
  EXPECT_NE(mmioWrite(h, "xyz", 3), 3);
  EXPECT_EQ(SetFileSize(&h, 1, path), kSetFileSizeFailed);
  if (h) Close(h);
  std::string create = Path("ro.wav");
  EXPECT_EQ(MyOpenFile(create, MMIO_CREATE | MMIO_READWRITE, 0), nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask 07777 leaves the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(Contents("ro.wav"), "abc");
}

TEST_F(FileLayerTest, ReadOnlyFileWhoseAttributeStaysOpensForReading) {
  Make("ro.wav", "abc");
  ASSERT_EQ(chmod(Path("ro.wav").c_str(), 0444), 0);
  FileInstrumentation inst;
  // Makes every attempt to change attributes fail. The open still falls back to a reading handle,
  // and without a message.
  inst.failSetAttributes = true;
  SetFileInstrumentation(&inst);
  std::string path = Path("ro.wav");
  HMMIO h = MyOpenFile(path, MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(mmioWritable(h));
  EXPECT_EQ(ReadAll(h), "abc");
  EXPECT_EQ(mmioWrite(h, "x", 1), -1);
  Close(h);
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileLayerTest, CloseOfNullIsAnInternalError) {
  EXPECT_EQ(Close(nullptr), MMIOERR_CANNOTCLOSE);
  // The count stays at 0: a refused close must not take it below the number of open files.
  EXPECT_EQ(OpenFileCount.load(), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, FormatInternalError("No FileHandle in Close", "PRIM", 974));
}

TEST_F(FileLayerTest, OpenFileCountHoldsAcrossThreads) {
  for (int i = 0; i < 4; ++i) Make("f" + std::to_string(i));
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) {
        // The string is made anew in each round and belongs to one thread, because MyOpenFile may
        // write another name into it.
        std::string path = Path("f" + std::to_string(t));
        HMMIO h = MyOpenFile(path, MMIO_READ, 0);
        if (h) Close(h);
      }
    });
  }
  for (auto& w : workers) w.join();
  // 4 threads with 200 rounds each make 800 opens and 800 closes; a lost update in either
  // direction would leave a count other than 0.
  EXPECT_EQ(OpenFileCount.load(), 0);
}

// ---------------------------------------------------------------------------
// Reading and writing with messages

TEST_F(FileLayerTest, ShortReadsReportOnlyWhenAsked) {
  Make("short.bin", "1234");
  std::string path = Path("short.bin");
  HMMIO h = MyOpenFile(path, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  char buf[16];
  EXPECT_EQ(CheckedRead(h, buf, 2, "short.bin", 1), 2);  // a full read
  // Two of the four bytes were read above, so two are left of the ten asked for. The short count
  // is returned even without a message.
  EXPECT_EQ(CheckedRead(h, buf, 10, "short.bin", 0), 2);  // end of file, no message
  EXPECT_TRUE(ui->shown.empty());
  SeekFile(h, 0, SEEK_FROM_START);
  EXPECT_EQ(CheckedRead(h, buf, 10, "short.bin", 1), 4);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "Read error in File short.bin\nRequested: 10 Actual: 4\n");
  EXPECT_EQ(FileErrorShowing.load(), 0);
  SeekFile(h, 0, SEEK_FROM_START);
  EXPECT_EQ(QuietRead(h, buf, 10), 4);

  // While another error message is on screen every short transfer is silent.
  FileErrorShowing = 1;
  SeekFile(h, 0, SEEK_FROM_START);
  // With a message up, a short read gives -1 in place of the 4 bytes it gave before, and the flag
  // stays set. A full read, as the last QuietRead shows, still gives its count.
  EXPECT_EQ(CheckedRead(h, buf, 10, "short.bin", 1), -1);
  SeekFile(h, 0, SEEK_FROM_START);
  EXPECT_EQ(QuietRead(h, buf, 10), -1);
  SeekFile(h, 0, SEEK_FROM_START);
  EXPECT_EQ(QuietRead(h, buf, 4), 4);
  EXPECT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(FileErrorShowing.load(), 1);
  Close(h);
}

TEST_F(FileLayerTest, ReadWholeFileReadsFromTheStartWhateverThePosition) {
  // The sizes include an empty file, 4096 and one byte more, so a reader working in blocks would
  // be caught dropping or repeating a tail.
  for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{4097}, size_t{10000}}) {
    SCOPED_TRACE(size);
    std::string contents(size, '\0');
    // The i / 251 term shifts the pattern as it goes on, so blocks put together in the wrong order
    // would not compare equal.
    for (size_t i = 0; i < size; ++i) contents[i] = static_cast<char>(i * 7 + i / 251);
    Make("whole.bin", contents);
    std::string path = Path("whole.bin");
    HMMIO h = MyOpenFile(path, MMIO_READ, 1);
    ASSERT_NE(h, nullptr);
    SeekFile(h, static_cast<int64_t>(size / 2), SEEK_FROM_START);
    EXPECT_EQ(ReadWholeFile(h), contents);
    Close(h);
  }
  // A (sparse) file past the limit gives the limit's bytes, no more.
  std::string path = Path("huge.bin");
  Make("huge.bin", "");
  // truncate lengthens the empty file without writing data, which lets the test pass the limit
  // cheaply.
  ASSERT_EQ(::truncate(path.c_str(), kWholeFileLimit + 5000), 0);
  HMMIO h = MyOpenFile(path, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::ssize(ReadWholeFile(h)), kWholeFileLimit);
  Close(h);
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileLayerTest, ShortWritesReportOnceAndNeverStack) {
  std::string path = Path("out.bin");
  HMMIO h = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 6;  // the disk fills up after six more bytes
  SetFileInstrumentation(&inst);
  EXPECT_EQ(CheckedWrite(h, "abcd", 4, "out.bin", 1), 4);
  // Of the six bytes allowed, "abcd" took four, so only "ef" fits here. The call answers -1, yet
  // those two bytes are on disk, as the last check of the test shows.
  EXPECT_EQ(CheckedWrite(h, "efgh", 4, "out.bin", 0), -1);  // short, no message asked
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(CheckedWrite(h, "ijkl", 4, "out.bin", 1), -1);  // nothing fits any more
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text,
            "Write error in File out.bin\nRequested: 4 Actual: -1\nNo space left on device");
  // Set by hand, as if another error message were on screen: the write fails as before, but no
  // second message is shown.
  FileErrorShowing = 1;
  EXPECT_EQ(CheckedWrite(h, "mnop", 4, "out.bin", 1), -1);
  EXPECT_EQ(ui->shown.size(), 1u);
  FileErrorShowing = 0;
  SetFileInstrumentation(nullptr);
  Close(h);
  EXPECT_EQ(Contents("out.bin"), "abcdef");  // the part that fitted was written
}

TEST_F(FileLayerTest, ShortWriteMessageGivesThePartialCount) {
  std::string path = Path("out.bin");
  HMMIO h = MyOpenFile(path, MMIO_CREATE | MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  FileInstrumentation inst;
  inst.failWritesAfterBytes = 3;
  // Ties the failure to this one handle, so writes through others would not use up the three
  // bytes.
  inst.failHandle = h;
  SetFileInstrumentation(&inst);
  EXPECT_EQ(CheckedWrite(h, "abcdefgh", 8, "out.bin", 1), 3);
  EXPECT_EQ(ui->CountText("Requested: 8 Actual: 3"), 1);
  SetFileInstrumentation(nullptr);
  Close(h);
}

TEST_F(FileLayerTest, ErrorMessageFromAWorkerIsShownOnTheUiThread) {
  Make("w.bin", "12");
  std::string path = Path("w.bin");
  HMMIO h = MyOpenFile(path, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  MarkUiThread();
  // Written by the worker and read after the join, which orders the two accesses, so no atomic is
  // needed.
  int64_t got = 0;
  std::thread worker([&] {
    char buf[8];
    got = CheckedRead(h, buf, 8, "w.bin", 1);
  });
  // The UI thread pumps until the worker's message has been shown and answered.
  for (int i = 0; i < 5000 && ui->shown.empty(); ++i) {
    if (PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(got, 2);
  EXPECT_EQ(ui->CountText("Requested: 8 Actual: 2"), 1);
  Close(h);
}

// ---------------------------------------------------------------------------
// Changing a file's length

TEST_F(FileLayerTest, SetFileSizeChangesTheLengthOnTheOpenHandle) {
  struct Case {
    int64_t length;
    std::string kept;
  };
  // Same length, shorter, empty and longer. Growing from 10 to 16 keeps the ten old bytes and adds
  // six zero bytes.
  const Case cases[] = {{10, "0123456789"}, {4, "0123"}, {0, ""}, {16, std::string("0123456789") + std::string(6, '\0')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Make("s.S0", "0123456789");
    std::string path = Path("s.S0");
    HMMIO h = MyOpenFile(path, MMIO_READWRITE, 1);
    ASSERT_NE(h, nullptr);
    char b[2];
    mmioRead(h, b, 2);  // fill the read buffer with the old contents
    HMMIO before = h;
    EXPECT_EQ(SetFileSize(&h, c.length, path), c.length);
    EXPECT_EQ(h, before);
    // The position ends at the new length, not at the 2 reached by the read, so a write straight
    // afterwards would append.
    EXPECT_EQ(mmioTell(h), c.length);
    EXPECT_EQ(ReadAll(h), c.kept);
    EXPECT_EQ(OpenFileCount.load(), 1);
    Close(h);
    EXPECT_EQ(Contents("s.S0"), c.kept);
  }
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileLayerTest, FailedSetFileSizeLeavesAUsableHandle) {
  Make("s.S0", "0123456789");
  std::string path = Path("s.S0");
  HMMIO h = MyOpenFile(path, MMIO_READWRITE, 1);
  ASSERT_NE(h, nullptr);
  FileInstrumentation inst;
  inst.failSetFileSize = true;
  SetFileInstrumentation(&inst);
  // On failure the handle must stay open and in place: the caller still owns it, goes on using it
  // below, and has to close it.
  EXPECT_EQ(SetFileSize(&h, 4, path), kSetFileSizeFailed);
  SetFileInstrumentation(nullptr);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "SetFileSize");
  EXPECT_EQ(ReadAll(h), "0123456789");
  // ReadAll left the position at the end, so these two bytes make the file twelve long, which the
  // last ReadAll confirms.
  EXPECT_EQ(mmioWrite(h, "AB", 2), 2);
  // A negative length is refused the same way.
  EXPECT_EQ(SetFileSize(&h, -1, path), kSetFileSizeFailed);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ReadAll(h), "0123456789AB");
  Close(h);
  EXPECT_EQ(OpenFileCount.load(), 0);
}

TEST_F(FileLayerTest, SetFileSizeWithoutAHandleOpensThePath) {
  Make("s.S0", "0123456789");
  HMMIO h = nullptr;
  // With a null handle the path is opened and the new handle is stored in h. It counts in
  // OpenFileCount, and the caller has to close it.
  EXPECT_EQ(SetFileSize(&h, 3, Path("s.S0")), 3);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(mmioWritable(h));
  EXPECT_EQ(OpenFileCount.load(), 1);
  Close(h);
  EXPECT_EQ(OpenFileCount.load(), 0);
  EXPECT_EQ(Contents("s.S0"), "012");

  HMMIO none = nullptr;
  // The folder does not exist, so the open fails; the handle stays null and there is nothing to
  // close.
  EXPECT_EQ(SetFileSize(&none, 3, Path("nowhere/s.S0")), kSetFileSizeFailed);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(ui->CountText("Cannot open File"), 1);
}

TEST_F(FileLayerTest, SetFileSizeOnAReadOnlyHandleStillChangesTheFile) {
  Make("s.S0", "0123456789");
  std::string path = Path("s.S0");
  HMMIO h = MyOpenFile(path, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  // A handle opened with MMIO_READ does not stop the change when the file itself may be written.
  // That differs from a file of mode 0444, where the same call is refused.
  EXPECT_EQ(SetFileSize(&h, 5, path), 5);
  EXPECT_EQ(ReadAll(h), "01234");
  Close(h);
}

// ---------------------------------------------------------------------------
// Renaming and deleting

TEST_F(FileLayerTest, RenameMovesAndNeverOverwrites) {
  Make("a.wav", "A");
  ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
  // Success is -1 and failure is 0, so the result works as a truth value but must not be compared
  // with 1.
  EXPECT_EQ(RenameFile(Path("a.wav"), Path("sub/b.wav")), -1);
  EXPECT_FALSE(Has("a.wav"));
  EXPECT_EQ(Contents("sub/b.wav"), "A");

  Make("c.wav", "C");
  EXPECT_EQ(RenameFile(Path("sub/b.wav"), Path("c.wav")), 0);
  EXPECT_EQ(Contents("sub/b.wav"), "A");
  EXPECT_EQ(Contents("c.wav"), "C");
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "DOS-Error while renaming\n" + Path("sub/b.wav") + " in " +
                                   Path("c.wav") + " !\nReason: File  " + Path("c.wav") +
                                   " \nalready exist !");

  EXPECT_EQ(RenameFile(Path("missing.wav"), Path("d.wav")), 0);
  EXPECT_EQ(ui->shown.back().text,
            "DOS-Error while renaming " + Path("missing.wav") + " in " + Path("d.wav") + " !");
  EXPECT_EQ(ui->shown.size(), 2u);

  // A file of the new name that appears after the check is not replaced either.
  FileInstrumentation inst;
  // Runs after the check for the new name has found it free and before the rename itself, so a
  // rename that simply overwrites would destroy late.wav here.
  inst.beforeRename = [&] { Make("late.wav", "L"); };
  SetFileInstrumentation(&inst);
  EXPECT_EQ(RenameFile(Path("sub/b.wav"), Path("late.wav")), 0);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Contents("late.wav"), "L");
  EXPECT_EQ(Contents("sub/b.wav"), "A");
  EXPECT_EQ(ui->shown.size(), 3u);
  EXPECT_EQ(ui->CountText("\nalready exist !"), 2);
}

TEST_F(FileLayerTest, ReplaceSwapsInTheNewFileOrLeavesBoth) {
  Make("new.part", "NEW");
  Make("target.wav", "OLD");
  FileInstrumentation inst;
  // Every rename fails, so the target must still be the old file and the new one must still be
  // there for another try.
  inst.failRenames = true;
  SetFileInstrumentation(&inst);
  EXPECT_EQ(ReplaceFile(Path("new.part"), Path("target.wav")), 0);
  SetFileInstrumentation(nullptr);
  EXPECT_EQ(Contents("target.wav"), "OLD");
  EXPECT_EQ(Contents("new.part"), "NEW");
  EXPECT_EQ(ui->shown.back().text, "DOS-Error while renaming " + Path("new.part") + " in " +
                                       Path("target.wav") + " !");

  EXPECT_EQ(ReplaceFile(Path("new.part"), Path("target.wav")), -1);
  EXPECT_EQ(Contents("target.wav"), "NEW");
  EXPECT_FALSE(Has("new.part"));
  // The first successful call moved new.part away, so this one has no source. It fails with a
  // message and leaves the target as it is.
  EXPECT_EQ(ReplaceFile(Path("new.part"), Path("target.wav")), 0);  // nothing to move
  EXPECT_EQ(Contents("target.wav"), "NEW");
  EXPECT_EQ(ui->shown.size(), 2u);
}

TEST_F(FileLayerTest, RenameToTheSameNameInOtherLettersTouchesNothing) {
  Make("Song.wav", "S");
  // Reports success although the file keeps its old letters: a name that differs only in case
  // counts as the same file, not as one in the way.
  EXPECT_EQ(RenameFile(Path("Song.wav"), Path("SONG.WAV")), -1);
  EXPECT_TRUE(Has("Song.wav"));
  EXPECT_FALSE(Has("SONG.WAV"));
  EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FileLayerTest, RemoveFileWithFallbackAndMessages) {
  Make("x.S0", "x");
  std::string path = Path("x.S0") + kDeg;
  EXPECT_EQ(RemoveFile(path, 1), 1);
  EXPECT_EQ(path, Path("x.S0"));
  EXPECT_FALSE(Has("x.S0"));

  std::string missing = Path("none.hdp");
  // As with the exact form, a missing file is a success when no message is asked for and a failure
  // when one is.
  EXPECT_EQ(RemoveFile(missing, 0), 1);
  EXPECT_TRUE(ui->shown.empty());
  EXPECT_EQ(RemoveFile(missing, 1), 0);
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].text, "DOS-Error: Cannot delete file \n" + Path("none.hdp") + "\n");

  Make("Case.H0", "h");
  // The match without regard to case applies to deleting too, so a name in other letters removes
  // the file that is there.
  std::string other = Path("case.h0");
  EXPECT_EQ(RemoveFile(other, 1), 1);
  EXPECT_FALSE(Has("Case.H0"));
}

// ---------------------------------------------------------------------------
// Attributes and paths

TEST_F(FileLayerTest, DosAttributes) {
  Make("f.wav");
  Make(".hidden");
  ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
  // Filled with bits that are not expected, so a call that failed to set the result would not
  // pass.
  uint32_t a = 0xFFFF;
  ASSERT_EQ(GetDosAttributes(Path("f.wav"), &a), 0);
  EXPECT_EQ(a, DOSATTR_ARCHIVE);
  ASSERT_EQ(GetDosAttributes(Path("d"), &a), 0);
  EXPECT_EQ(a, DOSATTR_DIRECTORY);
  ASSERT_EQ(GetDosAttributes(Path("d/"), &a), 0);
  EXPECT_EQ(a, DOSATTR_DIRECTORY);
  ASSERT_EQ(GetDosAttributes(Path(".hidden"), &a), 0);
  EXPECT_EQ(a, DOSATTR_ARCHIVE | DOSATTR_HIDDEN);
  EXPECT_EQ(GetDosAttributes(Path("missing"), &a), 1);

  // The bits above the low byte are dropped: what comes back is the read-only bit, with the
  // archive bit that a plain file shows in any case.
  EXPECT_EQ(SetDosAttributes(Path("f.wav"), DOSATTR_READONLY | 0xFF00), 0);
  ASSERT_EQ(GetDosAttributes(Path("f.wav"), &a), 0);
  EXPECT_EQ(a, DOSATTR_ARCHIVE | DOSATTR_READONLY);
  // Leaving DOSATTR_READONLY out clears it, so the call sets the whole state and does not add to
  // it.
  EXPECT_EQ(SetDosAttributes(Path("f.wav"), DOSATTR_ARCHIVE), 0);
  ASSERT_EQ(GetDosAttributes(Path("f.wav"), &a), 0);
  EXPECT_EQ(a, DOSATTR_ARCHIVE);
  EXPECT_EQ(SetDosAttributes(Path("missing"), 0), 1);
}

TEST_F(FileLayerTest, JoiningAndSplittingPaths) {
  struct Join {
    const char* dir;
    const char* name;
    const char* joined;
  };
  for (const auto& j : {Join{"/a/b", "n.wav", "/a/b/n.wav"}, Join{"/a/b/", "n.wav", "/a/b/n.wav"},
                        Join{"", "n.wav", "/n.wav"}, Join{"C:\\HDP\\", "n.hdp", "C:\\HDP\\n.hdp"}}) {
    SCOPED_TRACE(j.joined);
    const std::string& shared = BuildPath(j.dir, j.name);
    // BuildPath returns a reference to the shared FileDialogPath, so the next call overwrites the
    // result; BuildPathTo is given a string of the caller's.
    EXPECT_EQ(&shared, &FileDialogPath);
    EXPECT_EQ(FileDialogPath, j.joined);
    std::string out = "old";
    EXPECT_EQ(BuildPathTo(j.dir, j.name, out), j.joined);
  }
  // Directory and name put together give the path again: the directory keeps its last separator, /
  // or \, and is empty when there is none, while the name is empty when the path ends in one.
  struct Split {
    const char* path;
    const char* dir;
    const char* name;
  };
  for (const auto& s : {Split{"/a/b/n.wav", "/a/b/", "n.wav"}, Split{"n.wav", "", "n.wav"},
                        Split{"C:\\HDP\\song.hdp", "C:\\HDP\\", "song.hdp"},
                        Split{"/a/b/", "/a/b/", ""}, Split{"/n", "/", "n"}}) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(GetPathDir(s.path), s.dir);
    EXPECT_EQ(GetPathFileName(s.path), s.name);
  }
}

TEST_F(FileLayerTest, SeekFileModes) {
  Make("seek.bin", "0123456789");
  std::string path = Path("seek.bin");
  HMMIO h = MyOpenFile(path, MMIO_READ, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SeekFile(h, 3, SEEK_FROM_START), 3);
  EXPECT_EQ(SeekFile(h, 2, SEEK_FROM_CURRENT), 5);
  EXPECT_EQ(SeekFile(h, -1, SEEK_FROM_END), 9);
  // 4 is none of the three modes. Like the seek from 9 to -11 below, it gives -1 and leaves the
  // position at 9.
  EXPECT_EQ(SeekFile(h, 0, 4), -1);
  EXPECT_EQ(SeekFile(h, -20, SEEK_FROM_CURRENT), -1);
  EXPECT_EQ(mmioTell(h), 9);
  Close(h);
}

}  // namespace
