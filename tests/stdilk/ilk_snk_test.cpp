// The snk ilk through the module's supplier and the ilk interface: configuration, validation of
// the template, detection by chunk and by path, and documents.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/node/editor_node.h"
#include "editor/prop/editor_prop.h"
#include "qvx_test_alloc.h"
#include "qvx_test_editor.h"
#include "quorvex_gui_interf/gui_interf_node.h"
#include "qvx_test_files.h"
#include "quorvex_util/util_file.h"
#include "quorvex_util/util_file_faults.h"
#include "quorvex_util/util_file_read_cache.h"
#include "quorvex_util/util_snk_work.h"

namespace {

namespace fs = std::filesystem;

// A mesh kind: the header names the kind, one version int, a name string.
const char kMeshCfg[] =
    "desc = \"Mesh\"\n"
    "icon = \"mesh.png\"\n"
    "path_pat = \"*.mesh\"\n"
    "name_field_path = \"header/name\"\n"
    "new_default_name = \"mesh\"\n"
    "new_format = \"binary\"\n"
    "new_chunk = { header = { kind = \"mesh\" name = \"unnamed\" } version = 3 lods = }\n"
    "node_ident = \"node_generic\"\n"
    "node_param = { shape = \"cube\" }\n"
    "prop_ident = \"prop_generic\"\n"
    "prop_param = { page = \"mesh\" }\n"
    "cond_array = { field_path = \"header/kind\" str_cond_pat = \"mesh\" }\n"
    "             { field_path = \"version\" int_cnt = 1 }\n";

// Meets both conditions of kMeshCfg: header/kind is "mesh" and version holds exactly one int. It
// leaves out lods, which no condition asks for.
const char kMeshDoc[] = "header = { kind = \"mesh\" name = \"rock\" }\nversion = 2\n";

class SnkIlk : public ::testing::Test {
 protected:
  // Writes each record as "ident@location " in the order of reporting, so one comparison checks
  // number, order and place. An empty result means that nothing was reported.
  std::string Records() {
    std::string text;
    for (const qvx_CEditorMsgHandler::Record &record : editor.Handler().GetRecords())
      text += std::string(record.msg.m_ident.GetStr()) + "@" + record.msg.GetLocation().GetStr() + " ";
    return text;
  }

  // Parses text and saves it under name in the test folder, as text or binary, and returns the
  // full path. The close is checked as well as the write, since a file can still fail at that
  // point.
  std::string WriteDoc(const char *name, const char *text, int format) {
    qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = editor.ParseCfg(text, name);
    const std::string path = dir.Path(name);
    qvx_CUtilPtr<qvx_CUtilStream> dest(new qvx_CUtilDestFile(nullptr, "", "", path.c_str(), true, -1));
    EXPECT_TRUE(qvx_CUtilSnkWork::WriteStream(nullptr, "", dest.Get(), false, format, chunk.Get()));
    EXPECT_TRUE(dest->Close());
    return path;
  }

  // Reads a saved document back and tells through format which of the two formats the file was
  // found to have. The file is closed before the return; the chunk does not need it any more.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> ReadDoc(const std::string &path, int *format) {
    qvx_CUtilPtr<qvx_CUtilStream> file(new qvx_CUtilCachedFile(nullptr, "", "", path.c_str(), 10, -1));
    qvx_CUtilPtr<qvx_CUtilSnkChunk> chunk = qvx_CUtilSnkWork::ReadStream(nullptr, "", file.Get(), false, format);
    file->Close();
    return chunk;
  }

  qvx_test::Editor editor;
  qvx_test::TempDir dir;
};

// cond_array is the one key that has to be there. With an empty table there is nothing a chunk
// could fail, so even an unrelated one is claimed.
TEST_F(SnkIlk, OnlyConditionsGivesAnEmptyIlkThatClaimsEveryChunk) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", "cond_array =");
  ASSERT_TRUE(ilk);
  EXPECT_EQ(Records(), "");
  EXPECT_EQ(ilk->GetDesc(), "");
  EXPECT_FALSE(ilk->AllowEditAs());
  EXPECT_FALSE(ilk->HasChunkName());
  EXPECT_FALSE(ilk->CanCreateNewChunk());
  EXPECT_FALSE(ilk->CanCreateNewFile());
  EXPECT_EQ(ilk->DetectByChunk(editor.ParseCfg("any = 1").Get()).Get(), ilk.Get());
  // An empty pattern matches only the empty path.
  EXPECT_TRUE(ilk->DetectByPath("a.mesh").IsNull());
}

