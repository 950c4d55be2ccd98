# The tests' sources, made once per build by the host's Debian FFmpeg, which encodes everything:
# the encoder under test (our trimmed build on Windows and in the FFmpeg 7.1 run) reads every
# kind of input but makes none of these. They land in bin/sources beside the tests.
set(SKELLIVAR_TEST_SOURCES_DIR ${SKELLIVAR_BIN_DIR}/sources)
set(skellivar_test_source_files)

# skellivar_test_source(file [DEPENDS inputs...] ARGS encoder arguments before the output)
function(skellivar_test_source name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ARGS" ${ARGN})
  set(file ${SKELLIVAR_TEST_SOURCES_DIR}/${name})
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_TEST_SOURCES_DIR}
    COMMAND ${SKELLIVAR_HOST_FFMPEG} -hide_banner -loglevel error -y ${ARG_ARGS} ${file}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Making the test source ${name}"
    VERBATIM)
  set(skellivar_test_source_files ${skellivar_test_source_files} ${file} PARENT_SCOPE)
endfunction()

# A moving test picture and a tone: video as stream 0, sound as stream 1.
function(skellivar_test_picture_and_tone out seconds)
  set(${out} -f lavfi -i testsrc=duration=${seconds}:size=320x240:rate=25
             -f lavfi -i sine=frequency=440:duration=${seconds}:sample_rate=44100 PARENT_SCOPE)
endfunction()

if(NOT SKELLIVAR_HOST_FFMPEG)
  message(WARNING "No ffmpeg on this machine to make the tests' sources (run scripts/setup.sh)")
  add_custom_target(skellivar_test_sources)
  add_custom_target(skellivar_benchmark_sources)
  return()
endif()

foreach(seconds 0.5 1 2 5 20 30 120)
  skellivar_test_picture_and_tone(clip ${seconds})
  skellivar_test_source(clip-${seconds}.mp4 ARGS ${clip} -c:v mpeg4 -c:a aac -shortest)
endforeach()

skellivar_test_picture_and_tone(clip 2)
# Tags that hold "Duration: " and a failure phrase, which the encoder only echoes.
skellivar_test_source(tagged.mp4 ARGS ${clip}
  -metadata "comment=Duration: 92 min, Genre: Drama" -metadata "title=x: Invalid argument"
  -c:v mpeg4 -c:a aac -shortest)
# A DVD's MPEG program stream, which begins with a navigation data stream.
skellivar_test_source(dvd.vob ARGS ${clip} -c:v mpeg2video -c:a mp2 -f dvd)
skellivar_test_source(cover.png ARGS -f lavfi -i color=c=red:s=64x64 -frames:v 1)
skellivar_test_source(song.mp4 DEPENDS ${SKELLIVAR_TEST_SOURCES_DIR}/cover.png
  ARGS ${clip} -i ${SKELLIVAR_TEST_SOURCES_DIR}/cover.png -map 2:v -map 0:v -map 1:a
       -c:v:0 png -disposition:v:0 attached_pic -c:v:1 mpeg4 -c:a aac)
skellivar_test_source(sound.m4a ARGS -f lavfi -i sine=frequency=440:duration=2 -c:a aac)
skellivar_test_source(picture.mp4
  ARGS -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -c:v mpeg4)

# A broadcast recording with an extra audio stream that holds no packets, and one without it.
set(small_picture_and_tone -f lavfi -i testsrc=duration=1:size=160x120:rate=25
                           -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100)
skellivar_test_source(broadcast.ts ARGS ${small_picture_and_tone} -f lavfi -i aevalsrc=0:d=0
  -map 0 -map 1 -map 2 -c:v mpeg2video -c:a mp2 -f mpegts)
skellivar_test_source(intact.ts ARGS ${small_picture_and_tone} -c:v mpeg4 -c:a mp2 -f mpegts)

# A camera's 40-s film with its index first, as a download that breaks off leaves it playable up
# to the break. The grainy picture makes nearly every byte a picture's, so that a cut at half of
# it falls inside a picture, which both encoder builds report as invalid data.
skellivar_test_source(trip-40.mp4
  ARGS -f lavfi -i testsrc2=duration=40:size=320x240:rate=25,noise=alls=20:allf=t
       -f lavfi -i sine=frequency=440:duration=40:sample_rate=44100
       -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 32k -shortest
       -movflags +faststart)

add_custom_target(skellivar_test_sources ALL DEPENDS ${skellivar_test_source_files})

# The engine benchmark's steady run.
set(skellivar_test_source_files)
skellivar_test_picture_and_tone(clip 300)
skellivar_test_source(clip-300.mp4 ARGS ${clip} -c:v mpeg4 -c:a aac -shortest)
# The files-at-once benchmark's clip: 20 s of 720p H.264 with grain, at a camera's rate, and AAC.
skellivar_test_source(clip-720p-20.mp4
  ARGS -f lavfi -i testsrc2=duration=20:size=1280x720:rate=30,noise=alls=12:allf=t
       -f lavfi -i sine=frequency=440:duration=20:sample_rate=48000
       -c:v libx264 -preset veryfast -b:v 6M -pix_fmt yuv420p -c:a aac -shortest)
add_custom_target(skellivar_benchmark_sources DEPENDS ${skellivar_test_source_files})
