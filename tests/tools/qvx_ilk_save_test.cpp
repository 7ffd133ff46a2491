// qvx-ilk's saves as a user meets them: a name set in the text wherever the kind keeps it,
// every refusal with the file left byte for byte and only its own option lifting it, and
// reports that name the file they concern.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qvx_ilk_run.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_snk_work.h"

#include "editor/editor_module.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using qvx_test::Has;
using qvx_test::IlkResult;
using qvx_test::RunIlk;

// Two kinds without conditions: one keeps its name in a chunk, one at the top.
const char *const kCfg = R"(
module_array = { name = "quorvex_gui_stdilk" ident_array = { ident = "ilk_multi" } { ident = "ilk_snk" } }
root = { ident = "ilk_multi" param = { child_array = {
    ident = "ilk_snk"
    param = { desc = "Thing" path_pat = "*.thing" name_field_path = "header/title"
              node_ident = "node_generic" node_param = {} prop_ident = "prop_generic" prop_param = {} cond_array = }
} {
    ident = "ilk_snk"
    param = { desc = "Note" path_pat = "*.note" name_field_path = "name"
              new_format = "text" new_chunk = { name = "new" }
              node_ident = "node_generic" node_param = {} prop_ident = "prop_generic" prop_param = {} cond_array = }
} } }
)";

// Each test gets a fresh folder m_dir that holds cfg.snk, so documents of one test cannot meet
// those of another. Doc puts a document there and returns its path, and Ilk runs the program on it
// with that configuration. The tests then compare the file's bytes, the printed text and the exit
// status.
class SaveCli : public ::testing::Test {
 protected:
  // A constructor cannot use ASSERT_TRUE, which returns from the function. A configuration that
  // cannot be written is therefore recorded as a failure, but the test body still runs.
  SaveCli() { EXPECT_TRUE(qvx_test::WriteFile(m_dir.Path("cfg.snk"), kCfg)); }
  // The options go in front of the command, so a test passes the command as its first argument.
  // Taking args by value keeps the caller's list unchanged, which matters where a table of cases
  // is run.
  IlkResult Ilk(std::vector<std::string> args) {
    args.insert(args.begin(), {"--config", m_dir.Path("cfg.snk")});
    return RunIlk(args);
  }
  std::string Doc(const char *name, const std::string &bytes) {
    const std::string path = m_dir.Path(name);
    EXPECT_TRUE(qvx_test::WriteFile(path, bytes));
    return path;
  }
  qvx_test::TempDir m_dir;
};

