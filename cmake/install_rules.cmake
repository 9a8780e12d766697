# What `cmake --install` puts under the prefix from the Linux build: the host tool with
# the sample it imports when given no file, the filter and its platform layer (found
# through run paths relative to themselves), the host header with the platform
# declarations it rests on, the CMake package and pkg-config file (cmake/package.cmake),
# the licence and the integration notes.
if(NOT WIN32)
  set_target_properties(gifhost PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS gifhost RUNTIME DESTINATION bin)
  install(FILES tests/data/sample.gif DESTINATION bin)
  install(TARGETS gifimport win32emu LIBRARY DESTINATION lib)
  install(FILES include/gifimport.h DESTINATION include)
  list(TRANSFORM GIFIMPORT_PLATFORM_HEADERS PREPEND platform/ OUTPUT_VARIABLE platform_headers)
  install(FILES ${platform_headers} DESTINATION include/platform)
  install(FILES ${GIFIMPORT_PACKAGE_DIR}/gifimport-config.cmake
                ${GIFIMPORT_PACKAGE_DIR}/gifimport-config-version.cmake
          DESTINATION lib/cmake/gifimport)
  install(FILES ${GIFIMPORT_PACKAGE_DIR}/gifimport.pc DESTINATION lib/pkgconfig)
  install(FILES LICENSE DESTINATION share/doc/gifimport)
  install(FILES docs/integrating-linux.txt DESTINATION share/doc/gifimport
          RENAME INTEGRATING.txt)
endif()
