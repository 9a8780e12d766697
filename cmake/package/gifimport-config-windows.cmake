# gifimport's CMake package, Windows archive: gifimport::gifimport, the DLL of the
# consumer's pointer width (win32/ or win64/) with its import library (gifimport.lib for
# MSVC-style linkers, libgifimport.dll.a for mingw-w64's) and the host header. Every
# path is taken from this file's place in the archive, so it works from any folder.
if(NOT WIN32)
  set(gifimport_FOUND FALSE)
  set(gifimport_NOT_FOUND_MESSAGE
      "this is gifimport's Windows archive, for Windows programs; this project builds for ${CMAKE_SYSTEM_NAME} (a Linux host takes the Linux tarball)")
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_gifimport_width win32)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_gifimport_width win64)
else()
  set(gifimport_FOUND FALSE)
  set(gifimport_NOT_FOUND_MESSAGE
      "gifimport's Windows archive holds DLLs for 32-bit and 64-bit programs; this project's pointers are '${CMAKE_SIZEOF_VOID_P}' bytes (is a C or C++ language enabled?)")
  return()
endif()
if(MINGW)
  set(_gifimport_implib libgifimport.dll.a)
else()
  set(_gifimport_implib gifimport.lib)
endif()

get_filename_component(_gifimport_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
foreach(_gifimport_file gifimport.h ${_gifimport_width}/gifimport.dll
                        ${_gifimport_width}/${_gifimport_implib})
  if(NOT EXISTS "${_gifimport_prefix}/${_gifimport_file}")
    set(gifimport_FOUND FALSE)
    set(gifimport_NOT_FOUND_MESSAGE "${_gifimport_prefix}/${_gifimport_file} is missing")
    return()
  endif()
endforeach()

if(NOT TARGET gifimport::gifimport)
  add_library(gifimport::gifimport SHARED IMPORTED)
  set_target_properties(gifimport::gifimport PROPERTIES
    IMPORTED_LOCATION "${_gifimport_prefix}/${_gifimport_width}/gifimport.dll"
    IMPORTED_IMPLIB "${_gifimport_prefix}/${_gifimport_width}/${_gifimport_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_gifimport_prefix}")
endif()
unset(_gifimport_prefix)
unset(_gifimport_file)
unset(_gifimport_width)
unset(_gifimport_implib)
