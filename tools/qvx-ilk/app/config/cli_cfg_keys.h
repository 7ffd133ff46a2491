// qvx_CCliCfgKeys: which key of a configuration stands at a place in its text, so that a report
// located there can name the key it is about. A key is given as a field path: the field names
// from the configuration's top joined with '/', and a chunk's 0-based index among its field's
// chunk values where the field has more than one ("root/param/child_array[2]/param/desc"), the
// form that field access takes. A field stands where its name is and where each of its values
// is, a chunk value at its opening brace; the top chunk stands at the start of the text.
//
// A binary configuration has no lines, and so no keys by place.
//
//   qvx_CCliCfgKeys keys(session.GetCfg());
//   std::string key;
//   if (keys.FieldAt(7, 13, key)) ...
#pragma once

#include <map>
#include <string>
#include <utility>

class qvx_CUtilSnkChunk;

class qvx_CCliCfgKeys {
 public:
  // cfg: the configuration's tree; null knows no keys.
  explicit qvx_CCliCfgKeys(const qvx_CUtilSnkChunk *cfg);

  // The path of the field whose name or value is at line and col (a chunk value: with its index).
  bool FieldAt(int line, int col, std::string &path) const;
  // The path of the chunk whose brace is at line and col; empty for the top chunk.
  bool ChunkAt(int line, int col, std::string &path) const;

 private:
  using Place = std::pair<int, int>;
  void AddChunk(const qvx_CUtilSnkChunk *chunk, const std::string &path);

  std::map<Place, std::string> m_fields;
  std::map<Place, std::string> m_chunks;
};