TEST_F(SnkIlk, ConfigurationFaultsAreReportedInReadingOrder) {
  const char cfg[] =
      "extra = 1\n"
      "new_format = \"zip\"\n"
      "cond_array = { field_path = \"a\" int_cnt = \"x\" foo = 2 }\n"
      "             { int_cnt = 1 }\n";
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", cfg);
  ASSERT_TRUE(ilk);
  EXPECT_EQ(Records(),
            "util/snk/util_snk_work.unknown_format@cfg.snk:2:14 "
            "util/snk/util_snk_extract.unknown_key@cfg.snk:1:1 "
            "util/snk/util_snk_extract.wrong_kind@cfg.snk:3:43 "
            "util/snk/util_snk_extract.unknown_key@cfg.snk:3:47 "
            "util/snk/util_snk_extract.missing_key@cfg.snk:4:14 ");
  // The format report lists the names that are known.
  const std::string formatText = editor.Handler().GetRecords()[0].msg.FormatText().GetStr();
  EXPECT_NE(formatText.find("text"), std::string::npos) << formatText;
  EXPECT_NE(formatText.find("binary"), std::string::npos) << formatText;

  editor.Handler().Clear();
  qvx_CUtilPtr<qvx_CGuiInterfIlk> noConds = editor.CreateIlk("ilk_snk", "desc = \"K\"");
  ASSERT_TRUE(noConds);
  EXPECT_EQ(Records(), "util/snk/util_snk_extract.missing_key@cfg.snk:1:1 ");
  // A missing cond_array is reported but then acts like an empty one: the ilk still claims chunks.
  EXPECT_FALSE(noConds->DetectByChunk(editor.ParseCfg("x = 1").Get()).IsNull());
}

TEST_F(SnkIlk, TemplateThatFailsItsOwnConditionsIsReportedAndDropped) {
  std::string cfg = kMeshCfg;
  cfg.replace(cfg.find("version = 3"), 11, "version = 3 4");
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", cfg);
  ASSERT_TRUE(ilk);
  const std::vector<qvx_CEditorMsgHandler::Record> &records = editor.Handler().GetRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].severity, qvx_UtilMsgSevError);
  EXPECT_EQ(records[0].msg.m_ident, "gui/stdilk/gui_stdilk_sndkind.newchunk_fails_cond");
  // The [1] in the text refers to the second info, the place of the new chunk; the first info is
  // the place of the check that failed.
  EXPECT_EQ(records[0].msg.m_text, " This condition was not satisfied by the ilk's new chunk [1].");
  ASSERT_EQ(records[0].msg.GetInfoCnt(), 2);
  EXPECT_EQ(records[0].msg.GetInfo(0), "cfg.snk:13:49");  // the second condition's int_cnt
  EXPECT_EQ(records[0].msg.GetInfo(1), "cfg.snk:7:13");   // the new chunk
  // The template is gone after the failed check, so the ilk no longer offers new chunks or files
  // and gives null if asked for a chunk anyway.
  EXPECT_FALSE(ilk->CanCreateNewChunk());
  EXPECT_FALSE(ilk->CanCreateNewFile());
  EXPECT_TRUE(ilk->CreateNewChunk().IsNull());
  // Everything else about the ilk works as configured.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = editor.ParseCfg(kMeshDoc, "rock.mesh");
  EXPECT_EQ(ilk->DetectByChunk(doc.Get()).Get(), ilk.Get());
  EXPECT_EQ(ilk->GetChunkName(doc.Get()), "rock");
  EXPECT_TRUE(ilk->CreateNode());
  const std::string target = dir.Path("new.mesh");
  ASSERT_TRUE(qvx_test::WriteFile(target, "keep me"));
  // Removes the report about the template, so that the count at the end covers the CreateNewFile
  // call alone.
  editor.Handler().Clear();
  ilk->CreateNewFile(target.c_str());
  // Without a template the call must fail before it touches the target, so the old content stays
  // and one error is reported.
  EXPECT_EQ(qvx_test::ReadFile(target), "keep me");
  EXPECT_EQ(dir.ListNames(), "new.mesh");
  EXPECT_EQ(editor.Handler().GetCnt(qvx_UtilMsgSevError), 1);
}

