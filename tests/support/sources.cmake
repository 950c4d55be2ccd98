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

# A transport stream named as an MP4: the container, not the name, decides whether it is cut.
skellivar_test_picture_and_tone(clip 120)
skellivar_test_source(transport-named.mp4 ARGS ${clip} -c:v mpeg4 -c:a aac -shortest -f mpegts)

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

# The kinds of files people bring, two seconds each: what the encoder must read besides the
# clips above. Named <kind>.<extension>; the test of the formats converts every one.
set(small_picture -f lavfi -i testsrc=duration=2:size=160x120:rate=25)
set(small_tone -f lavfi -i sine=frequency=440:duration=2:sample_rate=48000)
set(small_film ${small_picture} ${small_tone} -shortest)
# What video sites serve today: AV1 in WebM with Opus, and in MP4 with AAC.
skellivar_test_source(av1.webm ARGS ${small_film} -c:v libaom-av1 -cpu-used 8 -b:v 200k
  -c:a libopus)
skellivar_test_source(av1.mp4 ARGS ${small_film} -c:v libaom-av1 -cpu-used 8 -b:v 200k -c:a aac)
# Screen recorders: PNG frames in QuickTime, and DOSBox's zlib-coded capture in AVI.
skellivar_test_source(png.mov ARGS ${small_film} -c:v png -c:a pcm_s16le)
skellivar_test_source(zmbv.avi ARGS ${small_film} -c:v zmbv -pix_fmt bgr0 -c:a pcm_s16le)
# Film copies: TrueHD 5.1 as discs carry it, and DTS 5.1, in Matroska. Debian 12's FFmpeg
# writes TrueHD of more than two channels as one substream, which FFmpeg 7 does not read (a
# disc's, and FFmpeg 7's own, begins with the two-channel substream): the sound is the one of
# tests/support/truehd-5.1.mka, made by FFmpeg 7.1.5's encoder from Debian's source.
skellivar_test_source(truehd.mkv DEPENDS ${CMAKE_CURRENT_LIST_DIR}/truehd-5.1.mka
  ARGS ${small_picture} -i ${CMAKE_CURRENT_LIST_DIR}/truehd-5.1.mka -map 0:v -map 1:a
       -c:v libx264 -preset veryfast -c:a copy -shortest)
skellivar_test_source(dts.mkv ARGS ${small_picture} ${small_tone}
  -af "pan=5.1|c0=c0|c1=c0|c2=c0|c3=0.5*c0|c4=c0|c5=c0" -c:v libx264 -preset veryfast
  -c:a dca -strict -2 -shortest)
# Old downloads and old phones: Speex in Flash video, GSM in QuickTime, MPEG-4 Part 2 with MP3 in
# AVI.
skellivar_test_source(speex.flv ARGS ${small_picture} -f lavfi
  -i sine=frequency=440:duration=2:sample_rate=16000 -c:v flv -c:a libspeex -shortest)
skellivar_test_source(gsm.mov ARGS ${small_picture} -f lavfi
  -i sine=frequency=440:duration=2:sample_rate=8000 -c:v mjpeg -c:a libgsm -shortest)
skellivar_test_source(mpeg4-mp3.avi ARGS ${small_film} -c:v mpeg4 -vtag XVID -c:a libmp3lame)
# Camcorders and cameras: DV, a camera's Motion-JPEG AVI with ADPCM sound, AVCHD.
skellivar_test_source(dv.dv ARGS -f lavfi -i testsrc=duration=2:size=720x576:rate=25
  ${small_tone} -target pal-dv -shortest)
skellivar_test_source(camera.avi ARGS ${small_film} -c:v mjpeg -c:a adpcm_ima_wav)
skellivar_test_source(avchd.mts ARGS ${small_film} -c:v libx264 -preset veryfast -c:a ac3
  -f mpegts -mpegts_m2ts_mode 1)
# The films the chunked conversion is compared with one piece on: a grainy moving picture, so that
# a frame one off shows, each just long enough for two or three chunks (a chunk is at least 20 s
# and eight prerolls), named chunks-<kind>.<extension>.
function(skellivar_chunk_source name picture seconds)
  cmake_parse_arguments(ARG "" "" "SOUND;ARGS" ${ARGN})
  if(NOT ARG_SOUND)
    set(ARG_SOUND -f lavfi -i sine=frequency=440:duration=${seconds}:sample_rate=44100)
  endif()
  skellivar_test_source(chunks-${name}
    ARGS -f lavfi -i testsrc2=size=160x120:${picture},noise=alls=20:allf=t ${ARG_SOUND}
         -c:v libx264 -preset veryfast -pix_fmt yuv420p ${ARG_ARGS}
         -c:a aac -b:a 48k)
  set(skellivar_test_source_files ${skellivar_test_source_files} PARENT_SCOPE)
endfunction()
skellivar_chunk_source(23976.mp4 rate=24000/1001:duration=65 65)
skellivar_chunk_source(25.mp4 rate=25:duration=100 100)
# Fields of a picture at 59.94 woven into frames at 29.97, coded as interlaced.
skellivar_chunk_source(2997i.mp4 rate=60000/1001:duration=50,tinterlace=mode=interleave_top 50
  ARGS -flags +ildct+ilme -x264opts tff=1)
skellivar_chunk_source(30.mkv rate=30:duration=50 50)
skellivar_chunk_source(50.mp4 rate=50:duration=45 45)
skellivar_chunk_source(60.mp4 rate=60:duration=45 45)
# A picture of 541 frames at 24 fps in 45 s of sound: the last of two chunks has one frame.
skellivar_chunk_source(lastframe.mp4 rate=24:duration=22.541667 45)
# Sound 2.5 s after the picture, the picture 2.5 s after the sound, sound of 30 s in 45.
skellivar_chunk_source(soundlate.mp4 rate=24000/1001:duration=45 45
  SOUND -itsoffset 2.5 -f lavfi -i sine=frequency=440:duration=42.5:sample_rate=44100)
skellivar_test_source(chunks-picturelate.mp4
  ARGS -itsoffset 2.5 -f lavfi -i testsrc2=size=160x120:rate=24000/1001:duration=42.5,noise=alls=20:allf=t
       -f lavfi -i sine=frequency=440:duration=45:sample_rate=44100
       -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 48k)
skellivar_chunk_source(soundshort.mp4 rate=24000/1001:duration=45 45
  SOUND -f lavfi -i sine=frequency=440:duration=30:sample_rate=44100)
# A picture of 20 s in 45 s of sound: the plan's second chunk begins after the picture's end.
skellivar_chunk_source(pictureshort.mp4 rate=24000/1001:duration=20 45)
# A phone's variable rate: every seventh frame of 30 left out, the times kept.
skellivar_chunk_source(vfr.mp4 "rate=30:duration=5,select='not(eq(mod(n,7),0))'" 5
  ARGS -fps_mode vfr)

# The decoders of the host's FFmpeg, which the bundled encoder's are compared with.
add_custom_command(OUTPUT ${SKELLIVAR_TEST_SOURCES_DIR}/host-decoders.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_TEST_SOURCES_DIR}
  COMMAND sh -c "\"$0\" -hide_banner -decoders >\"$1\"" ${SKELLIVAR_HOST_FFMPEG}
          ${SKELLIVAR_TEST_SOURCES_DIR}/host-decoders.txt
  COMMENT "Listing the host FFmpeg's decoders"
  VERBATIM)
list(APPEND skellivar_test_source_files ${SKELLIVAR_TEST_SOURCES_DIR}/host-decoders.txt)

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
