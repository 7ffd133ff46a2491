/*
 * Finds the format and data chunks of a WAV file held in memory, then reduces the samples to a low
 * and a high per bucket. qvx_EditorWaveformView walks the chunks in whatever order they come,
 * checks the format, and only then has Sample read the bytes: the checks keep Sample to the sizes
 * it knows and the divisions off zero. out is filled at the end, after the last check.
 */
#include "editor/node/editor_view_waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "editor/node/editor_view_bytes.h"

namespace {

// The sample at p, of bits bits, in -1..1.
double Sample(const unsigned char *p, int bits, bool isFloat) {
  if (isFloat) {
    float value;
    std::memcpy(&value, p, sizeof value);
    return std::isfinite(value) ? std::max(-1.0, std::min(1.0, static_cast<double>(value))) : 0.0;
  }
  switch (bits) {
    case 8: return (p[0] - 128) / 128.0;  // 8-bit WAV samples are unsigned
    case 16: return static_cast<std::int16_t>(p[0] | p[1] << 8) / 32768.0;
    case 24: {
      // The 24 bits go to the top of the word and are shifted back down, which copies the sign:
      // bytes 00 00 80 become -8388608, so -1.0.
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8);
      return (v >> 8) / 8388608.0;
    }
    default: {
      const std::int32_t v =
          static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
      return v / 2147483648.0;
    }
  }
}

double Rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

}  // namespace

void qvx_EditorWaveformView(std::string_view b, qvx_CEditorWaveform &out, std::string &error) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
    error = "This is not a WAV file (no RIFF WAVE header).";
    return;
  }
  std::uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  std::size_t dataAt = 0, dataLen = 0;
  bool haveFmt = false, haveData = false;
  // A chunk is a four-byte name, a four-byte length and a body; the walk ends once both wanted
  // chunks are found.
  for (std::size_t at = 12; at + 8 <= b.size() && !(haveFmt && haveData);) {
    const std::uint32_t len = qvx_EditorLe32(b, at + 4);
    const std::size_t body = at + 8;
    if (len > b.size() - body) {
      // A data chunk cut short still shows what is there; any other is broken.
      if (b.compare(at, 4, "data") != 0) break;
    }
    const std::size_t have = std::min<std::size_t>(len, b.size() - body);
    if (b.compare(at, 4, "fmt ") == 0 && have >= 16) {
      format = qvx_EditorLe16(b, body);
      channels = qvx_EditorLe16(b, body + 2);
      rate = qvx_EditorLe32(b, body + 4);
      bits = qvx_EditorLe16(b, body + 14);
      // The two bytes read at 24 need a chunk of at least 26.
      if (format == 0xFFFE && have >= 26) format = qvx_EditorLe16(b, body + 24);  // the extensible format's subformat
      haveFmt = true;
    } else if (b.compare(at, 4, "data") == 0) {
      dataAt = body;
      dataLen = have;
      haveData = true;
    }
    at = body + have + (have & 1);  // chunks are padded to even sizes
  }
  if (!haveFmt || !haveData) {
    error = "The WAV file lacks its format or its data chunk, or a chunk runs past the end of the file.";
    return;
  }
  const bool isFloat = format == 3 && bits == 32;
  if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) {
    error = "The WAV file's samples are in a format the editor does not draw (format " + std::to_string(format) +
            ", " + std::to_string(bits) + " bits); PCM of 8, 16, 24 or 32 bits and 32-bit float are drawn.";
    return;
  }
  if (channels == 0 || channels > 64 || rate == 0) {
    error = "The WAV file's format chunk names " + std::to_string(channels) + " channels at " + std::to_string(rate) +
            " Hz.";
    return;
  }
  // Here bits is at least 8 and channels at least 1, so a frame is never empty. 16-bit stereo
  // takes 4 bytes a frame, and 10 bytes of data give 2 frames, the incomplete rest dropped.
  const std::size_t frameBytes = channels * (bits / 8);
  const std::size_t frames = dataLen / frameBytes;
  const std::size_t buckets = std::min<std::size_t>(frames, qvx_EditorWaveformBuckets);
  std::vector<qvx_CEditorWavePeak> peaks;
  peaks.reserve(buckets);
  const unsigned char *data = reinterpret_cast<const unsigned char *>(b.data()) + dataAt;
  for (std::size_t k = 0; k < buckets; ++k) {
    // With no more buckets than frames, each run holds at least one frame: 1000 frames in 600
    // buckets give 0 to 1, then 1 to 3. No frames means no buckets, so the loop never divides by
    // zero.
    const std::size_t from = k * frames / buckets, to = (k + 1) * frames / buckets;
    // Samples lie in -1..1, so the first one sets both.
    double low = 1.0, high = -1.0;
    for (std::size_t f = from; f < to; ++f)
      for (std::size_t c = 0; c < channels; ++c) {
        const double v = Sample(data + f * frameBytes + c * (bits / 8), static_cast<int>(bits), isFloat);
        low = std::min(low, v);
        high = std::max(high, v);
      }
    peaks.push_back(qvx_CEditorWavePeak{Rounded(low), Rounded(high)});
  }
  out.sampleRate = rate;
  out.channels = channels;
  out.bits = bits;
  out.frames = frames;
  out.seconds = static_cast<double>(frames) / rate;
  out.peaks = std::move(peaks);
}