// With a null handler the failed condition arrives as an exception out of Init. It leaves before
// the template is dropped, so afterwards the ilk still offers new chunks, unlike the case with a
// handler.
TEST_F(SnkIlk, TemplateValidationThrowsWithoutAHandlerAndKeepsTheTemplate) {
  qvx_CEditorEnv env(nullptr, &editor.Registry(), nullptr, "");
  qvx_CUtilPtr<qvx_CCompObj> obj = editor.Registry().CreateObj(nullptr, "", "ilk_snk", "quorvex_c164x12u");
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
      static_cast<qvx_CGuiInterfIlk *>(obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk));
  ASSERT_TRUE(ilk);
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg =
      editor.ParseCfg("new_chunk = { version = 1 2 }\ncond_array = { field_path = \"version\" int_cnt = 1 }");
  try {
    ilk->Init(&env, cfg.Get());
    // Without this line the test would also pass if Init returned normally, because the checks on
    // the message stand in the catch block.
    ADD_FAILURE() << "Init did not throw";
  } catch (const qvx_CUtilMsg &msg) {
    EXPECT_EQ(msg.m_ident, "gui/stdilk/gui_stdilk_sndkind.newchunk_fails_cond");
    // The infos have the same order as in the reported case: 2:49 is the int_cnt value of the
    // condition, and 1:13 is the opening brace of new_chunk.
    EXPECT_EQ(msg.GetInfo(0), "cfg.snk:2:49");
    EXPECT_EQ(msg.GetInfo(1), "cfg.snk:1:13");
  }
  EXPECT_TRUE(ilk->CanCreateNewChunk());
}

// The counterpart of the failing template: with version = 3 the unchanged configuration meets its
// own conditions, so nothing is reported and the template stays.
TEST_F(SnkIlk, TemplateThatPassesStays) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  EXPECT_EQ(Records(), "");
  EXPECT_TRUE(ilk->CanCreateNewChunk());
  EXPECT_TRUE(ilk->CanCreateNewFile());
}

TEST_F(SnkIlk, DetectsFilesInBothFormatsByPatternThenConditions) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  struct Case {
    const char *name;
    const char *doc;
    bool claimed;
  };
  // Each unclaimed case fails for a different reason: two version ints break the second condition,
  // the kind "level" breaks the first, and rock.level has fitting content but a name that does not
  // match *.mesh.
  const Case cases[] = {
      {"rock.mesh", kMeshDoc, true},
      {"two_versions.mesh", "header = { kind = \"mesh\" }\nversion = 1 2\n", false},
      {"level.mesh", "header = { kind = \"level\" }\nversion = 1\n", false},
      {"rock.level", kMeshDoc, false},
  };
  // Both formats must give the same answers, although the configuration names binary. new_format
  // concerns writing; reading finds out the format from the file.
  for (int format : {qvx_UtilSnkFormatText, qvx_UtilSnkFormatBinary}) {
    for (const Case &c : cases) {
      const std::string path = WriteDoc(c.name, c.doc, format);
      const int before = ilk->GetRefCnt();
      qvx_CUtilPtr<qvx_CGuiInterfIlk> found = ilk->DetectByPath(path.c_str());
      EXPECT_EQ(found.Get() == ilk.Get(), c.claimed) << c.name << " format " << format;
      EXPECT_EQ(ilk->GetRefCnt(), before + (c.claimed ? 1 : 0)) << c.name;
    }
  }
  // Not being claimed is an ordinary answer, so none of the mismatches may leave a report.
  EXPECT_EQ(Records(), "");
}

