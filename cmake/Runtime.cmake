# The files the program finds beside its executables: the encoder in ffmpeg/ and the completion
# sound in sound/. Made at build time by the target skellivar_runtime (part of ALL).

find_program(SKELLIVAR_HOST_FFMPEG ffmpeg PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH)

set(skellivar_runtime_files)

# A copy, not a link: the encoder's image path is what the program looks for when it ends it.
# On Windows it is our own build of FFmpeg (scripts/encoder-build.sh, run by scripts/setup.sh).
if(WIN32)
  set(skellivar_encoder_source ${CMAKE_SOURCE_DIR}/build/cache/encoder-windows/ffmpeg.exe)
  set(skellivar_encoder_copy ${SKELLIVAR_BIN_DIR}/ffmpeg/ffmpeg.exe)
else()
  set(skellivar_encoder_source ${SKELLIVAR_HOST_FFMPEG})
  set(skellivar_encoder_copy ${SKELLIVAR_BIN_DIR}/ffmpeg/ffmpeg)
endif()
if(skellivar_encoder_source AND EXISTS ${skellivar_encoder_source})
  add_custom_command(OUTPUT ${skellivar_encoder_copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_BIN_DIR}/ffmpeg
    COMMAND ${CMAKE_COMMAND} -E copy ${skellivar_encoder_source} ${skellivar_encoder_copy}
    DEPENDS ${skellivar_encoder_source}
    COMMENT "Placing the encoder in bin/ffmpeg")
  list(APPEND skellivar_runtime_files ${skellivar_encoder_copy})
else()
  message(WARNING "No encoder to place in bin/ffmpeg (run scripts/setup.sh): ${skellivar_encoder_source}")
endif()

# Our own chime: three bell tones (a fundamental and a faint inharmonic partial each), struck
# one after another and dying away.
set(skellivar_chime_file ${SKELLIVAR_BIN_DIR}/sound/music-box-big-daddy.wav)
set(skellivar_chime_expression
  "0.30*sin(2*PI*1046.5*t)*exp(-4*t)+0.08*sin(2*PI*2889*t)*exp(-9*t)"
  "+gte(t,0.22)*(0.26*sin(2*PI*1318.5*(t-0.22))*exp(-4*(t-0.22))+0.07*sin(2*PI*3639*(t-0.22))*exp(-9*(t-0.22)))"
  "+gte(t,0.44)*(0.24*sin(2*PI*1568*(t-0.44))*exp(-3.5*(t-0.44))+0.06*sin(2*PI*4328*(t-0.44))*exp(-9*(t-0.44)))")
list(JOIN skellivar_chime_expression "" skellivar_chime_expression)
if(SKELLIVAR_HOST_FFMPEG)
  add_custom_command(OUTPUT ${skellivar_chime_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_BIN_DIR}/sound
    COMMAND ${SKELLIVAR_HOST_FFMPEG} -hide_banner -loglevel error -y
            -f lavfi -i "aevalsrc=exprs='${skellivar_chime_expression}':s=44100:d=1.6"
            -fflags +bitexact -flags:a +bitexact -c:a pcm_s16le ${skellivar_chime_file}
    COMMENT "Making the completion sound"
    VERBATIM)
  list(APPEND skellivar_runtime_files ${skellivar_chime_file})
else()
  message(WARNING "No ffmpeg on this machine to make the completion sound (run scripts/setup.sh)")
endif()

add_custom_target(skellivar_runtime ALL DEPENDS ${skellivar_runtime_files})
