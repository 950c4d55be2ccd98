# Shared build rules: warnings, sanitizers, static Windows linking, platform sources, tests.

if(WIN32)
  # One statically linked program: no mingw DLL beside the executables.
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(SKELLIVAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(skellivar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(SKELLIVAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The one way a platform's files are picked: a list of what every platform builds, then POSIX and
# WIN32 lists of what only Linux or only Windows builds.
#   skellivar_platform_files(<out> a.cpp ... POSIX b_posix.cpp ... WIN32 b_win32.cpp ...)
function(skellivar_platform_files out)
  cmake_parse_arguments(ARG "" "" "POSIX;WIN32" ${ARGN})
  set(picked ${ARG_UNPARSED_ARGUMENTS})
  if(WIN32)
    list(APPEND picked ${ARG_WIN32})
  else()
    list(APPEND picked ${ARG_POSIX})
  endif()
  set(${out} ${picked} PARENT_SCOPE)
endfunction()

# skellivar_library(name SOURCES a.cpp ... POSIX b_posix.cpp ... WIN32 b_win32.cpp ...
#                   DEPS ... PRIVATE_DEPS ... POSIX_DEPS ... WIN32_DEPS ...)
# One header per module; the platform's implementation file and libraries are picked here.
function(skellivar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;POSIX;WIN32;DEPS;PRIVATE_DEPS;POSIX_DEPS;WIN32_DEPS"
                        ${ARGN})
  skellivar_platform_files(sources ${ARG_SOURCES} POSIX ${ARG_POSIX} WIN32 ${ARG_WIN32})
  skellivar_platform_files(platform_deps POSIX ${ARG_POSIX_DEPS} WIN32 ${ARG_WIN32_DEPS})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} ${platform_deps})
  skellivar_warnings(${name})
endfunction()

# --- Tests -------------------------------------------------------------------
if(SKELLIVAR_BUILD_TESTS)
  if(WIN32)
    # Debian's googletest package ships the sources; build them with the cross compiler.
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(SKELLIVAR_GTEST_LIBS gtest gmock)
  else()
    find_package(GTest REQUIRED)
    set(SKELLIVAR_GTEST_LIBS GTest::gtest GTest::gmock)
  endif()
  include(GoogleTest)
endif()

# skellivar_test(name SOURCES ... POSIX ... WIN32 ... DEPS ... POSIX_DEPS ... WIN32_DEPS ...
#                [LABELS ...] [MAIN_PROVIDED])
# Linux: every case is its own CTest test. Windows: one CTest test per executable, because
# every start of a program under Wine costs most of a second. A label (LABELS) goes on every
# test made here (`slow`: left out of the quick suite, `ctest --preset linux -LE slow`).
function(skellivar_test name)
  cmake_parse_arguments(ARG "MAIN_PROVIDED" ""
                        "SOURCES;POSIX;WIN32;DEPS;POSIX_DEPS;WIN32_DEPS;LABELS" ${ARGN})
  skellivar_platform_files(sources ${ARG_SOURCES} POSIX ${ARG_POSIX} WIN32 ${ARG_WIN32})
  skellivar_platform_files(platform_deps POSIX ${ARG_POSIX_DEPS} WIN32 ${ARG_WIN32_DEPS})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${platform_deps} ${SKELLIVAR_GTEST_LIBS})
  if(NOT ARG_MAIN_PROVIDED)
    target_link_libraries(${name} PRIVATE skellivar_test_main)
  endif()
  skellivar_warnings(${name})
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  else()
    set(labels)
    if(ARG_LABELS)
      # Ahead of the environment, whose list the discovered tests' properties take apart. One
      # label: more would need their list separators escaped here.
      set(labels LABELS ${ARG_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES ${labels}
                 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endfunction()