TEST_F(SnkIlk, BrokenFilesAreNotClaimedAndTheirErrorsReachNobody) {
  // The second kind's conditions hold for an empty tree, so only the failed read keeps it from
  // claiming what did not read.
  const std::string kinds[] = {
      kMeshCfg,
      "path_pat = \"*.mesh\"\ncond_array = { field_path = \"lods\" int_cnt = 0 }\n"
      "             { field_path = \"header/kind\" str_cond_pat = \"*\" }\n"};
  // A whole binary document, used twice: cut short by 3 bytes it is one of the broken cases, and
  // the file whole.mesh stays as the one that both kinds must claim.
  const std::string binary = qvx_test::ReadFile(WriteDoc("whole.mesh", kMeshDoc, qvx_UtilSnkFormatBinary));
  const std::string deep = std::string(2000, '{');
  // The first case repeats version, which kMeshDoc already has. The second keeps 20 characters and
  // so ends inside the string "mesh", right after its m. The garbage case passes its length
  // because it begins with a NUL.
  const std::string cases[] = {
      std::string(kMeshDoc) + "version = 3\n",            // duplicate name
      std::string(kMeshDoc).substr(0, 20),                // truncated text
      binary.substr(0, binary.size() - 3),                // truncated binary
      "header = { kind = \"mesh\" name = \"ro\x00ck\" }",  // not text
      std::string("\x00\x01\x02\xff\xfe garbage", 14),    // binary garbage
      "x = " + deep,                                      // nested too deep
  };
  std::vector<std::string> paths;
  for (const std::string &bytes : cases) {
    // The number of paths so far gives the name, so the files are broken0.mesh, broken1.mesh and
    // so on. All of them match *.mesh, which makes sure that a rejection comes from reading and
    // not from the pattern.
    paths.push_back(dir.Path("broken" + std::to_string(paths.size()) + ".mesh"));
    ASSERT_TRUE(qvx_test::WriteFile(paths.back(), bytes));
  }
  // Files that cannot be opened: none there, and a folder.
  paths.push_back(dir.Path("missing.mesh"));
  // A folder whose name matches the pattern, so that detection goes as far as trying to open it.
  fs::create_directories(fs::u8path(dir.Path("folder.mesh")));
  paths.push_back(dir.Path("folder.mesh"));
  ::testing::internal::CaptureStderr();
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilks[] = {editor.CreateIlk("ilk_snk", kinds[0]), editor.CreateIlk("ilk_snk", kinds[1])};
  ASSERT_TRUE(ilks[0] && ilks[1]);
  for (const std::string &path : paths) {
    // First without a cache, where each kind reads the file for itself.
    for (const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk : ilks) EXPECT_TRUE(ilk->DetectByPath(path.c_str()).IsNull()) << path;
    // With the read cache of one detection, the second kind is served the first one's failed
    // read, and must reject the file just the same.
    const qvx_CUtilFileReadCache cache;
    // Now with a cache in place, so the order matters: the first kind fills it and the second
    // takes what is stored.
    for (const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk : ilks) EXPECT_TRUE(ilk->DetectByPath(path.c_str()).IsNull()) << path;
    // One tree is served for each file that could be opened, even though its read failed. The last
    // two paths, the missing file and the folder, cannot be opened, so there is no stored read to
    // serve.
    EXPECT_EQ(cache.GetServedTreeCnt(), path == paths[paths.size() - 1] || path == paths[paths.size() - 2] ? 0 : 1)
        << path;
  }
  // The same kinds claim what reads whole.
  for (const qvx_CUtilPtr<qvx_CGuiInterfIlk> &ilk : ilks) EXPECT_EQ(ilk->DetectByPath(dir.Path("whole.mesh").c_str()).Get(), ilk.Get());
  // Standard error is captured because a report could bypass the editor's handler. Both ways must
  // stay silent.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Records(), "");
}

// Throws every report it is shown: an editor that makes every error fatal.
class ThrowingHandler : public qvx_CUtilMsgHandler {
 protected:
  // The message is thrown as a qvx_CUtilMsg, the type that ThrownBy catches.
  void Show(int, const qvx_CUtilMsg &msg) override { throw msg; }
};

// The ident of the message that call threw; empty when it returned.
template <class Call>
std::string ThrownBy(Call call) {
  try {
    call();
  } catch (const qvx_CUtilMsg &msg) {
    return msg.m_ident.GetStr();
  }
  // Reached when the call returned normally. Exceptions of other types are not caught here and
  // fail the test.
  return std::string();
}

