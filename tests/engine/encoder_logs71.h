// Logs of real runs of FFmpeg 7.1.5 (built natively from the same source with the same options,
// fewer decoders), as they wrote them, less the banner and the build configuration: the cases of
// encoder_logs.h, from the same kind of
// sources (made with Debian's 5.1), with the presets' arguments. 7.1 words some of them
// differently: an input it cannot open is "[in#0 @ …] Error opening input: <reason>"; an output
// it cannot write, "[out#0/avi @ …] Error opening output <name>: <reason>"; the totals come
// before the last progress report and it ends a failed run with "Conversion failed!"; and a
// stream map matching nothing names an empty map ("Stream map '' matches no streams.") followed
// by "Failed to set value '0:V:0' for option 'map': Invalid argument".
#pragma once

#include <string_view>

namespace skellivar::testing {

// clang-format off
inline constexpr std::string_view kFfmpeg71Talk =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/tmp/tl/Talk: Invalid argument.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    title           : x: Invalid argument\n"
    "    encoder         : Lavf59.27.100\n"
    "    comment         : Duration: 92 min, Genre: Drama\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 296 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 160x120 [SAR 1:1 DAR 4:3], 215 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc59.37.100 mpeg4\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (mpeg4 (native) -> mjpeg (native))\n"
    "  Stream #0:1 -> #0:1 (aac (native) -> pcm_s16le (native))\n"
    "Press [q] to stop, [?] for help\n"
    "Output #0, avi, to '/tmp/tl/out/talk.avi':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    INAM            : x: Invalid argument\n"
    "    ICMT            : Duration: 92 min, Genre: Drama\n"
    "    ISFT            : Lavf61.7.103\n"
    "  Stream #0:0(und): Video: mjpeg (MJPG / 0x47504A4D), yuv420p(pc, progressive), 640x480 [SAR 1:1 DAR 4:3], q=2-31, 5100 kb/s, 24 fps, 24 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc61.19.101 mjpeg\n"
    "      Side data:\n"
    "        cpb: bitrate max/min/avg: 0/0/5100000 buffer size: 0 vbv_delay: N/A\n"
    "  Stream #0:1(und): Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, stereo, s16, 1411 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc61.19.101 pcm_s16le\n"
    "[out#0/avi @ 0x55a0fd3f15c0] video:1489KiB audio:348KiB subtitle:0KiB other streams:0KiB global headers:0KiB muxing overhead: 0.710745%\n"
    "frame=   50 fps=0.0 q=11.7 Lsize=    1850KiB time=00:00:02.02 bitrate=7503.0kbits/s speed=  15x    \n";

// The input opens and its header is complete, duration included, but its one stream is audio, so
// the map 0:V:0 finds nothing and the run ends before any "Stream mapping" or "Output #0" line.
// The "matches no streams" line has an empty map name, so only the "Failed to set value '0:V:0'"
// line tells that it is the video that is missing. The closing reason, "Invalid argument", is too
// general to tell this case from others. There is no progress report and no "Conversion failed!"
// at the end.
inline constexpr std::string_view kFfmpeg71AudioOnly =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/tmp/tl/audio.m4a':\n"
    "  Metadata:\n"
    "    major_brand     : M4A \n"
    "    minor_version   : 512\n"
    "    compatible_brands: M4A isomiso2\n"
    "    encoder         : Lavf59.27.100\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 75 kb/s\n"
    "  Stream #0:0[0x1](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "Stream map '' matches no streams.\n"
    "To ignore this, add a trailing '?' to the map.\n"
    "Failed to set value '0:V:0' for option 'map': Invalid argument\n"
    "Error parsing options for output file /tmp/tl/out/a.avi.\n"
    "Error opening output files: Invalid argument\n";

// The counterpart of the log above: the only stream is video, so 0:V:0 is met and 0:a:0 is the map
// that fails. Its "Stream map ''" line is the same to the letter as in the audio-only log, and so
// is the last line; the quoted value '0:a:0' in the "Failed to set value" line is what sets the
// two failures apart, apart from the streams listed in the header. This source has no title or
// comment tag, so "Invalid argument" stands here only in FFmpeg's own messages.
inline constexpr std::string_view kFfmpeg71VideoOnly =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/tmp/tl/video.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    encoder         : Lavf59.27.100\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 219 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 160x120 [SAR 1:1 DAR 4:3], 215 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc59.37.100 mpeg4\n"
    "Stream map '' matches no streams.\n"
    "To ignore this, add a trailing '?' to the map.\n"
    "Failed to set value '0:a:0' for option 'map': Invalid argument\n"
    "Error parsing options for output file /tmp/tl/out/v.avi.\n"
    "Error opening output files: Invalid argument\n";

// Opening fails before anything is known of the input, so there is no "Input #0" header, no
// duration and no stream list. The reason and the file's name are on different lines: the first
// line gives the reason after its last colon, the second names the file without a reason, and the
// third repeats the reason. The full stop after "missing.mp4" ends the sentence and is not part of
// the path. The number after the @ is an address in the encoder's memory and can differ from run
// to run, so it is nothing to match on.
inline constexpr std::string_view kFfmpeg71Missing =
    "[in#0 @ 0x55691f15d940] Error opening input: No such file or directory\n"
    "Error opening input file /tmp/tl/missing.mp4.\n"
    "Error opening input files: No such file or directory\n";

// The same three lines as for a missing file, in the same order; besides the address and the path
// only the reason differs, "Permission denied" in place of "No such file or directory". The
// wording around it is therefore not enough to tell the two cases apart: the text after the last
// colon of the first or third line has to be read.
inline constexpr std::string_view kFfmpeg71Denied =
    "[in#0 @ 0x5561d32de940] Error opening input: Permission denied\n"
    "Error opening input file /tmp/tl/secret.mp4.\n"
    "Error opening input files: Permission denied\n";

// Here the input is fine and the output cannot be opened: the full input header comes first, then
// an "[out#0/avi" line in place of "[in#0", and no "Stream mapping" follows. The source's own tags
// look like messages: the title holds "Invalid argument", though the real reason is "File name too
// long", and the comment holds "Duration: 92 min" ahead of the real "Duration: 00:00:02.00". The
// tags are indented by four blanks under "Metadata:", while the error lines start in the first
// column. A search of the whole text for the first known reason would take the title's.
inline constexpr std::string_view kFfmpeg71TooLong =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/tmp/tl/talk.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    title           : x: Invalid argument\n"
    "    encoder         : Lavf59.27.100\n"
    "    comment         : Duration: 92 min, Genre: Drama\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 296 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 160x120 [SAR 1:1 DAR 4:3], 215 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc59.37.100 mpeg4\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "[out#0/avi @ 0x55bc3f432a40] Error opening output /tmp/tl/out/xxxxxxxxxxxxxxxxxxxx.....avi: File name too long\n"
    "Error opening output file /tmp/tl/out/xxxxxxxxxxxxxxxxxxxx.....avi.\n"
    "Error opening output files: File name too long\n";

// The disk fills up after the conversion has begun, so the mapping and output header are here and
// the errors follow them. The title's "Invalid argument" appears twice, under the input and again
// as INAM under the output, before the real reason. That reason comes on several lines, also as
// code -28, and "Error muxing a packet" carries none. A last report still follows the errors: 11
// frames at 24 a second are 0.458 s, and 256 KiB over that time give the 4575.6 kbits/s shown. So
// a final "Lsize=" does not mean success; "Conversion failed!" comes after it.
inline constexpr std::string_view kFfmpeg71Full =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/tmp/tl/talk.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    title           : x: Invalid argument\n"
    "    encoder         : Lavf59.27.100\n"
    "    comment         : Duration: 92 min, Genre: Drama\n"
    "  Duration: 00:00:02.00, start: 0.000000, bitrate: 296 kb/s\n"
    "  Stream #0:0[0x1](und): Video: mpeg4 (Simple Profile) (mp4v / 0x7634706D), yuv420p, 160x120 [SAR 1:1 DAR 4:3], 215 kb/s, 25 fps, 25 tbr, 12800 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc59.37.100 mpeg4\n"
    "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 44100 Hz, mono, fltp, 69 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (mpeg4 (native) -> mjpeg (native))\n"
    "  Stream #0:1 -> #0:1 (aac (native) -> pcm_s16le (native))\n"
    "Press [q] to stop, [?] for help\n"
    "Output #0, avi, to '/tmp/tl/full/o.avi':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "    minor_version   : 512\n"
    "    compatible_brands: isomiso2mp41\n"
    "    INAM            : x: Invalid argument\n"
    "    ICMT            : Duration: 92 min, Genre: Drama\n"
    "    ISFT            : Lavf61.7.103\n"
    "  Stream #0:0(und): Video: mjpeg (MJPG / 0x47504A4D), yuv420p(pc, progressive), 640x480 [SAR 1:1 DAR 4:3], q=2-31, 5100 kb/s, 24 fps, 24 tbn (default)\n"
    "      Metadata:\n"
    "        handler_name    : VideoHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc61.19.101 mjpeg\n"
    "      Side data:\n"
    "        cpb: bitrate max/min/avg: 0/0/5100000 buffer size: 0 vbv_delay: N/A\n"
    "  Stream #0:1(und): Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, stereo, s16, 1411 kb/s (default)\n"
    "      Metadata:\n"
    "        handler_name    : SoundHandler\n"
    "        vendor_id       : [0][0][0][0]\n"
    "        encoder         : Lavc61.19.101 pcm_s16le\n"
    "[vost#0:0/mjpeg @ 0x5590c60749c0] Error submitting a packet to the muxer: No space left on device\n"
    "    Last message repeated 1 times\n"
    "[out#0/avi @ 0x5590c6071a40] Error muxing a packet\n"
    "[out#0/avi @ 0x5590c6071a40] Task finished with error code: -28 (No space left on device)\n"
    "[out#0/avi @ 0x5590c6071a40] Terminating thread with return code -28 (No space left on device)\n"
    "[out#0/avi @ 0x5590c6071a40] Error writing trailer: No space left on device\n"
    "[out#0/avi @ 0x5590c6071a40] Error closing file: No space left on device\n"
    "[out#0/avi @ 0x5590c6071a40] video:452KiB audio:272KiB subtitle:0KiB other streams:0KiB global headers:0KiB muxing overhead: unknown\n"
    "frame=   11 fps=0.0 q=12.8 Lsize=     256KiB time=00:00:00.45 bitrate=4575.6kbits/s speed=2.71x    \n"
    "Conversion failed!\n";
// clang-format on

}  // namespace skellivar::testing
