// The encoder's arguments for the three quality presets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chunk_plan.h"

namespace skellivar {

inline constexpr int kPresetCount = 3;

// The preset selector's entries, item index 0, 1 and 2.
inline constexpr std::array<const char*, kPresetCount> kPresetNames = {
    "High Quality - Wii Best Quality - 848x480, MJPEG, 10 Mbit/s, 24 fps - "
    "PCM, 1536 Kbit/s, 48 kHz",
    "Standard Quality - Wii TV Set - 720x480, MJPEG, 8 Mbit/s, 24 fps - PCM, 1536 Kbit/s, 48 kHz",
    "Low Quality - Wii VGA - 640x480, MJPEG, 5 Mbit/s, 24 fps - PCM, 1411 Kbit/s, 44.1 kHz",
};

// The preset's arguments with the two paths put in place of %SOURCE% and %DEST% (letters of
// the placeholders compared without regard to case): the template is split at blanks outside
// double quotes, the quotes are dropped, and the placeholders are replaced inside each argument,
// so every path reaches the encoder as exactly one argument whatever characters it holds.
std::vector<std::string> EncoderArgumentList(int preset, const std::string& source,
                                             const std::string& dest);

// The largest file a FAT file system holds (4 GiB - 1 bytes): a Wii plays from such SD cards.
inline constexpr std::int64_t kLargestCardFile = 4294967295;

// The bytes one second of output takes at the preset's own rates: the video bit rate and the
// 16-bit sound samples of all channels, as the preset's arguments give them. Ordinary films
// stay close to it.
std::int64_t NominalBytesPerSecond(int preset);

// How many seconds of output fit in one part at the preset's nominal rate, with a tenth to spare
// for detail the rate control lets through: a film of the length that fits comes out as one
// file. A part may still outgrow a card when the picture is far more detailed than a film's.
int PartSeconds(int preset);

// The most bytes one second of output takes at each preset, whatever the picture: full-detail
// noise at the encoder's finest quantiser, which its rate control reaches whenever it has saved
// bits on simpler pictures before (8.35, 8.31 and 8.21 MB/s measured with both encoder builds),
// plus a fifth for pictures that code worse than noise and for the container.
inline constexpr std::array<std::int64_t, kPresetCount> kMostBytesPerSecond = {
    10'030'000, 9'970'000, 9'850'000};

// How many seconds of output fit in one part at the preset whatever the picture: the length for
// converting again an output whose parts of PartSeconds() outgrew a card. The segment muxer cuts
// at the first frame after the length, so a part may run one frame longer.
int WorstCasePartSeconds(int preset);

// The length of each part of a source of `duration_seconds` (0: unknown) in parts of at most
// `longest_part_seconds`: as few parts as hold it, all of about one length (a 44-minute film in
// two of 22 minutes, not 43 and 1). Each is a second longer than an even share, so that the
// fraction of a second the whole seconds leave out never makes a part of its own.
int EvenPartSeconds(int duration_seconds, int longest_part_seconds);

// The preset's arguments writing the output as consecutive parts of `part_seconds` each, through
// the encoder's segment muxer: `part_pattern` names the parts with "%d" where the part's number
// (from 1) goes, and with every other "%" doubled. Each part is a whole AVI whose timestamps start
// at zero.
std::vector<std::string> PartedEncoderArgumentList(int preset, const std::string& source,
                                                   const std::string& part_pattern,
                                                   int part_seconds);

// The preset's picture alone, `chunk`'s frames of it: the source seeked to the chunk's first
// frame less its preroll, the segment muxer writing the preroll to part 0 (when there is one) and
// the chunk's own frames to part 1 of `chunk_pattern` (named as PartedEncoderArgumentList's
// pattern), as the one-piece run writes them.
std::vector<std::string> ChunkEncoderArgumentList(int preset, const std::string& source,
                                                  const ChunkRange& chunk,
                                                  const std::string& chunk_pattern);

// The preset's sound alone, the whole source's, as an AVI file of sound only: the same samples
// in the same packets as the one-piece run writes (the encoder build we ship writes AVI and no
// WAV).
std::vector<std::string> SoundEncoderArgumentList(int preset, const std::string& source,
                                                  const std::string& sound_file);

// The text of the list that the join reads the chunks' own parts from, in order: file names
// relative to the list's folder, quoted as the concat demuxer reads them.
std::string ChunkListText(const std::vector<std::string>& chunk_files);

// The chunks of `chunk_list` and the sound of `sound_file` copied, as they are, into the parts
// of `part_pattern`, cut as PartedEncoderArgumentList cuts them.
std::vector<std::string> JoinArgumentList(const std::string& chunk_list,
                                          const std::string& sound_file,
                                          const std::string& part_pattern, int part_seconds);

// A film of more than one card part is joined part by part, so that each part's sound is the
// one-piece part's byte for byte: a single join reads the sound back in pieces of at most 1,024
// samples and may put the tail of a packet that straddles a part's end into the next part.
//
// The preset's sound alone in card parts of `part_seconds`, named as PartedEncoderArgumentList
// names them: the segment muxer cuts the sound where the one-piece run's parts cut it (a packet
// that starts before a part's end stays in that part).
std::vector<std::string> SoundPartsArgumentList(int preset, const std::string& source,
                                                const std::string& part_pattern, int part_seconds);

// The sound alone, once, as both: the whole sound in `sound_file` (SoundEncoderArgumentList) and
// its card parts (SoundPartsArgumentList), so that the join can take either.
std::vector<std::string> SoundWithPartsArgumentList(int preset, const std::string& source,
                                                    const std::string& sound_file,
                                                    const std::string& part_pattern,
                                                    int part_seconds);

// The list one card part's join reads: the pieces of the chunks' own parts (`chunk_files`, one
// for each of `chunks` that the join takes) that hold the output's frames from `first_frame`,
// `frames` of them (nullopt: to the end), cut at whole frames.
std::string PartListText(const std::vector<ChunkRange>& chunks,
                         const std::vector<std::string>& chunk_files, int first_frame,
                         std::optional<int> frames);

// One card part: the frames of `part_list` and the sound part `sound_part` copied, as they are,
// into the AVI `part_file`.
std::vector<std::string> JoinPartArgumentList(const std::string& part_list,
                                              const std::string& sound_part,
                                              const std::string& part_file);

}  // namespace skellivar