// A document that lacks the field a kind reads is no error: detection and the name go on quietly
// also in an editor whose handler throws. Only a path malformed as text, or a name field that
// cannot be made, is reported (and so thrown), and a name that is not set changes nothing.
TEST_F(SnkIlk, AMissingFieldIsQuietEvenWhenTheHandlerThrows) {
  // The environment gets the plain pointer, so the handler is held here and declared first, which
  // makes it outlive the environment.
  const qvx_CUtilPtr<ThrowingHandler> handler(new ThrowingHandler);
  qvx_CEditorEnv env(handler.Get(), &editor.Registry(), nullptr, "");
  // One field for each way a path can end early: lods has a single chunk, empty has no values at
  // all, and body holds an int where a chunk would be needed.
  const char kDoc[] = "lods = { file = \"a\" }\nempty =\nbody = 1\n";
  struct Case {
    const char *path;  // the name field and the one condition's field, which tests nothing
    const char *name;  // what GetChunkName answers; null when the path is malformed (thrown)
    const char *setThrows;  // the ident SetChunkName throws; null when it sets the name
  };
  const char kBadPath[] = "util/snk/util_snk_access.bad_path";
  const char kCannotMake[] = "util/snk/util_snk_access.cannot_make";
  // Missing steps can be made when they come next: empty[0] and meta are created on the way to the
  // name. An index that skips ahead cannot: meta[1] would need a meta[0] first. The malformed
  // paths show an empty step, an index with a leading zero, an index that is no number, and an
  // index on the last step, where the path has to name a field.
  const Case cases[] = {
      {"lods[0]/file", "a", nullptr},
      {"lods[1]/file", "", kCannotMake},  // past the last chunk: missing, and a second chunk is not made
      {"empty[0]/x", "", nullptr},
      {"body/x", "", nullptr},
      {"meta/name", "", nullptr},
      {"meta[1]/name", "", kCannotMake},
      {"a//b", nullptr, kBadPath},
      {"lods[01]/file", nullptr, kBadPath},
      {"lods[x]/file", nullptr, kBadPath},
      {"lods[0]/file[0]", nullptr, kBadPath},
  };
  for (const Case &c : cases) {
    const std::string cfg = std::string("name_field_path = \"") + c.path + "\"\ncond_array = { field_path = \"" +
                            c.path + "\" }\n";
    // A new ilk for each case, since the path under test is part of its configuration.
    qvx_CUtilPtr<qvx_CCompObj> obj = editor.Registry().CreateObj(nullptr, "", "ilk_snk", "quorvex_c164x12u");
    qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk =
        static_cast<qvx_CGuiInterfIlk *>(obj->RttiCast(&qvx_UtilRttiDesc_qvx_CGuiInterfIlk));
    ASSERT_TRUE(ilk);
    ilk->Init(&env, editor.ParseCfg(cfg).Get());
    qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = editor.ParseCfg(kDoc, "doc.snk");
    // Copied before the three calls, so the comparison below covers reading as well as a failed
    // attempt to set the name.
    const qvx_CUtilPtr<qvx_CUtilSnkChunk> before = qvx_CUtilSnkWork::CreateChunkCopy(doc.Get());
    const std::string malformed = c.name ? "" : kBadPath;
    qvx_CUtilPtr<qvx_CGuiInterfIlk> claim;
    qvx_CUtilStr name;
    // The condition tests nothing, yet a malformed field_path is still thrown: the path is
    // examined before it matters whether any check is set.
    EXPECT_EQ(ThrownBy([&] { claim = ilk->DetectByChunk(doc.Get()); }), malformed) << c.path;
    EXPECT_EQ(ThrownBy([&] { name = ilk->GetChunkName(doc.Get()); }), malformed) << c.path;
    if (c.name) {
      EXPECT_EQ(claim.Get(), ilk.Get()) << c.path;
      EXPECT_EQ(name, c.name) << c.path;
    }
    // For a malformed path the setter throws the same ident as the readers. A well-formed path
    // that cannot be made passes both readers quietly and throws here alone.
    EXPECT_EQ(ThrownBy([&] { ilk->SetChunkName(doc.Get(), "named"); }), c.setThrows ? c.setThrows : "") << c.path;
    if (c.setThrows) {
      // A failed set must leave no half-made steps behind, such as an added meta field without the
      // chunk that was asked for.
      EXPECT_TRUE(doc->IsEqual(before.Get())) << c.path;
    } else {
      // After a successful set the name has to be found again through the same path, also where
      // chunks had to be created on the way.
      EXPECT_EQ(ThrownBy([&] { name = ilk->GetChunkName(doc.Get()); }), "") << c.path;
      EXPECT_EQ(name, "named") << c.path;
    }
  }
}

