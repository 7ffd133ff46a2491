// The "waveform" view: a WAV file's samples drawn as a waveform. out gets the format (sample
// rate, channels, bits), the length (frames, seconds) and the peaks: at most
// qvx_EditorWaveformBuckets pairs of the lowest and highest sample in -1..1 (rounded to 0.001),
// each over an equal run of frames and every channel. PCM of 8, 16, 24 or 32 bits and 32-bit
// float are read (also in the extensible format); anything else, and a file whose chunks run past
// its end, sets error instead and leaves out as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int qvx_EditorWaveformBuckets = 600;

struct qvx_CEditorWavePeak {
  double low;
  double high;
};

struct qvx_CEditorWaveform {
  std::uint32_t sampleRate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
  std::size_t frames = 0;
  double seconds = 0;
  std::vector<qvx_CEditorWavePeak> peaks;
};

void qvx_EditorWaveformView(std::string_view bytes, qvx_CEditorWaveform &out, std::string &error);
