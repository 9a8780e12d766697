# Warning and sanitizer settings shared by every target of the project.
add_library(warning_options INTERFACE)
target_compile_options(warning_options INTERFACE -Wall -Wextra -Wshadow -Wconversion)
if(GIFIMPORT_WERROR)
  target_compile_options(warning_options INTERFACE -Werror)
endif()

# Binaries of the same bytes from a checkout in any folder: debug information (and on
# Linux the build-id over it, which the stripped release keeps; on Windows the PDB)
# names the sources relative to the tree.
target_compile_options(warning_options INTERFACE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
# The DLL's PDB is also the same from a build folder of any name (the release's and the
# tests'): what lies in the build folder is named relative to it (the last map that
# matches a path is the one applied).
if(WIN32)
  target_compile_options(warning_options INTERFACE "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
endif()

# The native build as a distribution's hardening review (checksec) wants it: a strong
# stack protector, _FORTIFY_SOURCE's checked C library calls (they need optimisation),
# indirect branch tracking and shadow-stack marking (-fcf-protection), all relocations
# resolved at load and then read-only (full RELRO), a stack that cannot run, and
# position-independent programs. Not in the sanitizer builds, whose runtimes stand in
# for the C library's checks.
if(NOT WIN32 AND NOT GIFIMPORT_SANITIZE AND NOT GIFIMPORT_FUZZ AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  target_compile_options(warning_options INTERFACE -fstack-protector-strong -fcf-protection=full)
  target_compile_definitions(warning_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(warning_options INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# Those settings and the include paths of every target but the decoding core, which
# sees only its own folder. The host header is included by its plain name, as an
# integrator includes it.
add_library(project_options INTERFACE)
target_link_libraries(project_options INTERFACE warning_options)
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)

# The module's own code: no C++ exceptions may cross the fault guard or the exports.
add_library(module_code_options INTERFACE)
target_compile_options(module_code_options INTERFACE -fno-exceptions -fno-rtti)
# In the Windows DLL: every indirect call checked by Control Flow Guard and every
# address-taken function named in its table, a stack protector on every frame with a
# local array or an address-taken local (filter/stack_protector.cpp), and CodeView
# debug information for the PDB, relative to the build folder and without the
# compiler's command line.
# The cookie, the failure routine and the load configuration that code needs come from
# module_protection (filter/CMakeLists.txt), which everything that links such code links.
if(WIN32)
  set(MODULE_PROTECTION_FLAGS -mguard=cf -fstack-protector-strong -gcodeview
                              -gno-codeview-command-line -fdebug-compilation-dir=.)
  target_compile_options(module_code_options INTERFACE ${MODULE_PROTECTION_FLAGS})
  target_link_libraries(module_code_options INTERFACE module_protection)
endif()

if(GIFIMPORT_SANITIZE OR GIFIMPORT_FUZZ)
  set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
  target_compile_options(warning_options INTERFACE ${SANITIZE_FLAGS})
  target_link_options(warning_options INTERFACE ${SANITIZE_FLAGS})
endif()
# A fuzz build (clang): libFuzzer's coverage in every target an input passes through,
# set here once; fuzz/ links only its fuzzer programs with libFuzzer itself.
if(GIFIMPORT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GIFIMPORT_FUZZ needs clang (-fsanitize=fuzzer)")
  endif()
  target_compile_options(warning_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# link_win32(<target> [PUBLIC] [TEST_CONTROLS] [GDI_COUNTER])
# The Win32 calls a program or library makes: on Windows the system's GDI32 (and with
# GDI_COUNTER the tests' counter of a module's GDI objects, with USER32); natively our
# platform layer (with TEST_CONTROLS its tests' controls too), which a program finds
# beside itself.
function(link_win32 target)
  cmake_parse_arguments(ARG "PUBLIC;TEST_CONTROLS;GDI_COUNTER" "" "" ${ARGN})
  set(scope PRIVATE)
  if(ARG_PUBLIC)
    set(scope PUBLIC)
  endif()
  if(WIN32)
    if(ARG_GDI_COUNTER)
      target_link_libraries(${target} ${scope} gdi_counter gdi32 user32)
    else()
      target_link_libraries(${target} ${scope} gdi32)
    endif()
  else()
    if(ARG_TEST_CONTROLS)
      target_link_libraries(${target} ${scope} win32emu_testing)
    else()
      target_link_libraries(${target} ${scope} win32emu)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set_target_properties(${target} PROPERTIES BUILD_RPATH "$ORIGIN")
    endif()
  endif()
endfunction()