TEST_F(SnkIlk, TheCheapestChecksComeFirst) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  qvx_CUtilPtr<qvx_CGuiInterfIlk> noConds =
      editor.CreateIlk("ilk_snk", "path_pat = \"*.level\" cond_array =");
  ASSERT_TRUE(ilk && noConds);
  const std::string doc = WriteDoc("rock.mesh", kMeshDoc, qvx_UtilSnkFormatText);
  // No file is opened (nothing is allocated) for a path that does not match, or without conditions.
  const qvx_CUtilStr otherPath((doc + ".other").c_str()), docPath(doc.c_str());
  const std::int64_t allocs = qvx_test::AllocCnt();
  EXPECT_TRUE(ilk->DetectByPath(otherPath).IsNull());
  // rock.mesh does not match *.level, so this ilk also stops at the pattern.
  EXPECT_TRUE(noConds->DetectByPath(docPath).IsNull());
  EXPECT_EQ(qvx_test::AllocCnt(), allocs);
  // A matching path without conditions is claimed even when no file is there.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> found = noConds->DetectByPath(dir.Path("absent.level").c_str());
  EXPECT_EQ(found.Get(), noConds.Get());
  // The file read for detection is freed before the call returns.
  const std::int64_t blocks = qvx_test::LiveBlocks();
  found = ilk->DetectByPath(docPath);
  EXPECT_EQ(found.Get(), ilk.Get());
  EXPECT_EQ(qvx_test::LiveBlocks(), blocks);
}

TEST_F(SnkIlk, NamesAreReadAndSetThroughTheNameField) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  EXPECT_TRUE(ilk->HasChunkName());
  qvx_CUtilPtr<qvx_CUtilSnkChunk> doc = editor.ParseCfg(kMeshDoc, "rock.mesh");
  EXPECT_EQ(ilk->GetChunkName(doc.Get()), "rock");
  ilk->SetChunkName(doc.Get(), "boulder");
  EXPECT_EQ(ilk->GetChunkName(doc.Get()), "boulder");
  // A document without the field gets one.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> bare = editor.ParseCfg("version = 1", "bare.mesh");
  EXPECT_EQ(ilk->GetChunkName(bare.Get()), "");
  ilk->SetChunkName(bare.Get(), "new");
  EXPECT_EQ(ilk->GetChunkName(bare.Get()), "new");
  // Checked before the odd document comes in, so it shows that neither the missing field nor its
  // creation caused a report.
  EXPECT_EQ(Records(), "");
  // A name field that holds no single string: reported by the field access, and no name.
  qvx_CUtilPtr<qvx_CUtilSnkChunk> odd = editor.ParseCfg("header = { name = 1 2 }", "odd.mesh");
  EXPECT_EQ(ilk->GetChunkName(odd.Get()), "");
  EXPECT_EQ(editor.Handler().GetCntOf("util/snk/util_snk_access.not_single_str"), 1);
}

// Each call copies the template. Renaming the first chunk must reach neither the second one nor
// the template, which the third chunk shows by still being "unnamed".
TEST_F(SnkIlk, NewChunksAreIndependentCopiesOfTheTemplate) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  qvx_CUtilPtr<qvx_CUtilSnkChunk> first = ilk->CreateNewChunk();
  qvx_CUtilPtr<qvx_CUtilSnkChunk> second = ilk->CreateNewChunk();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_TRUE(first->IsEqual(second.Get()));
  // The template was checked against the conditions at Init, so a fresh copy is claimed by the ilk
  // that made it.
  EXPECT_EQ(ilk->DetectByChunk(first.Get()).Get(), ilk.Get());
  ilk->SetChunkName(first.Get(), "changed");
  EXPECT_EQ(ilk->GetChunkName(first.Get()), "changed");
  EXPECT_EQ(ilk->GetChunkName(second.Get()), "unnamed");
  EXPECT_EQ(ilk->GetChunkName(ilk->CreateNewChunk().Get()), "unnamed");
  EXPECT_TRUE(ilk->CanCreateNewChunk());
}

