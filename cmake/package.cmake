# Packaging for hosts (win32 only): what `cmake --install` lays out, the
# import library for the Microsoft toolchain, the stripped images and their
# debug information, the CMake and pkg-config packages and the three
# archives made by `cpack`: the release, the test kit and the debug files.
#
#   1. Import library for the Microsoft toolchain (lib/QELVM32.lib)
#   2. Stripped images and their debug files
#   3. Install layout (component "release")
#   4. CMake package: QELVM32Config.cmake, its version file; pkg-config
#   5. Archives: QELVM32-<version>-win32.zip (release),
#      QELVM32-<version>-win32-tests.zip (component "tests", tests/kit) and
#      QELVM32-<version>-win32-debug.zip (component "debug")
#
# Installed tree:
#   LICENSE  THIRD-PARTY-NOTICES  README.txt  CHANGELOG.md
#   bin/QELVM32.dll  bin/qelvm.exe  bin/lang/<language>/QELVMR32.RSL
#   include/qelvm32.h
#   lib/libQELVM32.dll.a (mingw-w64)  lib/QELVM32.lib (Microsoft toolchain)
#   lib/QELVM32.def  lib/pkgconfig/qelvm32.pc
#   lib/cmake/QELVM32/  QELVM32Config.cmake  QELVM32ConfigVersion.cmake
#   doc/api.md  doc/host-guide.md  doc/examples/hostfs.c
# The test kit and the debug files are installed only when asked for by name
# (`cmake --install <build> --component tests`, `... --component debug`); the
# kit lays out tests/, the debug files bin/<image>.debug beside the images.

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

# --- 2. Stripped images and their debug files --------------------------------
# The DLL and the tool ship without their DWARF (the DLL's is 85% of the
# built file), which goes into <image>.debug (objcopy --only-keep-debug,
# symbols included); the stripped image names that file and its CRC-32 in a
# .gnu_debuglink section, by which gdb finds it beside the image (or in
# .debug/ there).  The build's own bin/ keeps the images as linked, which
# its tests run.  The language modules are linked stripped (-s).
set(QELVM_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
file(MAKE_DIRECTORY ${QELVM_RELEASE_DIR})
set(QELVM_RELEASE_IMAGES)
set(QELVM_DEBUG_FILES)
foreach(image QELVM32:QELVM32.dll qelvm:qelvm.exe)
  string(REPLACE ":" ";" image ${image})
  list(GET image 0 target)
  list(GET image 1 _name)
  add_custom_command(OUTPUT ${QELVM_RELEASE_DIR}/${_name} ${QELVM_RELEASE_DIR}/${_name}.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${_name}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${_name}.debug
            $<TARGET_FILE:${target}> ${_name}
    DEPENDS ${target} $<TARGET_FILE:${target}>
    WORKING_DIRECTORY ${QELVM_RELEASE_DIR}
    COMMENT "Stripped ${_name} and ${_name}.debug"
    VERBATIM)
  list(APPEND QELVM_RELEASE_IMAGES ${QELVM_RELEASE_DIR}/${_name})
  list(APPEND QELVM_DEBUG_FILES ${QELVM_RELEASE_DIR}/${_name}.debug)
endforeach()
add_custom_target(QELVM32_release_images ALL DEPENDS ${QELVM_RELEASE_IMAGES} ${QELVM_DEBUG_FILES})
# The stripped DLL as shipped (the test kit carries it too).
list(GET QELVM_RELEASE_IMAGES 0 QELVM_RELEASE_DLL)

# --- 3. Install layout ----------------------------------------------------
# What a developer reads first, at the top of every archive: the licence
# and the notices in all three, the README and the changelog in the release.
set(QELVM_LEGAL_FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES)
install(FILES ${QELVM_LEGAL_FILES} DESTINATION . COMPONENT release)
install(FILES ${QELVM_LEGAL_FILES} DESTINATION . COMPONENT tests EXCLUDE_FROM_ALL)
install(FILES ${QELVM_LEGAL_FILES} DESTINATION . COMPONENT debug EXCLUDE_FROM_ALL)
configure_file(${PROJECT_SOURCE_DIR}/cmake/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION . COMPONENT release)
install(FILES ${QELVM_DEBUG_FILES} DESTINATION bin COMPONENT debug EXCLUDE_FROM_ALL)

install(FILES ${QELVM_RELEASE_DLL} DESTINATION bin COMPONENT release)
install(FILES $<TARGET_LINKER_FILE:QELVM32> ${QELVM_MSVC_IMPLIB} ${QELVM_DEF}
        DESTINATION lib COMPONENT release)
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
list(GET QELVM_RELEASE_IMAGES 1 _tool)
install(PROGRAMS ${_tool} DESTINATION bin COMPONENT release)
# Language directories beside the DLL, as the host tool expects them: the
# module lang_<language> of every shipped language (the test kit takes
# them too).
set(QELVM_LANG_TARGETS)
foreach(language IN LISTS QELVM_LANGUAGES)
  install(FILES $<TARGET_FILE:lang_${language}> DESTINATION bin/lang/${language}
          COMPONENT release)
  list(APPEND QELVM_LANG_TARGETS lang_${language})
endforeach()

# --- 4. CMake package, pkg-config ------------------------------------------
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
# For pkg-config (pkgconf): relative to the file itself (${pcfiledir}), so
# the release works wherever it is unpacked.
configure_file(${PROJECT_SOURCE_DIR}/cmake/qelvm32.pc.in ${CMAKE_BINARY_DIR}/package/qelvm32.pc
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/qelvm32.pc DESTINATION lib/pkgconfig
        COMPONENT release)

# --- 5. Archives -----------------------------------------------------------
# One archive per component, each with the top directory
# QELVM32-<version>-win32: unpacked in one place, the kit adds its tests/
# beside the release's folders and the debug archive its .debug files beside
# the images in bin/.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QELVM32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QELVM32-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENTS_ALL release tests debug)
set(CPACK_ARCHIVE_RELEASE_FILE_NAME QELVM32-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_TESTS_FILE_NAME QELVM32-${PROJECT_VERSION}-win32-tests)
set(CPACK_ARCHIVE_DEBUG_FILE_NAME QELVM32-${PROJECT_VERSION}-win32-debug)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QELVM32.dll: one portable layer between a 32-bit Windows host and the system")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
include(CPack)
