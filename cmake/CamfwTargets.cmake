# Shared compile settings for every target of the project.
add_library(camfw_options INTERFACE)
target_compile_options(camfw_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wimplicit-fallthrough -Wformat=2)
if(CAMFW_WERROR)
  target_compile_options(camfw_options INTERFACE -Werror)
endif()
if(CAMFW_SANITIZE)
  target_compile_options(camfw_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(camfw_options INTERFACE -fsanitize=address,undefined)
endif()
if(CAMFW_FUZZ)
  # Coverage for libFuzzer in every library; the harness programs link libFuzzer itself. The
  # ignore list's digest goes on the command line, so that a changed list makes every object
  # again (scripts/fuzz also has ccache hash the list: a compiler cache in preprocessor mode
  # would otherwise hand back objects traced under the old one).
  set(coverage_ignore ${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${coverage_ignore})
  file(SHA1 ${coverage_ignore} coverage_ignore_digest)
  target_compile_options(camfw_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fsanitize-coverage-ignorelist=${coverage_ignore} -DCAMFW_COVERAGE_IGNORE=${coverage_ignore_digest}
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(camfw_options INTERFACE -fsanitize=address,undefined)
endif()
if(CAMFW_TSAN)
  target_compile_options(camfw_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(camfw_options INTERFACE -fsanitize=thread)
endif()
# The optimised builds are hardened as distributions build packages: stack protector, checked
# libc calls, stack-clash and control-flow protection where the compiler has them, read-only
# relocations bound at start. Not the sanitizer builds, whose run-time replaces those checks.
# Flags a packager gives (dpkg-buildflags) are not given twice.
if(NOT (CAMFW_SANITIZE OR CAMFW_TSAN OR CAMFW_FUZZ))
  include(CheckCXXCompilerFlag)
  set(hardening -fstack-protector-strong)
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    list(APPEND hardening -D_FORTIFY_SOURCE=2)
  endif()
  check_cxx_compiler_flag(-fstack-clash-protection CAMFW_HAVE_STACK_CLASH_PROTECTION)
  if(CAMFW_HAVE_STACK_CLASH_PROTECTION)
    list(APPEND hardening -fstack-clash-protection)
  endif()
  check_cxx_compiler_flag(-fcf-protection CAMFW_HAVE_CF_PROTECTION)
  if(CAMFW_HAVE_CF_PROTECTION)
    list(APPEND hardening -fcf-protection)
  endif()
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  target_compile_options(camfw_options INTERFACE "$<${optimised}:${hardening}>")
  target_link_options(camfw_options INTERFACE "$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()
target_include_directories(camfw_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(camfw_options INTERFACE
  CAMFW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  QT_NO_KEYWORDS)

# camfw_library(name SOURCES ... DEPS ...)
function(camfw_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC camfw_options ${ARG_DEPS})
endfunction()

# camfw_gtest(name SOURCES ... DEPS ... [LABELS ...] [THREADS]). THREADS marks a program whose
# tests run threads (update runs, USB event threads, cameras that go by themselves): in a
# ThreadSanitizer build (CAMFW_TSAN) only those are built and run.
function(camfw_gtest name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(CAMFW_TSAN AND NOT ARG_THREADS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE camfw_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/TestStateHome.cpp)
  target_compile_definitions(${name} PRIVATE CAMFW_TEST_STATE_ROOT="${CMAKE_BINARY_DIR}/test-state")
  if(CAMFW_TSAN AND NOT ARG_THREADS)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS "${ARG_LABELS}")
endfunction()
