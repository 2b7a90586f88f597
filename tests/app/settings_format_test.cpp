/*
 * Covers the settings text format and the file helpers that save and load it. The reading table
 * feeds raw text to loading archives and checks which section and key lookups find a value. The
 * tokenizer and integer tests pin down the low-level pieces. The document tests write sections
 * with SectionWriter and read them back in either order. The AtomicFile fixture gives each test
 * its own temporary folder and checks that a save replaces a file whole, keeps its mode and writes
 * through a symbolic link. It also checks that reading refuses folders, pipes, devices and
 * oversized files, and says why.
 */
#include "app/settings_format.h"
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// One lookup: the raw text, the section and key asked for, and the expected value. No expected
// value means the key must not be found.
struct ReadingCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;  // nothing: the key is not found
};

// Names match regardless of case and of blanks, and blanks are also removed from values. "[
// Standard Operations ]" is found as StandardOperations, and "0 1 0 2" reads as "0102". Only the
// first section with a matching name is searched.
TEST(SettingsReading, RulesTable) {
  const ReadingCase cases[] = {
      {"lower-case section and key", "[terminal]\r\nloop=1\r\n", "Terminal", "Loop", "1"},
      {"other sections stay untouched", "[terminal]\r\nloop=1\r\n", "Register", "Loop", std::nullopt},
      {"blanks in the header are removed", "[ Standard Operations ]\r\nBlock = 04\r\n\r\n", "StandardOperations",
       "Block", "04"},
      {"a different name does not match", "[ Std Operations ]\r\nBlock = 04\r\n\r\n", "StandardOperations", "Block",
       std::nullopt},
      {"blanks inside a key are removed", "[Terminal]\r\nLog Timing = 1\r\n\r\n", "Terminal", "LogTiming", "1"},
      {"blanks inside a value are removed", "[KSW]\r\nData = 0 1 0 2\r\n\r\n", "KSW", "Data", "0102"},
      {"an empty first value stays empty", "[ISOCommands]\r\nData = \r\nLength = 5\r\n\r\n", "ISOCommands", "Data",
       ""},
      {"the key after an empty value keeps its own value", "[ISOCommands]\r\nData = \r\nLength = 5\r\n\r\n",
       "ISOCommands", "Length", "5"},
      {"only the first matching section is used", "[Ticketing]\r\nValue = 1\r\n\r\n[TICKETING]\r\nValue = 2\r\n\r\n",
       "Ticketing", "Value", "1"},
      {"a body never matches a name", "[Jewel]\r\nTerminal = 3\r\n\r\n[Terminal]\r\nLoop = 0\r\n\r\n", "Terminal",
       "Loop", "0"},
      {"unknown keys are skipped", "[Wiegand]\r\nFoo = 9\r\nBits = 26\r\n\r\n", "Wiegand", "Bits", "26"},
      {"a header at the end has no body", "[Register]\r\nA = 1\r\n\r\n[Terminal]", "Terminal", "Loop", std::nullopt},
      {"a run of brackets at the end stops the search", "[Register]\r\nA = 1\r\n[[[[[[", "Terminal", "Loop",
       std::nullopt},
      {"a run of closing brackets at the end", "]]]]]]", "Terminal", "Loop", std::nullopt},
      {"text without brackets", "Loop = 1\r\n", "Terminal", "Loop", std::nullopt},
      {"empty text", "", "Terminal", "Loop", std::nullopt},
      {"a value running to the end of the text", "[Terminal]\r\nLoop = 1", "Terminal", "Loop", "1"},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A missing section ends the lookup with no value, just as a missing key does.
    const CSettingsArchive archive = CSettingsArchive::ForLoading(c.text);
    const auto section = archive.ReadSection(c.section);
    std::optional<std::string> value;
    if (section) value = section->Value(c.key);
    // An empty value such as "Data = " reads back as an empty string, which differs from not
    // found.
    EXPECT_EQ(value, c.expected);
  }
}

