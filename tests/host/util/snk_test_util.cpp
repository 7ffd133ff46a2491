/*
 * Moves snk trees to bytes and back in memory, and makes random trees to feed that round trip.
 * RandomTree fills a root through the recursive Fill, Write turns a tree into bytes, Read parses
 * bytes again, and Show gives a compact text for comparing or printing. The random choices draw on
 * the caller's generator, so the same seed repeats a tree with the same library. FirstReport
 * condenses a handler's first record into a string that a test can compare.
 */
#include "snk_test_util.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "quorvex_util/util_mem_stream.h"
#include "quorvex_util/util_snk_work.h"

namespace snk_test {

// The size is passed along with the pointer, so bytes after a zero byte are read too; it must fit
// an int.
qvx_CUtilPtr<qvx_CUtilSnkChunk> Read(const std::string &bytes, qvx_CUtilMsgHandler *handler, bool keepPartial,
                                     int *formatCode) {
  return qvx_CUtilSnkWork::ReadMem(handler, kSource, bytes.data(), static_cast<int>(bytes.size()), keepPartial,
                                   formatCode);
}

// What reached the stream is returned even when writing failed, so a caller that cares must pass
// ok.
std::string Write(qvx_CUtilSnkChunk *chunk, int formatCode, bool compact, qvx_CUtilMsgHandler *handler, bool *ok) {
  qvx_CUtilPtr<qvx_CUtilMemStream> stream(new qvx_CUtilMemStream(handler, "out.snk"));
  const bool written = qvx_CUtilSnkWork::WriteStream(handler, "test:1:1", stream.Get(), compact, formatCode, chunk);
  if (ok) *ok = written;
  // A stream without data may give a null pointer, from which a std::string must not be built.
  return std::string(stream->GetData() ? stream->GetData() : "", static_cast<std::size_t>(stream->GetSize()));
}

std::string Show(qvx_CUtilSnkChunk *chunk) {
  if (!chunk) return "<null>";
  return Write(chunk, qvx_UtilSnkFormatText, true);
}

namespace {

// Both bounds are included. The callers write the last index of their tables as a number, so a
// table that grows or shrinks needs its bound changed with it.
int Pick(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

std::int32_t RandomInt(std::mt19937 &rng) {
  static const std::int32_t kEdges[] = {0, 1, -1, INT_MAX, INT_MIN, 0x7FFF, -0x8000, 10, 1000000};
  // One time in three an edge value; otherwise all 32 bits of the generator, negative numbers
  // included.
  if (Pick(rng, 0, 2) == 0) return kEdges[Pick(rng, 0, 8)];
  return static_cast<std::int32_t>(rng());
}

double RandomFloat(std::mt19937 &rng) {
  const double kEdges[] = {0.0,
                           -0.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           DBL_MAX,
                           DBL_MIN,
                           0.1,
                           1e21,
                           123.0,
                           -5e-324,
                           1.0 / 3.0};
  switch (Pick(rng, 0, 3)) {
    case 0:
      return kEdges[Pick(rng, 0, 13)];
    case 1:
      // Eighths are exact in binary, so these have short decimal texts, such as 12.125.
      return Pick(rng, -100000, 100000) / 8.0;
    case 2: {
      // Any bit pattern but a nan (whose payload text does not keep).
      std::uint64_t bits = (static_cast<std::uint64_t>(rng()) << 32) | rng();
      double value;
      // Copying the bytes is the defined way to read an integer's bits as a double.
      std::memcpy(&value, &bits, sizeof value);
      return std::isnan(value) ? 2.5 : value;
    }
    default:
      return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }
}

std::string RandomStr(std::mt19937 &rng, bool zeroBytes) {
  // Besides characters that need escaping and valid UTF-8 of two to four bytes, there are broken
  // sequences: a lone FF, a cut C3, a surrogate and an overlong form.
  static const char *const kPieces[] = {"a", "mesh", " ", "\"", "\\", "\n", "\t", "\r", "\x01", "\x7F", "\xC3\xA9",
                                        "\xE2\x82\xAC", "\xF0\x9F\x99\x82", "\xFF", "\xC3", "\xED\xA0\x80", "#", "{}",
                                        "x = 1", "\xE0\x80\x80"};
  std::string str;
  const int cnt = Pick(rng, 0, 6);
  for (int i = 0; i < cnt; ++i) str += kPieces[Pick(rng, 0, 19)];
  // Added in about a quarter of the strings, at any place including the end. It is inserted as a
  // char, since appending a literal would stop at the zero.
  if (zeroBytes && Pick(rng, 0, 3) == 0) str.insert(str.begin() + Pick(rng, 0, static_cast<int>(str.size())), '\0');
  return str;
}

void Fill(qvx_CUtilSnkChunk *chunk, std::mt19937 &rng, const TreeShape &shape, int depth) {
  static const char *const kNames[] = {"desc", "a", "_x", "lods", "path_pat", "Value9", "n", "truex", "infinity", "k"};
  const int fieldCnt = Pick(rng, 0, shape.maxFields);
  for (int f = 0; f < fieldCnt; ++f) {
    std::string name = kNames[Pick(rng, 0, 9)];
    // Half of the names get the field's number. The others can come up twice in a chunk, so
    // ObtainField may be asked for a name it has already given.
    if (Pick(rng, 0, 1)) name += std::to_string(f);
    qvx_CUtilSnkField *field = chunk->ObtainField(name.c_str());
    const int valCnt = Pick(rng, 0, shape.maxVals);
    for (int v = 0; v < valCnt; ++v) {
      // Chunks are drawn only above the depth limit, which ends the recursion. With maxDepth 1 the
      // root may hold chunks, but those hold only plain values.
      switch (Pick(rng, 0, depth < shape.maxDepth ? 3 : 2)) {
        case 0:
          field->AddInt(RandomInt(rng));
          break;
        case 1:
          field->AddFloat(RandomFloat(rng));
          break;
        case 2: {
          const std::string str = RandomStr(rng, shape.zeroBytes);
          // The explicit size keeps a zero byte and what follows it.
          field->AddStr(qvx_CUtilStr(str.data(), static_cast<int>(str.size())));
          break;
        }
        default: {
          qvx_CUtilPtr<qvx_CUtilSnkChunk> value(new qvx_CUtilSnkChunk);
          // Filled before it is added, so the field receives a finished chunk.
          Fill(value.Get(), rng, shape, depth + 1);
          field->AddChunk(value.Get());
          break;
        }
      }
    }
  }
}

}  // namespace

qvx_CUtilPtr<qvx_CUtilSnkChunk> RandomTree(std::mt19937 &rng, const TreeShape &shape) {
  qvx_CUtilPtr<qvx_CUtilSnkChunk> root(new qvx_CUtilSnkChunk);
  Fill(root.Get(), rng, shape, 0);
  return root;
}

qvx_CUtilPtr<qvx_CEditorMsgHandler> NewHandler() {
  return qvx_CUtilPtr<qvx_CEditorMsgHandler>(new qvx_CEditorMsgHandler(nullptr));
}

std::string FirstReport(const qvx_CEditorMsgHandler &handler) {
  if (handler.GetRecords().empty()) return "none";
  const qvx_CUtilMsg &msg = handler.GetRecords().front().msg;
  // Gives "ident @ info" for the first record only; later ones are not looked at.
  return std::string(msg.m_ident.GetStr()) + " @ " + msg.GetInfo(0).GetStr();
}

}  // namespace snk_test
