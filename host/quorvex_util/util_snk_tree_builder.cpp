/*
 * Creates the store with its first room and, at the end, closes whatever chunks are still open so
 * that the root is complete.
 */
#include "quorvex_util/util_snk_tree_builder.h"

qvx_CUtilSnkTreeBuilder::qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, int sizeHint)
    : m_store(qvx_CUtilSnkStore::Create(source, true)), m_recentNames{}, m_serialCnt(0), m_toDirect(false), m_fieldOpen(false) {
  Aim(false);
  try {
    m_store->ReserveFor(sizeHint);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the store is released here.
    m_store->Release();
    throw;
  }
}

qvx_CUtilSnkTreeBuilder::~qvx_CUtilSnkTreeBuilder() { m_store->Release(); }

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTreeBuilder::Finish() {
  while (m_frames.cnt > 0) CloseChunk();
  // The root closed last.
  return m_store->FinishBuilding(m_store->m_chunks.cnt - 1);
}