TEST_F(SnkIlk, NewFilesHoldTheWholeTemplateInTheConfiguredFormat) {
  for (int format : {qvx_UtilSnkFormatText, qvx_UtilSnkFormatBinary}) {
    std::string cfg = kMeshCfg;
    // The 8 characters replaced are the word binary with its quotes. The round for binary puts the
    // same text back.
    cfg.replace(cfg.find("\"binary\""), 8, format == qvx_UtilSnkFormatText ? "\"text\"" : "\"binary\"");
    qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", cfg);
    ASSERT_TRUE(ilk);
    const std::string fresh = dir.Path("fresh.mesh"), existing = dir.Path("existing.mesh");
    // With 5000 bytes the old file is longer than the new document, so leftovers after the new
    // content would break the read or the comparison. In the second round fresh.mesh exists too,
    // left by the first.
    ASSERT_TRUE(qvx_test::WriteFile(existing, std::string(5000, 'x')));
    ilk->CreateNewFile(fresh.c_str());
    ilk->CreateNewFile(existing.c_str());
    EXPECT_TRUE(ilk->CanCreateNewFile());
    for (const std::string &path : {fresh, existing}) {
      // Starts with a value other than the expected formats, so a read that does not set it is
      // noticed.
      int readFormat = -1;
      qvx_CUtilPtr<qvx_CUtilSnkChunk> written = ReadDoc(path, &readFormat);
      ASSERT_TRUE(written) << path;
      EXPECT_EQ(readFormat, format);
      // Comparing with a new chunk covers the whole template, including the field lods, which has
      // no values and could easily be lost in writing.
      EXPECT_TRUE(written->IsEqual(ilk->CreateNewChunk().Get()));
    }
    EXPECT_EQ(dir.ListNames(), "existing.mesh fresh.mesh");
    EXPECT_EQ(Records(), "");
  }
}

TEST_F(SnkIlk, FailedWriteLeavesTheExistingFileAsItWasAndNamesThePath) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  const std::string target = dir.Path("old.mesh");
  // The points 0 to 4 stand for open, write, flush, sync and rename. Each round restores the file
  // and clears the handler, so that its checks concern one failure alone.
  for (int point = 0; point < 5; ++point) {
    ASSERT_TRUE(qvx_test::WriteFile(target, "the user's mesh"));
    editor.Handler().Clear();
    qvx_CUtilFileFaults faults;
    faults.failOpen = point == 0;
    faults.failWriteAt = point == 1 ? 1 : 0;
    faults.failFlush = point == 2;
    faults.failSync = point == 3;
    faults.failRename = point == 4;
    {
      // Ends with the block, so the faults no longer act when the target is read back below.
      qvx_CUtilFileFaultScope scope(faults);
      ilk->CreateNewFile(target.c_str());
    }
    EXPECT_EQ(qvx_test::ReadFile(target), "the user's mesh") << point;
    EXPECT_EQ(dir.ListNames(), "old.mesh") << point;
    ASSERT_GE(editor.Handler().GetCnt(qvx_UtilMsgSevError), 1) << point;
    const std::string report = editor.Handler().GetRecords()[0].msg.FormatReport(2).GetStr();
    // The new file is written from the template in memory and no second file is involved. At each
    // of the five points, including the failed open, the first report has to name the target.
    EXPECT_NE(report.find("old.mesh"), std::string::npos) << report;
  }
}

