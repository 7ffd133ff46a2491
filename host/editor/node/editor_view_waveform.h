// The "waveform" view: a WAV file's samples drawn as a waveform. Added to out: "sample_rate",
// "channels", "bits", "frames", "seconds", and "peaks", at most qvx_EditorWaveformBuckets pairs
// [min, max] in -1..1, each over an equal run of frames and every channel. PCM of 8, 16, 24 or
// 32 bits and 32-bit float are read (also in the extensible format); anything else, and a file
// whose chunks run past its end, sets error instead.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

constexpr int qvx_EditorWaveformBuckets = 600;

void qvx_EditorWaveformView(std::string_view bytes, nlohmann::ordered_json &out, std::string &error);
