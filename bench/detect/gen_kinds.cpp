// gen_kinds CONFIG COPIES OUT: the editor configuration CONFIG with its kinds COPIES times over,
// written to OUT, for timing detection against the number of kinds. Every copy of a kind takes
// the same files as the original (its description, and those of the kinds nested in it, get
// " COPY-N"), so the originals claim what they did and the files they do not claim are tried by
// every copy: the example's 13 kinds 8 times over make the 104 of an editor with many families
// of kinds that share their patterns. The resource
// folders are made absolute, so that OUT may lie anywhere.

#include <cstdio>
#include <filesystem>
#include <string>

#include "quorvex_util/util_file.h"
#include "quorvex_util/util_msg_handler.h"
#include "quorvex_util/util_snk_work.h"

namespace {

namespace fs = std::filesystem;

qvx_CUtilSnkField *FieldOf(qvx_CUtilSnkChunk *chunk, const char *name) { return chunk ? chunk->FindField(name) : nullptr; }

qvx_CUtilSnkChunk *ChunkOf(qvx_CUtilSnkChunk *chunk, const char *name) {
  qvx_CUtilSnkField *field = FieldOf(chunk, name);
  return field && field->GetChunkCnt() > 0 ? field->GetChunkAt(0) : nullptr;
}

// Appends suffix to the description of kind and of every kind nested in it (a family of kinds
// under a multi kind).
void Rename(qvx_CUtilSnkChunk *kind, const std::string &suffix) {
  qvx_CUtilSnkChunk *param = ChunkOf(kind, "param");
  qvx_CUtilSnkField *desc = FieldOf(param, "desc");
  if (desc && desc->GetStrCnt() == 1) {
    const std::string text = std::string(desc->GetStrAt(0).GetStr()) + suffix;
    desc->RemoveAllVals();
    desc->AddStr(text.c_str());
  }
  if (qvx_CUtilSnkField *children = FieldOf(param, "child_array"))
    for (int i = 0; i < children->GetChunkCnt(); ++i) Rename(children->GetChunkAt(i), suffix);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_kinds CONFIG COPIES OUT\n");
    return 2;
  }
  const int copies = std::stoi(argv[2]);
  const qvx_CUtilPtr<qvx_CUtilMsgHandler> handler(new qvx_CUtilMsgHandler);
  const qvx_CUtilPtr<qvx_CUtilStream> in(new qvx_CUtilCachedFile(handler.Get(), "", "", argv[1], qvx_UtilFileRead | qvx_UtilFileMustExist, -1));
  const qvx_CUtilPtr<qvx_CUtilSnkChunk> cfg = qvx_CUtilSnkWork::ReadStreamSimple(handler.Get(), "", in.Get(), false);
  qvx_CUtilSnkField *children = FieldOf(ChunkOf(ChunkOf(cfg.Get(), "root"), "param"), "child_array");
  if (!children) {
    std::fprintf(stderr, "gen_kinds: %s has no root/param/child_array\n", argv[1]);
    return 1;
  }
  const int top = children->GetChunkCnt();
  for (int copy = 2; copy <= copies; ++copy) {
    for (int i = 0; i < top; ++i) {
      const qvx_CUtilPtr<qvx_CUtilSnkChunk> kind = qvx_CUtilSnkWork::CreateChunkCopy(children->GetChunkAt(i));
      Rename(kind.Get(), " COPY-" + std::to_string(copy));
      children->AddChunk(kind.Get());
    }
  }
  const fs::path folder = fs::absolute(fs::u8path(argv[1])).parent_path();
  if (qvx_CUtilSnkField *res = FieldOf(cfg.Get(), "res_folder_array"))
    for (int i = 0; i < res->GetChunkCnt(); ++i)
      if (qvx_CUtilSnkField *path = FieldOf(res->GetChunkAt(i), "path")) {
        const std::string abs = (folder / fs::u8path(path->GetStrAt(0).GetStr())).generic_u8string();
        path->RemoveAllVals();
        path->AddStr(abs.c_str());
      }
  const qvx_CUtilPtr<qvx_CUtilStream> out(new qvx_CUtilDestFile(handler.Get(), "", "", argv[3], true, -1));
  if (!qvx_CUtilSnkWork::WriteStream(handler.Get(), "", out.Get(), false, qvx_UtilSnkFormatText, cfg.Get()) ||
      !out->Close())
    return 1;
  std::printf("gen_kinds: %d copies of the kinds of %s in %s\n", copies, argv[1], argv[3]);
  return 0;
}
