# `cpack` in the build directory makes a .deb and a .tar.gz of what
# `cmake --install` installs (the three programs, each with its manual page);
# in a Windows build, a .zip (the three programs).
set(CPACK_PACKAGE_NAME varodine)
set(CPACK_PACKAGE_VENDOR "varodine developers")
set(CPACK_PACKAGE_CONTACT "varodine developers <varodine@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Motorola 68000 code image disassembler\n The varodine program lists a raw 68000 code image as assembly text;\n varodine-source writes an assembler source of it, from its code map, that\n GNU as assembles back to the same bytes; varodine-checksum renews a Mega\n Drive cartridge's header checksum after an edit; the static library and its\n headers let other programs do the same.")
# The program's shared-library dependencies, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
