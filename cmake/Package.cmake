# The installed tree (`cmake --install`, under any prefix) and the packages made from it.
#   Windows: one folder laid out as the program expects beside its executables, with licences;
#            target skellivar_windows_packages makes the installer and the portable zip of it.
#   Linux:   the programs, ffmpeg/ and sound/ in lib/skellivar, links to them in bin, and the
#            desktop integration under share; `cpack` (target package) makes the Debian package.
# Packages land in build/packages.

set(SKELLIVAR_PACKAGE_DIR ${PROJECT_SOURCE_DIR}/build/packages)

set(skellivar_programs skellivar-cli)
if(WIN32)
  list(APPEND skellivar_programs Skellivar)
  set(program_dir .)
elseif(SKELLIVAR_BUILD_QT)
  list(APPEND skellivar_programs skellivar)
  set(program_dir lib/skellivar)
else()
  set(program_dir lib/skellivar)
endif()
install(TARGETS ${skellivar_programs} RUNTIME DESTINATION ${program_dir})
install(FILES ${skellivar_chime_file} DESTINATION ${program_dir}/sound)

if(WIN32)
  skellivar_version_resource(Skellivar DESCRIPTION "Skellivar: video files for the Wii")
  skellivar_version_resource(skellivar-cli DESCRIPTION "Skellivar console converter")
  install(FILES ${skellivar_encoder_copy} DESTINATION ffmpeg)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME COPYING.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/licenses/README.txt
                ${PROJECT_SOURCE_DIR}/packaging/licenses/FFmpeg.txt
                ${PROJECT_SOURCE_DIR}/packaging/licenses/Libraries.txt
          DESTINATION licenses)

  find_program(SKELLIVAR_MAKENSIS makensis REQUIRED)
  set(stage_parent ${CMAKE_BINARY_DIR}/stage)
  set(stage ${stage_parent}/Skellivar)
  set(setup ${SKELLIVAR_PACKAGE_DIR}/Skellivar-${PROJECT_VERSION}-setup.exe)
  set(zip ${SKELLIVAR_PACKAGE_DIR}/Skellivar-${PROJECT_VERSION}-windows-x64.zip)
  add_custom_target(skellivar_windows_packages
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage_parent}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_PACKAGE_DIR}
    COMMAND ${SKELLIVAR_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage}
            -DOUTFILE=${setup} -DICON=${SKELLIVAR_ICON_ICO} -DPUBLISHER=${SKELLIVAR_PUBLISHER}
            -DHOMEPAGE=${SKELLIVAR_HOMEPAGE} ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage_parent} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip Skellivar
    DEPENDS ${skellivar_programs} skellivar_runtime skellivar_icons
    COMMENT "Making ${setup} and ${zip}"
    VERBATIM)
  return()
endif()

# --- Linux -------------------------------------------------------------------------------------
# The programs' links in bin are relative, so that the tree works under any prefix. They are
# made here in the build tree and installed as links.
set(link_dir ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${link_dir})
foreach(program IN LISTS skellivar_programs)
  file(CREATE_LINK ../${program_dir}/${program} ${link_dir}/${program} SYMBOLIC)
  install(FILES ${link_dir}/${program} DESTINATION bin)
endforeach()

# ffmpeg/ffmpeg is the system's own encoder, wherever the tree lies. The link is made when the
# tree is installed, because only then is the prefix known: relative when the encoder lies under
# it (a package for /usr), else absolute.
set(SKELLIVAR_SYSTEM_ENCODER /usr/bin/ffmpeg CACHE FILEPATH
    "The encoder that lib/skellivar/ffmpeg/ffmpeg links to in the installed tree")
install(CODE "
  set(encoder ${SKELLIVAR_SYSTEM_ENCODER})
  set(folder \${CMAKE_INSTALL_PREFIX}/${program_dir}/ffmpeg)
  cmake_path(IS_PREFIX CMAKE_INSTALL_PREFIX \${encoder} NORMALIZE inside_prefix)
  if(inside_prefix)
    file(RELATIVE_PATH encoder \${folder} \${encoder})
  endif()
  message(STATUS \"Linking: \$ENV{DESTDIR}\${folder}/ffmpeg -> \${encoder}\")
  file(MAKE_DIRECTORY \$ENV{DESTDIR}\${folder})
  file(CREATE_LINK \${encoder} \$ENV{DESTDIR}\${folder}/ffmpeg SYMBOLIC)
")

set(share ${PROJECT_SOURCE_DIR}/packaging/linux)
set(made ${CMAKE_BINARY_DIR}/packaging)
configure_file(${share}/org.example.skellivar.metainfo.xml.in ${made}/org.example.skellivar.metainfo.xml @ONLY)
configure_file(${share}/skellivar.1.in ${made}/skellivar.1 @ONLY)
configure_file(${share}/changelog.in ${made}/changelog @ONLY)

install(FILES ${share}/org.example.skellivar.desktop DESTINATION share/applications)
install(FILES ${made}/org.example.skellivar.metainfo.xml DESTINATION share/metainfo)
foreach(size IN LISTS SKELLIVAR_ICON_SIZES)
  install(FILES ${SKELLIVAR_ICON_DIR}/skellivar-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME skellivar.png)
endforeach()
install(FILES ${SKELLIVAR_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${share}/copyright DESTINATION share/doc/skellivar)

# Manual pages and the changelog, compressed as Debian keeps them (no timestamp inside).
find_program(SKELLIVAR_HELP2MAN help2man REQUIRED)
find_program(SKELLIVAR_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${made}/skellivar-cli.1
  COMMAND ${SKELLIVAR_HELP2MAN} --no-info --section=1
          "--name=convert video files into AVI files the Wii can play"
          --output=${made}/skellivar-cli.1 $<TARGET_FILE:skellivar-cli>
  DEPENDS skellivar-cli
  COMMENT "Writing the manual page of skellivar-cli"
  VERBATIM)
set(compressed)
foreach(file skellivar-cli.1 skellivar.1 changelog)
  add_custom_command(OUTPUT ${made}/${file}.gz
    COMMAND ${SKELLIVAR_GZIP} -9 --no-name --stdout ${made}/${file} > ${made}/${file}.gz
    DEPENDS ${made}/${file})
  list(APPEND compressed ${made}/${file}.gz)
endforeach()
add_custom_target(skellivar_docs ALL DEPENDS ${compressed})
install(FILES ${made}/skellivar-cli.1.gz DESTINATION share/man/man1)
if(SKELLIVAR_BUILD_QT)
  install(FILES ${made}/skellivar.1.gz DESTINATION share/man/man1)
endif()
install(FILES ${made}/changelog.gz DESTINATION share/doc/skellivar)

# The Debian package: dependencies from the binaries (dpkg-shlibdeps), plus the encoder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skellivar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${SKELLIVAR_PUBLISHER})
set(CPACK_PACKAGE_CONTACT ${SKELLIVAR_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${SKELLIVAR_PACKAGE_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR under the package's own prefix, so that the encoder's link is relative.
set(CPACK_SET_DESTDIR ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SKELLIVAR_HOMEPAGE})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "convert video files into AVI files the Wii can play
Skellivar converts a batch of video files into AVI files that the Wii plays:
Motion-JPEG video and 16-bit PCM stereo sound, in one of three quality presets.
It shows each file's progress and result in a queue; the encoding is done by
FFmpeg. The package holds the desktop program (skellivar) and a console
program for scripts (skellivar-cli).")
include(CPack)