// Sets the permissions outright instead of adding to them: 0444 or 0644, and on Windows the one
// attribute given. The file must exist, since fs::permissions throws when it does not.
void SetReadOnly(const std::string &path, bool readOnly) {
#if defined(_WIN32)
  SetFileAttributesW(fs::u8path(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
  fs::permissions(fs::u8path(path), readOnly ? fs::perms(0444) : fs::perms(0644));
#endif
}

TEST_F(SaveCli, ANameIsSetInTheTextWhereverTheKindKeepsItAndAllElseStays) {
  struct Case {
    const char *file;
    const char *before;
    const char *name;
    const char *after;
  };
  // A header over several lines gets the title on a line of its own, indented by four spaces even
  // beside a tab (e.thing), with the file's own line end. A header on one line gets it before the
  // closing brace. Where the header is missing it is added at the end, after a line end if the
  // last line had none (c.thing). A header that holds just an int keeps the 5 and gains a chunk
  // after it (d.thing).
  const std::vector<Case> cases = {
      {"a.thing", "header = {\n    kind = \"t\"\n}\n", "x", "header = {\n    kind = \"t\"\n    title = \"x\"\n}\n"},
      {"b.thing", "header = { kind = \"t\" }  # one line\n", "x", "header = { kind = \"t\" title = \"x\" }  # one line\n"},
      {"c.thing", "kind = 1\n# no header", "x", "kind = 1\n# no header\nheader = {title = \"x\"}\n"},
      {"d.thing", "header = 5 # odd\n", "x", "header = 5 { title = \"x\" } # odd\n"},
      {"e.thing", "header = {\r\n\tkind = \"t\"\r\n}\r\n", "x", "header = {\r\n\tkind = \"t\"\r\n    title = \"x\"\r\n}\r\n"},
      {"f.thing", "header = { title = \"old\" } # t\n", "new \"one\"", "header = { title = \"new \\\"one\\\"\" } # t\n"},
      {"g.thing", "", "x", "header = {title = \"x\"}\n"},
      {"h.note", "a = 1 # the last line has no end", "x", "a = 1 # the last line has no end\nname = \"x\"\n"},
      // Control bytes, and bytes that are not UTF-8, are escaped, so that the name reads back as
      // it was given (Windows passes arguments as UTF-16, which holds no such byte).
      {"i.note", "name = \"old\"  # kept\n", "b\x01\xC3\xA9", "name = \"b\\x01\xC3\xA9\"  # kept\n"},
#if !defined(_WIN32)
      {"j.note", "name = \"old\"\n", "b\xFF\xC3\xA9", "name = \"b\\xFF\xC3\xA9\"\n"},
#endif
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Doc(c.file, c.before);
    // An empty error output matters as much as the status: the save must succeed without a
    // warning.
    const IlkResult set = Ilk({"name", path, c.name});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.err, "");
    EXPECT_EQ(qvx_test::ReadFile(path), c.after);
    // Reads the name back through the program, so the escaping is checked both ways: i.note holds
    // the characters \x01 in its text, yet the raw byte is printed.
    EXPECT_EQ(Ilk({"name", path}).out, std::string(c.name) + "\n");
  }
  // The full listing shows that a save leaves no temporary file behind. It is one sorted string,
  // so a new case needs its name at the sorted place; j.note comes last and can simply be
  // appended.
  std::string names = "a.thing b.thing c.thing cfg.snk d.thing e.thing f.thing g.thing h.note i.note";
#if !defined(_WIN32)
  names += " j.note";
#endif
  EXPECT_EQ(m_dir.ListNames(), names);
}

TEST_F(SaveCli, ANameFieldThatIsNotOneStringIsReplacedOnlyWithReplaceValueAndThenToldSo) {
  const struct {
    const char *before;
    const char *after;
    const char *replaced;
  } cases[] = {
      {"name = { volume = 0.8 sounds = \"a.wav\" \"b.wav\" } # the name\nb = 1\n", "name = \"x\" # the name\nb = 1\n",
       "replacing a chunk"},
      {"name = \"a\" \"b\"\n", "name = \"x\"\n", "replacing 2 strings"},
      {"name = 7 1.5\n", "name = \"x\"\n", "replacing an int and a float"},
      {"name =\nb = 1\n", "name = \"x\"\nb = 1\n", "replacing no value"},
  };
  // The cases share doc.note, which is written anew for each one, so the replacement made by one
  // case does not reach the next.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before);
    const std::string path = Doc("doc.note", c.before);
    // The empty string stands for no option and is left out of the arguments below, since passing
    // it on would give the program an empty argument. --force must be refused just as the plain
    // call is.
    for (const char *option : {"", "--force"}) {
      std::vector<std::string> args = {"name", path, "x"};
      if (*option) args.push_back(option);
      const IlkResult refused = Ilk(args);
      EXPECT_EQ(refused.status, 1);
      EXPECT_TRUE(Has(refused.err, path + ":1:1: error: The field \"name\" does not hold one string.")) << refused.err;
      EXPECT_TRUE(Has(refused.err, "Give --replace-value to replace it with the new name.")) << refused.err;
      EXPECT_EQ(qvx_test::ReadFile(path), c.before);
    }
    // The report is compared whole: it must say what was lost, for example "replacing an int and a
    // float" for name = 7 1.5.
    const IlkResult replaced = Ilk({"name", path, "x", "--replace-value"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, path + ": name set to \"x\", " + c.replaced + "\n");
    EXPECT_EQ(qvx_test::ReadFile(path), c.after);
  }
}

TEST_F(SaveCli, EveryRefusalLeavesTheFileByteForByteAndOnlyItsOwnOptionLiftsIt) {
  const std::string old = "name = \"old\"\n";
  const std::string doc = m_dir.Path("doc.note");
  const std::string other = m_dir.Path("other.note");
  // A name one byte longer makes this document one byte larger than any read takes.
  const std::string full = "name = \"n\"\n#" + std::string(qvx_UtilFileMaxSize - 13, '-') + "\n";
  struct Case {
    const char *name;
    // The state that the loop gives the document before the run: as written, write-protected, with
    // a second hard link, or exactly as large as the read limit.
    enum { Plain, ReadOnly, Linked, Full } file;
    std::vector<std::string> args;
    int status;
    // Looked for in the standard output when status is 0, otherwise in the error output.
    const char *says;
  };
  // Most refusals are paired with a run that lifts them. An option for another refusal must not
  // help: --force does not open a read-only file, and --write-read-only does not break links.
  // Overwriting a read-only file with new takes both options, as the file exists and is protected.
  const Case cases[] = {
      {"read-only, --force", Case::ReadOnly, {"name", doc, "x", "--force"}, 1, "Give --write-read-only"},
      {"read-only, lifted", Case::ReadOnly, {"name", doc, "x", "--write-read-only"}, 0, "name set to \"x\""},
      {"new over a read-only file", Case::ReadOnly, {"new", "Note", doc, "--force"}, 1, "Give --write-read-only"},
      {"new over a read-only file, lifted", Case::ReadOnly, {"new", "Note", doc, "--force", "--write-read-only"}, 0,
       "new Note"},
      {"cat over a read-only file", Case::ReadOnly, {"cat", other, "-o", doc, "--force"}, 1, "Give --write-read-only"},
      {"hard links, --write-read-only", Case::Linked, {"name", doc, "x", "--write-read-only"}, 1,
       "has 2 names (hard links)"},
      {"hard links, lifted", Case::Linked, {"name", doc, "x", "--break-links"}, 0, "name set to \"x\""},
      {"past the read limit", Case::Full, {"name", doc, "nn", "--force"}, 1,
       "would be 67108865 bytes, larger than the limit of 67108864 bytes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // There are two cases with links, and create_hard_link throws if link.note is still there.
    // Removing a file that does not exist does no harm.
    fs::remove(fs::u8path(m_dir.Path("link.note")));
    ASSERT_TRUE(qvx_test::WriteFile(other, "name = \"other\"\n"));
    // The full document has 11 bytes for the name line, 1 for the hash sign, the limit less 13
    // dashes and 1 line end. That is exactly 67108864 bytes, so changing "n" to "nn" gives the
    // 67108865 of the message.
    const std::string before = c.file == Case::Full ? full : old;
    ASSERT_TRUE(qvx_test::WriteFile(doc, before));
    if (c.file == Case::ReadOnly) SetReadOnly(doc, true);
    if (c.file == Case::Linked) fs::create_hard_link(fs::u8path(doc), fs::u8path(m_dir.Path("link.note")));
    const IlkResult result = Ilk(c.args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_TRUE(Has(c.status == 0 ? result.out : result.err, c.says)) << result.out << result.err;
    if (c.status != 0) {
      EXPECT_TRUE(Has(result.err, doc + ": error: ")) << result.err;
      // Compared as a bool, so that a failure does not print a document of 64 MiB.
      EXPECT_TRUE(qvx_test::ReadFile(doc) == before);
    }
    // Another name of the file keeps the old content in every case.
    if (c.file == Case::Linked) {
      EXPECT_EQ(qvx_test::ReadFile(m_dir.Path("link.note")), old);
    }
    // Lifts the protection before the next case writes doc again and before the folder is removed;
    // Windows refuses both for a read-only file.
    SetReadOnly(doc, false);
  }
}

TEST_F(SaveCli, AModulePathThatIsNotAFileIsRefusedBeforeLoading) {
  const std::string doc = Doc("doc.note", "name = \"old\"\n");
  // The empty name gives the temporary folder itself. The list is a vector because the FIFO can be
  // added only where mkfifo exists.
  std::vector<std::pair<std::string, std::string>> cases = {{m_dir.Path(""), "a folder"}};
#if !defined(_WIN32)
  // The system's loader would wait on a FIFO for a writer for ever.
  ASSERT_EQ(mkfifo(m_dir.Path("fifo").c_str(), 0600), 0);
  cases.push_back({m_dir.Path("fifo"), "a FIFO"});
#endif
  for (const auto &c : cases) {
    const IlkResult result = Ilk({"--module", c.first, "name", doc, "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Has(result.err, ": cannot load the module: it is " + c.second + ", not a library file")) << result.err;
    EXPECT_EQ(qvx_test::ReadFile(doc), "name = \"old\"\n");
  }
}

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory needs more address space than any limit here leaves.
TEST_F(SaveCli, MemoryThatRunsOutIsAnErrorAtTheFileAndTheFileStays) {
  // Thirty million ints: the file fits the limit below, its tree (several bytes a value) does not.
  std::string doc = "name = \"n\"\nv =";
  // The document comes to 14 + 30000000 * 2 + 1 = 60000015 bytes, below the read limit of
  // 67108864, so it is memory that stops the program and not the size check.
  for (int i = 0; i < 30000000; ++i) doc += " 1";
  doc += "\n";
  const std::string path = Doc("big.note", doc);
  const std::string err = m_dir.Path("err");
  const std::string program = qvx_EditorExeFolder() + "/qvx-ilk";
  const std::string cfg = m_dir.Path("cfg.snk");
  // The limit must hold for the program alone, so it is set in a child process between fork and
  // execl, where it survives the exec. The strings are built before the fork, which leaves the
  // child nothing but system calls.
  const pid_t pid = fork();
  if (pid == 0) {
    const struct rlimit limit = {200u << 20, 200u << 20};
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 125 and 126 tell a failed set-up and a failed start from the program's own status 1. _exit
    // leaves the child without running the test process's exit handlers or flushing its buffers a
    // second time.
    if (fd < 0 || dup2(fd, 2) < 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    execl(program.c_str(), program.c_str(), "--config", cfg.c_str(), "name", path.c_str(), "m", nullptr);
    _exit(126);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // False when a signal ended the program, as an abort on an uncaught std::bad_alloc would.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Has(qvx_test::ReadFile(err), path + ": error: Memory ran out while working on this file; nothing was written"))
      << qvx_test::ReadFile(err);
  EXPECT_TRUE(qvx_test::ReadFile(path) == doc);
  EXPECT_EQ(m_dir.ListNames(), "big.note cfg.snk err");
}
#endif

TEST_F(SaveCli, WhatTextCannotCarryIsReportedAtTheDocument) {
  // A binary document whose name holds a zero byte: text has no escape for it.
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> tree(new qvx_CUtilSnkChunk);
  // The length is given because the literal, read up to its first zero byte, would be just "a".
  tree->ObtainField("name")->AddStr(qvx_CUtilStr("a\0b", 3));
  const std::string path = m_dir.Path("zero.note");
  {
    const qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(nullptr, "", "", path.c_str(), true, -1));
    ASSERT_TRUE(qvx_CUtilSnkWork::WriteStream(nullptr, "", dest.Get(), false, qvx_UtilSnkFormatBinary, tree.Get()));
    // Checked so that a failed write shows here and not as a puzzling error of cat below.
    ASSERT_TRUE(dest->Close());
  }
  const IlkResult text = Ilk({"cat", path, "--to", "text"});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(Has(text.err, path + ": error: A string of the field \"name\" holds a zero byte")) << text.err;
  // An empty value for --res is a fault of the command line and so gives status 2, unlike the
  // document's error above, which gives 1.
  const IlkResult empty = RunIlk({"--res", "", "list"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_TRUE(Has(empty.err, "--res")) << empty.err;
}

}  // namespace
