# What `cmake --install` puts under the prefix: the three programs
# (varodine, varodine-source and varodine-checksum), the decoder library with
# its public header, a CMake package (find_package(varodine), target
# varodine::varodine), a pkg-config file, the manual pages and the licence. A
# Windows build installs what its .zip holds: the three programs, the README
# and the licence, side by side, and the README's pages in docs/.
include(CMakePackageConfigHelpers)

set_target_properties(varodine_core PROPERTIES OUTPUT_NAME varodine EXPORT_NAME varodine)

if(WIN32)
  install(TARGETS varodine varodine-source varodine-checksum RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  # The pages that the README links to, with the page's picture.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs)
  return()
endif()

install(TARGETS varodine varodine-source varodine-checksum RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS varodine_core EXPORT varodineTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/varodine DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(VARODINE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/varodine)
install(EXPORT varodineTargets NAMESPACE varodine:: DESTINATION ${VARODINE_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/varodineConfig.cmake.in
  ${PROJECT_BINARY_DIR}/varodineConfig.cmake INSTALL_DESTINATION ${VARODINE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/varodineConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/varodineConfig.cmake ${PROJECT_BINARY_DIR}/varodineConfigVersion.cmake
  DESTINATION ${VARODINE_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that the same
# file serves a staging prefix, the .tar.gz unpacked anywhere and the .deb.
file(RELATIVE_PATH VARODINE_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VARODINE_PC_TO_PREFIX "${VARODINE_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/varodine.pc.in ${PROJECT_BINARY_DIR}/varodine.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varodine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/man/varodine.1 ${PROJECT_SOURCE_DIR}/man/varodine-source.1
  ${PROJECT_SOURCE_DIR}/man/varodine-checksum.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named as Debian wants it (/usr/share/doc/varodine/copyright in the .deb); the
# .tar.gz has the same layout.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
