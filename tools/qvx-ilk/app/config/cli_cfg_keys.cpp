/*
 * Flattens a configuration tree into two maps from line and column to key path, filled by one
 * recursive walk in the constructor. Lookups then search only the maps and do not touch the tree.
 */
#include "config/cli_cfg_keys.h"

#include "cli_context.h"
#include "quorvex_util/util_snk_chunk.h"

qvx_CCliCfgKeys::qvx_CCliCfgKeys(const qvx_CUtilSnkChunk *cfg) {
  if (cfg) AddChunk(cfg, std::string());
}

bool qvx_CCliCfgKeys::FieldAt(int line, int col, std::string &path) const {
  // Only the exact recorded place matches, so a column inside a name finds nothing, and path is
  // then left unchanged.
  const auto found = m_fields.find(Place(line, col));
  if (found == m_fields.end()) return false;
  path = found->second;
  return true;
}

bool qvx_CCliCfgKeys::ChunkAt(int line, int col, std::string &path) const {
  const auto found = m_chunks.find(Place(line, col));
  if (found == m_chunks.end()) return false;
  path = found->second;
  return true;
}

void qvx_CCliCfgKeys::AddChunk(const qvx_CUtilSnkChunk *chunk, const std::string &path) {
  // A chunk value stands for the field that holds it, at that index.
  const qvx_CUtilSnkPos pos = chunk->GetPos();
  if (pos.line > 0) {
    m_chunks.emplace(Place(pos.line, pos.col), path);
    // The top chunk's empty path goes into m_chunks alone, so FieldAt does not answer with it.
    if (!path.empty()) m_fields.emplace(Place(pos.line, pos.col), path);
  }
  for (int i = 0; i < chunk->GetFieldCnt(); ++i) {
    const qvx_CUtilSnkField *field = chunk->GetFieldAt(i);
    const std::string fieldPath = (path.empty() ? std::string() : path + "/") + qvx_CliStdOf(field->GetName());
    const auto add = [&](qvx_CUtilSnkPos at) {
      // emplace keeps the path first recorded for a place; a later one does not replace it.
      if (at.line > 0) m_fields.emplace(Place(at.line, at.col), fieldPath);
    };
    add(field->GetPos());
    for (int k = 0; k < field->GetIntCnt(); ++k) add(field->GetIntPos(k));
    for (int k = 0; k < field->GetFloatCnt(); ++k) add(field->GetFloatPos(k));
    for (int k = 0; k < field->GetStrCnt(); ++k) add(field->GetStrPos(k));
    const int chunkCnt = field->GetChunkCnt();
    // A single chunk value keeps the plain path, such as "root/param"; with three, they become
    // "root/param[0]" to "root/param[2]", and the fields below build on that.
    for (int k = 0; k < chunkCnt; ++k)
      AddChunk(field->GetChunkAt(k), chunkCnt > 1 ? fieldPath + "[" + std::to_string(k) + "]" : fieldPath);
  }
}
