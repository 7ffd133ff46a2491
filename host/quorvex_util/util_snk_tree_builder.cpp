#include "quorvex_util/util_snk_tree_builder.h"

#include <climits>
#include <cstring>
#include <new>

qvx_CUtilSnkTreeBuilder::qvx_CUtilSnkTreeBuilder(const qvx_CUtilStr &source, bool withPos, int sizeHint)
    : m_store(qvx_CUtilSnkStore::Create(source, withPos)), m_recentNames{}, m_withPos(withPos), m_serialCnt(0) {
  Aim(false);
  try {
    // Room for what a document of that size typically holds (with some to spare), so that the
    // arrays of a large one are not copied over and over as they grow; a binary document packs
    // about twice as much into a byte as a text one. Room that is never used is never touched.
    const int size = sizeHint > 0 ? sizeHint : 0;
    const int per = withPos ? 2 : 1;  // bytes of a text document for a byte of a binary one
    qvx_CUtilSnkStore &store = *m_store;
    store.m_chunks.Reserve(size / (100 * per) + 2);
    store.m_fields.Reserve(size / (20 * per) + 2);
    store.m_chunkFields.Reserve(size / (20 * per) + 1);
    store.m_chunkVals.Reserve(size / (100 * per) + 1);
    store.m_ints.Reserve(size / (16 * per) + 1);
    store.m_floats.Reserve(size / (16 * per) + 1);
    store.m_texts.Reserve(size / (48 * per) + 1);
    store.m_bytes.Reserve(size / (3 * per) + 1);
    if (withPos) {
      store.m_chunkPos.Reserve(size / 200 + 2);
      store.m_fieldPos.Reserve(size / 40 + 2);
      store.m_intPos.Reserve(size / 32 + 1);
      store.m_floatPos.Reserve(size / 32 + 1);
      store.m_strPos.Reserve(size / 96 + 1);
    }
  } catch (...) {
    m_store->Release();
    throw;
  }
}

qvx_CUtilSnkTreeBuilder::~qvx_CUtilSnkTreeBuilder() { m_store->Release(); }

qvx_CUtilPtr<qvx_CUtilSnkChunk> qvx_CUtilSnkTreeBuilder::Finish() {
  while (m_frames.cnt > 0) CloseChunk();
  qvx_CUtilSnkStore &store = *m_store;
  // The records that close the arrays, so that every count is the next record's start less
  // its own.
  store.m_chunks.Push(qvx_CUtilSnkStore::ChunkRec{store.m_chunkFields.cnt});
  qvx_CUtilSnkStore::FieldRec end;
  end.name = 0;
  end.first[qvx_CUtilSnkStore::kInts] = store.m_ints.cnt;
  end.first[qvx_CUtilSnkStore::kFloats] = store.m_floats.cnt;
  end.first[qvx_CUtilSnkStore::kStrs] = store.m_texts.cnt;
  end.first[qvx_CUtilSnkStore::kChunks] = store.m_chunkVals.cnt;
  store.m_fields.Push(end);
  store.m_names.DropLookup();
  return store.MakeChunk(store.GetRootRec());
}