// The missing template has to be noticed before the target is opened for writing. Otherwise the
// new path would gain an empty file or the old one would lose its bytes.
TEST_F(SnkIlk, WithoutATemplateNoFileAppearsAndNoneIsTruncated) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", "cond_array =");
  ASSERT_TRUE(ilk);
  const std::string fresh = dir.Path("fresh.mesh"), existing = dir.Path("existing.mesh");
  ASSERT_TRUE(qvx_test::WriteFile(existing, "old bytes"));
  ilk->CreateNewFile(fresh.c_str());
  ilk->CreateNewFile(existing.c_str());
  EXPECT_EQ(qvx_test::ReadFile(existing), "old bytes");
  EXPECT_EQ(dir.ListNames(), "existing.mesh");
  // One error from each of the two calls: asking for a file that cannot be made is reported
  // whether or not the target exists.
  EXPECT_EQ(editor.Handler().GetCnt(qvx_UtilMsgSevError), 2);
}

// Each call gives a new editor that has been initialised once, with the ilk's environment and the
// configured prop_param.
TEST_F(SnkIlk, PropertyEditorsAreMadeAndInitialisedEachCall) {
  qvx_CUtilPtr<qvx_CGuiInterfIlk> ilk = editor.CreateIlk("ilk_snk", kMeshCfg);
  ASSERT_TRUE(ilk);
  qvx_CUtilPtr<qvx_CGuiInterfProp> first = ilk->CreateProp(), second = ilk->CreateProp();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.Get(), second.Get());
  for (qvx_CGuiInterfProp *prop : {first.Get(), second.Get()}) {
    auto *generic = dynamic_cast<qvx_CEditorGenericProp *>(prop);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->GetInitCnt(), 1);
    EXPECT_EQ(generic->GetEnv(), &editor.Env());
    ASSERT_NE(generic->GetParam(), nullptr);
    EXPECT_NE(generic->GetParam()->FindField("page"), nullptr);
  }
  // prop_ident without prop_param is allowed. The property editor is still made, and it gets a
  // null parameter, not an empty chunk, so its Init has to cope with that.
  qvx_CUtilPtr<qvx_CGuiInterfIlk> bare = editor.CreateIlk("ilk_snk", "prop_ident = \"prop_generic\" cond_array =");
  qvx_CUtilPtr<qvx_CGuiInterfProp> noParam = bare->CreateProp();
  ASSERT_TRUE(noParam);
  EXPECT_EQ(dynamic_cast<qvx_CEditorGenericProp *>(noParam.Get())->GetParam(), nullptr);

  qvx_CUtilPtr<qvx_CGuiInterfIlk> unknown =
      editor.CreateIlk("ilk_snk", "desc = \"U\" prop_ident = \"prop_nonesuch\" cond_array =");
  // Cleared after the ilk is created, so that the record compared below must come from CreateProp.
  editor.Handler().Clear();
  EXPECT_TRUE(unknown->CreateProp().IsNull());
  // The location 1:8 is the desc value, the info of the ilk, and not the place of prop_ident,
  // which stands further along the line.
  EXPECT_EQ(Records(), "comp/comp_suppl.unknown_ident@cfg.snk:1:8 ");
}

// A chunk of kind "level" also has one header chunk and would satisfy both children, so the order
// decides for Level. The mesh document fails the first child's pattern and goes to AnyHeader. A
// chunk without a header fails both, and the multi answers null.
TEST_F(SnkIlk, MultiIlkAnswersItsFirstSnkChildThatClaimsAChunk) {
  const std::string cfg = std::string("child_array = { ident = \"ilk_snk\" param = { desc = \"Level\" cond_array = ") +
                          "{ field_path = \"header/kind\" str_cond_pat = \"level\" } } }\n" +
                          "{ ident = \"ilk_snk\" param = { desc = \"AnyHeader\" cond_array = " +
                          "{ field_path = \"header\" chunk_cnt = 1 } } }\n";
  qvx_CUtilPtr<qvx_CGuiInterfIlk> root = editor.CreateIlk("ilk_multi", cfg);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->DetectByChunk(editor.ParseCfg("header = { kind = \"level\" }").Get())->GetDesc(), "Level");
  EXPECT_EQ(root->DetectByChunk(editor.ParseCfg(kMeshDoc).Get())->GetDesc(), "AnyHeader");
  EXPECT_TRUE(root->DetectByChunk(editor.ParseCfg("version = 1").Get()).IsNull());
}

}  // namespace
