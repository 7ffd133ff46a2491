// The snk binary format. Internal to quorvex_util; the reader and the writer follow it.
//
//   document  signature, version, the root chunk, and nothing after it
//   signature 8 bytes: 0x89 'S' 'N' 'K' 0x0D 0x0A 0x1A 0x0A. The first byte can never begin a
//             text document (it is no ASCII character and no UTF-8 lead byte), so a reader tells
//             the formats apart by it; the line-end bytes show a transfer that rewrote them.
//   version   1 byte: 1
//   chunk     its number of fields (varint), then the fields
//   field     name, kinds, and for each kind present, in the order int, float, string, chunk:
//             its number of values (varint, at least 1), then the values
//   name      a varint n: below the number of names met so far, the n-th of them (0-based);
//             equal to it, a new name follows, as a varint length and the bytes, and takes that
//             number. A name is a text-format name.
//   kinds     1 byte: bit 0 ints, bit 1 floats, bit 2 strings, bit 3 chunks; the others are 0
//   int       4 bytes, little-endian two's complement
//   float     8 bytes, little-endian IEEE 754 binary64 (every bit kept: -0.0, nan payloads)
//   string    a varint length, then the bytes (any bytes)
//   varint    unsigned LEB128, at most 5 bytes, below 2^31
//
// Chunks nest at most qvx_UtilSnkMaxDepth deep. A binary document has no lines: its chunks,
// fields and values stand at {0, 0}, so that their infos are the source alone.
#pragma once

#include <cstdint>

enum {
  qvx_UtilSnkBinarySignatureLen = 8,
  qvx_UtilSnkBinaryVersion = 1,
  qvx_UtilSnkBinaryKindInts = 1,
  qvx_UtilSnkBinaryKindFloats = 2,
  qvx_UtilSnkBinaryKindStrs = 4,
  qvx_UtilSnkBinaryKindChunks = 8,
};

inline const char *qvx_UtilSnkBinarySignature() { return "\x89SNK\r\n\x1A\n"; }

// Whether data is to be read as binary: it begins with the signature's first byte (a document
// cut short inside the signature is a truncated binary one, not a text one).
inline bool qvx_UtilSnkBinaryMayBe(const char *data, int size) {
  return size > 0 && static_cast<unsigned char>(data[0]) == 0x89;
}
