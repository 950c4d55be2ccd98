# The program icon, drawn once as packaging/icons/skellivar.svg and rendered at build time: PNGs
# at the sizes desktops ask for (Linux) and one .ico for the Windows executables. Also the
# version resource every Windows executable carries.

find_program(SKELLIVAR_RSVG_CONVERT rsvg-convert REQUIRED)

set(SKELLIVAR_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/icons/skellivar.svg)
set(SKELLIVAR_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(SKELLIVAR_ICON_SIZES 16 22 24 32 48 64 128 256 512)

set(skellivar_icon_files)
foreach(size IN LISTS SKELLIVAR_ICON_SIZES)
  set(png ${SKELLIVAR_ICON_DIR}/skellivar-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SKELLIVAR_ICON_DIR}
    COMMAND ${SKELLIVAR_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
            ${SKELLIVAR_ICON_SVG}
    DEPENDS ${SKELLIVAR_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
  list(APPEND skellivar_icon_files ${png})
endforeach()

if(WIN32)
  # Windows shows 16 to 48 px in lists and 256 px in large views; the largest is stored as PNG.
  find_program(SKELLIVAR_ICOTOOL icotool REQUIRED)
  set(SKELLIVAR_ICON_ICO ${SKELLIVAR_ICON_DIR}/skellivar.ico)
  set(ico_inputs)
  foreach(size 16 24 32 48 64)
    list(APPEND ico_inputs ${SKELLIVAR_ICON_DIR}/skellivar-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${SKELLIVAR_ICON_ICO}
    COMMAND ${SKELLIVAR_ICOTOOL} --create --output=${SKELLIVAR_ICON_ICO} ${ico_inputs}
            --raw=${SKELLIVAR_ICON_DIR}/skellivar-256.png
    DEPENDS ${ico_inputs} ${SKELLIVAR_ICON_DIR}/skellivar-256.png
    COMMENT "Making the Windows icon"
    VERBATIM)
  list(APPEND skellivar_icon_files ${SKELLIVAR_ICON_ICO})
endif()

add_custom_target(skellivar_icons ALL DEPENDS ${skellivar_icon_files})

# skellivar_version_resource(target DESCRIPTION text)
# Windows: gives the executable its version information (shown by Explorer's properties and the
# task bar) and the program icon.
function(skellivar_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  set(SKELLIVAR_RC_DESCRIPTION ${ARG_DESCRIPTION})
  # Windows wants four numbers; "1.0" is 1,0,0,0.
  foreach(part MINOR PATCH)
    set(SKELLIVAR_VERSION_${part} ${PROJECT_VERSION_${part}})
    if("${SKELLIVAR_VERSION_${part}}" STREQUAL "")
      set(SKELLIVAR_VERSION_${part} 0)
    endif()
  endforeach()
  set(SKELLIVAR_RC_FILENAME ${target}.exe)
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  get_target_property(target_dir ${target} SOURCE_DIR)
  set_source_files_properties(${rc} DIRECTORY ${target_dir}
    PROPERTIES OBJECT_DEPENDS ${SKELLIVAR_ICON_ICO})
  add_dependencies(${target} skellivar_icons)
endfunction()