TEST(SettingsReading, TokenizerMarksTheEnd) {
  // A leading run of delimiters is skipped, so "[[abc]]" yields "abc" and stops after the first
  // closing bracket, at position 6.
  const std::string text = "[[abc]]";
  settings::TokenCursor cursor;
  EXPECT_EQ(settings::NextToken(text, "[]", cursor), "abc");
  EXPECT_FALSE(cursor.finished);
  EXPECT_EQ(cursor.position, 6u);  // just past the "]" that ended the token
  // Only the final "]" is left. It yields an empty token and sets finished, and later calls keep
  // returning empty.
  EXPECT_EQ(settings::NextToken(text, "[]", cursor), "");
  EXPECT_TRUE(cursor.finished);
  EXPECT_EQ(settings::NextToken(text, "[]", cursor), "");
}

TEST(SettingsReading, IntegerConversion) {
  const std::pair<const char*, int> cases[] = {
      {"12", 12}, {"-7", -7}, {"12ab", 12}, {"x", 0}, {"", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(settings::ToInt(text), expected) << text;
}

// Writes the sections of two pages and a terminal in the given order and reads them back.
std::string Document(bool standardOrder) {
  // Hex2 writes two upper-case hex digits, so 0xA7 reads back as "A7".
  const std::string reg = settings::SectionWriter("Register").Hex2("Register_0_5", 0xA7).Int("BaudRate", 115200).Finish();
  const std::string ops =
      settings::SectionWriter("StandardOperations").Text("Data", "").Text("Key", "FFFFFFFFFFFF").Finish();
  const std::string term = settings::SectionWriter("Terminal").Int("LogTiming", 1).Int("Loop", 0).Finish();
  // The reversed order puts the terminal section first, so lookups cannot depend on section
  // position.
  return standardOrder ? reg + ops + term : term + ops + reg;
}

TEST(SettingsDocument, SectionLayout) {
  // A section is a bracketed header, one "key = value" line per entry, and an empty line, all
  // ending in CRLF. An empty value keeps the blank after "=".
  EXPECT_EQ(settings::SectionWriter("Terminal").Int("LogTiming", 1).Text("Data", "").Finish(),
            "[Terminal]\r\nLogTiming = 1\r\nData = \r\n\r\n");
}

TEST(SettingsDocument, RoundTripInEitherOrder) {
  for (bool standardOrder : {true, false}) {
    SCOPED_TRACE(standardOrder ? "standard order" : "reversed order");
    std::string written;
    CSettingsArchive store = CSettingsArchive::ForStoring(written);
    // The storing archive writes into `written`, which the loading archive then reads.
    store.WriteString(Document(standardOrder));
    EXPECT_TRUE(store.ReadSection("Register") == std::nullopt);  // a storing archive reads nothing

    const CSettingsArchive load = CSettingsArchive::ForLoading(written);
    // A lower-case section name still matches "Register", and "baudrate" below matches "BaudRate".
    const auto reg = load.ReadSection("register");
    const auto ops = load.ReadSection("StandardOperations");
    const auto term = load.ReadSection("Terminal");
    ASSERT_TRUE(reg && ops && term);
    EXPECT_EQ(reg->Value("Register_0_5"), "A7");
    int baud = 0;
    // Int converts the value and stores it through its reference argument.
    EXPECT_TRUE(reg->Int("baudrate", baud));
    EXPECT_EQ(baud, 115200);
    EXPECT_EQ(ops->Value("Data"), "");
    EXPECT_EQ(ops->Value("Key"), "FFFFFFFFFFFF");
    EXPECT_EQ(term->Value("LogTiming"), "1");
    EXPECT_EQ(term->Value("Loop"), "0");
    // Pairs holds only this section's two keys, not keys from the sections after it.
    EXPECT_EQ(term->Pairs().size(), 2u);
  }
}

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folders of concurrent test runs apart.
    dir_ = std::filesystem::temp_directory_path() / ("quillon-cfg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "bench.cfg").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  size_t EntriesInFolder() const {
    // Counting the folder's entries shows whether a temporary file was left next to the target.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(AtomicFile, ReplacesTheOldContent) {
  ASSERT_TRUE(WriteFileAtomically(path_, "old content that is longer"));
  ASSERT_TRUE(WriteFileAtomically(path_, "new"));
  std::string content;
  ASSERT_TRUE(ReadWholeFile(path_, content));
  EXPECT_EQ(content, "new");
  // One entry means the replace left no temporary file behind.
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(AtomicFile, AFailedWriteKeepsTheOldFile) {
  const std::string old = "[Terminal]\r\nLoop = 1\r\n\r\n";
  ASSERT_TRUE(WriteFileAtomically(path_, old));
  // A file-size limit makes the write fail part-way, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // A 16-byte limit lets the write start but stops it long before 4096 bytes. SIGXFSZ is ignored
  // so that the over-limit write returns an error instead of ending the process.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = WriteFileAtomically(path_, std::string(4096, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The old content survives whole, so the target is replaced only after a complete write.
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  std::string content;
  ASSERT_TRUE(ReadWholeFile(path_, content));
  EXPECT_EQ(content, old);
  EXPECT_EQ(EntriesInFolder(), 1u);  // no temporary file left behind
}

TEST_F(AtomicFile, KeepsPermissionsAndWritesThroughLinks) {
  ASSERT_TRUE(WriteFileAtomically(path_, "first"));
  ::chmod(path_.c_str(), 0600);
  // The rewrite must keep the 0600 mode of the file it replaces.
  ASSERT_TRUE(WriteFileAtomically(path_, "second"));
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Saving through a link replaces the target's content; the link stays a link.
  const std::filesystem::path link = dir_ / "link.cfg";
  // The link target is relative, so it resolves against the link's own folder.
  std::filesystem::create_symlink("bench.cfg", link);
  ASSERT_TRUE(WriteFileAtomically(link.string(), "third"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  std::string content;
  ASSERT_TRUE(ReadWholeFile(path_, content));
  EXPECT_EQ(content, "third");
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // Two entries: the file and the link, with no temporary file left.
  EXPECT_EQ(EntriesInFolder(), 2u);
}

TEST_F(AtomicFile, ReadTellsMissingFromUnreadable) {
  std::string content = "untouched", error;
  // A missing file and an unreadable path give different results, and neither changes `content`.
  EXPECT_EQ(ReadFile((dir_ / "none.cfg").string(), content, &error), FileRead::Missing);
  EXPECT_EQ(ReadFile(dir_.string(), content, &error), FileRead::Failed);  // a folder cannot be read
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(content, "untouched");
}

// Only regular files up to the limit are read: a FIFO would block for ever and /dev/zero would
// never end. Each refusal says why.
TEST_F(AtomicFile, ReadRefusesWhatIsNotASmallRegularFile) {
  const std::string fifo = (dir_ / "pipe.mac").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = (dir_ / "big.cfg").string();
  // One byte over 1 MiB, next to a file of exactly 1 MiB that must still read.
  ASSERT_TRUE(WriteFileAtomically(big, std::string(1024 * 1024 + 1, 'x')));
  const std::string limit = (dir_ / "limit.cfg").string();
  ASSERT_TRUE(WriteFileAtomically(limit, std::string(1024 * 1024, 'x')));
  struct Case {
    std::string path;
    FileRead result;
    std::string error;
  };
  const Case cases[] = {
      {dir_.string(), FileRead::Failed, "it is a folder, not a file"},
      {fifo, FileRead::Failed, "it is not a regular file"},
      {"/dev/zero", FileRead::Failed, "it is not a regular file"},
      {big, FileRead::Failed, "it is larger than 1 MiB"},
      {limit, FileRead::Ok, ""},
  };
  for (const Case& c : cases) {
    std::string content, error;
    EXPECT_EQ(ReadFile(c.path, content, &error), c.result) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    // A refused file leaves `content` empty, and only the 1 MiB file comes back whole.
    EXPECT_EQ(content.size(), c.result == FileRead::Ok ? 1024u * 1024u : 0u) << c.path;
  }
  // Firmware files bring their own limit.
  std::string content, error;
  // The optional fourth argument replaces the 1 MiB limit, and the error text names the new limit.
  EXPECT_EQ(ReadFile(limit, content, &error, 1000), FileRead::Failed);
  EXPECT_EQ(error, "it is larger than 1000 bytes");
}

TEST_F(AtomicFile, MissingFolderFails) {
  // A save does not create missing folders.
  EXPECT_FALSE(WriteFileAtomically((dir_ / "missing" / "x.cfg").string(), "x"));
  std::string content;
  EXPECT_FALSE(ReadWholeFile((dir_ / "none.cfg").string(), content));
}

}  // namespace
