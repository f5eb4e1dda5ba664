# Packaging for hosts (win32 only): what `cmake --install` lays out, the
# import library for the Microsoft toolchain, the CMake package config and
# the two archives made by `cpack`, the release and the test kit.
#
#   1. Import library for the Microsoft toolchain (lib/QELVM32.lib)
#   2. Install layout (component "release")
#   3. CMake package: QELVM32Config.cmake, its version file
#   4. Archives: QELVM32-<version>-win32.zip (release) and
#      QELVM32-<version>-win32-tests.zip (component "tests", tests/kit)
#
# Installed tree:
#   bin/QELVM32.dll  bin/qelvm.exe  bin/lang/<language>/QELVMR32.RSL
#   include/qelvm32.h
#   lib/libQELVM32.dll.a (mingw-w64)  lib/QELVM32.lib (Microsoft toolchain)
#   lib/cmake/QELVM32/  QELVM32Config.cmake  QELVM32ConfigVersion.cmake
#   doc/api.md  doc/host-guide.md  doc/examples/hostfs.c
# The test kit is installed only when asked for by name
# (`cmake --install <build> --component tests`); it lays out tests/.

include(CMakePackageConfigHelpers)

# --- 1. Import library for the Microsoft toolchain ------------------------
# A host compiled by the Microsoft compiler calls a stdcall export through
# its decorated symbol (__imp__FMOpen@8), while the DLL exports the plain
# name (FMOpen).  llvm-dlltool -k writes short import members of name type
# "undecorate" for them: the symbol keeps the decoration, the loader looks
# up the name with the leading underscore and the @N cut off.  The
# variadic cdecl exports become members of name type "noprefix".  This is
# the layout the Microsoft librarian itself writes for such a .def.
find_program(QELVM_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
set(QELVM_MSVC_IMPLIB ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/QELVM32.lib)
add_custom_command(OUTPUT ${QELVM_MSVC_IMPLIB}
  COMMAND ${QELVM_LLVM_DLLTOOL} -m i386 -d ${QELVM_DEF} -k -D QELVM32.dll
          -l ${QELVM_MSVC_IMPLIB}
  DEPENDS ${QELVM_DEF}
  COMMENT "Import library for the Microsoft toolchain: QELVM32.lib"
  VERBATIM)
add_custom_target(QELVM32_msvc_implib ALL DEPENDS ${QELVM_MSVC_IMPLIB})

# --- 2. Install layout ----------------------------------------------------
install(TARGETS QELVM32
        RUNTIME DESTINATION bin COMPONENT release
        ARCHIVE DESTINATION lib COMPONENT release)
install(FILES ${QELVM_MSVC_IMPLIB} DESTINATION lib COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/include/qelvm32.h DESTINATION include COMPONENT release)
# The reference as installed: the frame docs/api.md with every export's
# contract from the header and the ordinal table from the .def written in
# (cmake/exports.py).
set(QELVM_REFERENCE ${CMAKE_BINARY_DIR}/doc/api.md)
add_custom_command(OUTPUT ${QELVM_REFERENCE}
  COMMAND ${Python3_EXECUTABLE} ${QELVM_EXPORTS_SCRIPT} reference ${QELVM_DEF}
          ${PROJECT_SOURCE_DIR}/include/qelvm32.h ${PROJECT_SOURCE_DIR}/docs/api.md
          ${QELVM_REFERENCE}
  DEPENDS ${QELVM_DEF} ${PROJECT_SOURCE_DIR}/include/qelvm32.h ${PROJECT_SOURCE_DIR}/docs/api.md
          ${QELVM_EXPORTS_SCRIPT}
  VERBATIM)
add_custom_target(QELVM32_reference ALL DEPENDS ${QELVM_REFERENCE})
install(FILES ${QELVM_REFERENCE} ${PROJECT_SOURCE_DIR}/docs/host-guide.md
        DESTINATION doc COMPONENT release)
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/hostfs.c DESTINATION doc/examples
        COMPONENT release)
install(TARGETS qelvm RUNTIME DESTINATION bin COMPONENT release)
# Language directories beside the DLL, as the host tool expects them: the
# module lang_<language> of every shipped language (the test kit takes
# them too).
set(QELVM_LANG_TARGETS)
foreach(language IN LISTS QELVM_LANGUAGES)
  install(FILES $<TARGET_FILE:lang_${language}> DESTINATION bin/lang/${language}
          COMPONENT release)
  list(APPEND QELVM_LANG_TARGETS lang_${language})
endforeach()

# --- 3. CMake package -----------------------------------------------------
set(QELVM_CONFIG_DIR lib/cmake/QELVM32)
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/QELVM32Config.cmake.in
  ${CMAKE_BINARY_DIR}/package/QELVM32Config.cmake
  INSTALL_DESTINATION ${QELVM_CONFIG_DIR})
# The DLL is 32-bit: the version file also refuses 64-bit consumers.
write_basic_package_version_file(
  ${CMAKE_BINARY_DIR}/package/QELVM32ConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/QELVM32Config.cmake
              ${CMAKE_BINARY_DIR}/package/QELVM32ConfigVersion.cmake
        DESTINATION ${QELVM_CONFIG_DIR} COMPONENT release)

# --- 4. Archives -----------------------------------------------------------
# One archive per component, each with the top directory
# QELVM32-<version>-win32: unpacked in one place, the kit adds its tests/
# beside the release's folders.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QELVM32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QELVM32-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL release tests)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME QELVM32-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_TESTS_FILE_NAME QELVM32-${PROJECT_VERSION}-win32-tests)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QELVM32.dll: one portable layer between a 32-bit Windows host and the system")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
