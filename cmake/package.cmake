# What a consumer of the filter sees: the CMake package and pkg-config file that the
# release and `cmake --install` ship (made in package/ of the build folder), and the
# same gifimport::gifimport target for a project that adds this tree as a subdirectory.

# The platform declarations the Linux host header rests on, installed beside it.
set(GIFIMPORT_PLATFORM_HEADERS win32_subset.h win32_base.h win32_gdi.h win32_kernel.h
                               win32_user.h)

set(GIFIMPORT_PACKAGE_DIR ${PROJECT_BINARY_DIR}/package)
# The version check, with its rule for 0.x versions.
configure_file(cmake/package/gifimport-config-version.cmake.in
               ${GIFIMPORT_PACKAGE_DIR}/gifimport-config-version.cmake @ONLY)
math(EXPR GIFIMPORT_BITS "${CMAKE_SIZEOF_VOID_P} * 8")

# A project that adds this tree as a subdirectory links the built filter through the
# same imported targets as the package's, so that it reads the same either way.
if(WIN32)
  configure_file(cmake/package/gifimport-config-windows.cmake
                 ${GIFIMPORT_PACKAGE_DIR}/gifimport-config.cmake COPYONLY)
  configure_file(cmake/package/gifimport-windows.pc.in ${GIFIMPORT_PACKAGE_DIR}/gifimport.pc @ONLY)

  # The import library is the one made from the module definition: the one the linker
  # writes beside the DLL would not bind a 32-bit stdcall caller's names.
  add_library(gifimport_package SHARED IMPORTED GLOBAL)
  set_target_properties(gifimport_package PROPERTIES
    IMPORTED_LOCATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/gifimport.dll
    IMPORTED_IMPLIB ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/libgifimport.dll.a
    INTERFACE_INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/include)
  add_dependencies(gifimport_package gifimport gifimport_import_libraries)
else()
  configure_file(cmake/package/gifimport-config-linux.cmake.in
                 ${GIFIMPORT_PACKAGE_DIR}/gifimport-config.cmake @ONLY)
  configure_file(cmake/package/gifimport.pc.in ${GIFIMPORT_PACKAGE_DIR}/gifimport.pc @ONLY)

  # The header includes platform/win32_subset.h beside it, as installed: the same
  # layout here, without the rest of the source tree on the consumer's include path.
  foreach(header ${GIFIMPORT_PLATFORM_HEADERS})
    configure_file(platform/${header} ${GIFIMPORT_PACKAGE_DIR}/include/platform/${header} COPYONLY)
  endforeach()
  set(package_includes ${PROJECT_SOURCE_DIR}/include ${GIFIMPORT_PACKAGE_DIR}/include)
  add_library(gifimport_win32emu_package SHARED IMPORTED GLOBAL)
  set_target_properties(gifimport_win32emu_package PROPERTIES
    IMPORTED_LOCATION ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libwin32emu.so.${PROJECT_VERSION}
    IMPORTED_SONAME libwin32emu.so.${PROJECT_VERSION_MAJOR}
    INTERFACE_INCLUDE_DIRECTORIES "${package_includes}")
  add_dependencies(gifimport_win32emu_package win32emu)
  add_library(gifimport::win32emu ALIAS gifimport_win32emu_package)
  add_library(gifimport_package SHARED IMPORTED GLOBAL)
  set_target_properties(gifimport_package PROPERTIES
    IMPORTED_LOCATION ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/libgifimport.so.${PROJECT_VERSION}
    IMPORTED_SONAME libgifimport.so.${PROJECT_VERSION_MAJOR}
    INTERFACE_INCLUDE_DIRECTORIES "${package_includes}"
    INTERFACE_LINK_LIBRARIES gifimport::win32emu)
  add_dependencies(gifimport_package gifimport)
endif()
add_library(gifimport::gifimport ALIAS gifimport_package)
