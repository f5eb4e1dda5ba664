# Targets and helpers shared by every folder of the tree.
#
#   qelvm_core    OBJECT library of the platform-free cores (no windows.h);
#                 built in both presets.
#   qelvm_logic   OBJECT library of platform-free logic that reaches the
#                 platform only through the room's headers (src/os: the
#                 file manager, the largest block); built in both presets.
#                 The DLL links it with the Windows room, its tests with a
#                 test platform of their own.
#   qelvm32_edge  OBJECT library of the Windows edges (win32 only): the
#                 exports.
#   qelvm_os      OBJECT library of the platform room (src/os, win32 only):
#                 the one place that calls Windows.
#   QELVM32       the DLL, linked from all four, exports from
#                 src/frame/QELVM32.def.
#
# A subsystem adds its files with qelvm_core_sources(), qelvm_logic_sources()
# and qelvm_win_sources(), the room with qelvm_os_sources(); a test folder
# adds its programs with qelvm_test().

set(QELVM_DLL_FLAGS -fno-exceptions -fno-rtti)

# What the build makes of the export table and the header's contracts (the
# ABI test's table, the reference doc/api.md, their agreement check).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QELVM_EXPORTS_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/exports.py)

# Every Windows program of the build, the DLL first, is compiled for the
# oldest Windows the DLL supports, XP (_WIN32_WINNT 0x0501): nothing newer
# is declared, so nothing newer is called by mistake.  Written here only.
set(QELVM_WIN32_DEFINES WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)
# The DLL's instruction set: i686 with SSE2 (src/frame/entry.cpp refuses
# the load on a processor without it).  Every function and datum in a
# section of its own, so that the DLL's link drops what nothing it exports
# reaches (--gc-sections below): what only the tests call, the codec's code
# lists among it, stays out of the product.
if(QELVM_WIN32)
  list(APPEND QELVM_DLL_FLAGS -msse2 -mfpmath=sse -ffunction-sections -fdata-sections)
endif()

# One of the DLL's OBJECT libraries: the tree's headers, QELVM_BUILD (and
# any further definitions given), the warnings and the DLL's flags.
function(qelvm_object_library name)
  add_library(${name} OBJECT)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include
                                            ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PUBLIC QELVM_BUILD ${ARGN})
  target_compile_options(${name} PRIVATE ${QELVM_WARNINGS} ${QELVM_DLL_FLAGS})
endfunction()

# Sources, relative to the calling folder, added to one of them.
function(qelvm_add_sources target)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  target_sources(${target} PRIVATE ${ARGN})
endfunction()

qelvm_object_library(qelvm_core)
function(qelvm_core_sources)
  qelvm_add_sources(qelvm_core ${ARGN})
endfunction()

qelvm_object_library(qelvm_logic)
function(qelvm_logic_sources)
  qelvm_add_sources(qelvm_logic ${ARGN})
endfunction()

if(QELVM_WIN32)
  qelvm_object_library(qelvm32_edge ${QELVM_WIN32_DEFINES})
  qelvm_object_library(qelvm_os ${QELVM_WIN32_DEFINES})

  # Windows system DLLs the library may import; nothing else (a test checks).
  set(QELVM_SYSTEM_LIBS kernel32 user32 advapi32 ole32 mpr)

  # The build identity (cmake/identity.cmake): the source revision, made
  # anew at every build into generated/qelvm_identity.h (rewritten only
  # when it changes), carried by the DLL's version resource and the tool.
  set(QELVM_BUILD_IDENTITY "" CACHE STRING
      "Build identity carried instead of the source revision (empty: from git)")
  set(QELVM_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
  set(QELVM_IDENTITY_HEADER ${QELVM_GENERATED_DIR}/qelvm_identity.h)
  add_custom_target(qelvm_identity
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${QELVM_GENERATED_DIR}
            -DIDENTITY=${QELVM_BUILD_IDENTITY} -P ${PROJECT_SOURCE_DIR}/cmake/identity.cmake
    BYPRODUCTS ${QELVM_IDENTITY_HEADER} ${QELVM_GENERATED_DIR}/identity.txt
    COMMENT "Build identity"
    VERBATIM)

  set(QELVM_DEF ${PROJECT_SOURCE_DIR}/src/frame/QELVM32.def)
  add_library(QELVM32 SHARED
              $<TARGET_OBJECTS:qelvm_core> $<TARGET_OBJECTS:qelvm_logic>
              $<TARGET_OBJECTS:qelvm32_edge> $<TARGET_OBJECTS:qelvm_os>
              ${PROJECT_SOURCE_DIR}/src/frame/entry.cpp
              ${PROJECT_SOURCE_DIR}/src/frame/version.rc)
  # The entry point checks for SSE2 before anything built with it runs, and
  # runs the process attach; it belongs to the DLL alone (test programs that
  # link the edges have their own start-up).  It takes the definitions and
  # warnings of every Windows source, and no SSE.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/entry.cpp PROPERTIES
                              COMPILE_DEFINITIONS "QELVM_BUILD;${QELVM_WIN32_DEFINES}"
                              COMPILE_OPTIONS "${QELVM_WARNINGS};-mno-sse;-mno-sse2;-mfpmath=387")
  set_target_properties(QELVM32 PROPERTIES PREFIX "" OUTPUT_NAME QELVM32
                        LINK_DEPENDS ${QELVM_DEF})
  target_include_directories(QELVM32 PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_include_directories(QELVM32 PRIVATE ${QELVM_GENERATED_DIR} ${PROJECT_SOURCE_DIR}/src)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/frame/version.rc PROPERTIES
                              OBJECT_DEPENDS ${QELVM_IDENTITY_HEADER})
  add_dependencies(QELVM32 qelvm_identity)
  target_link_options(QELVM32 PRIVATE ${QELVM_DEF} -Wl,--entry=_QelvmDllEntry@12 -Wl,--kill-at
                      -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp
                      -Wl,--gc-sections)
  target_link_libraries(QELVM32 PRIVATE ${QELVM_SYSTEM_LIBS})
  # The linker's own import library would name the undecorated exports; a
  # host compiled against the header calls the decorated stdcall symbols
  # (_FMOpen@8), so the import library is made from the .def by dlltool -k.
  add_custom_command(TARGET QELVM32 POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} -d ${QELVM_DEF} -k -D QELVM32.dll
            -l $<TARGET_LINKER_FILE:QELVM32>
    VERBATIM)
endif()

function(qelvm_win_sources)
  if(QELVM_WIN32)
    qelvm_add_sources(qelvm32_edge ${ARGN})
  endif()
endfunction()

function(qelvm_os_sources)
  if(QELVM_WIN32)
    qelvm_add_sources(qelvm_os ${ARGN})
  endif()
endfunction()

# GoogleTest built from its source with this build's compiler (there is no
# prebuilt one for the cross compiler): Debian's googletest package installs
# it under /usr/src/googletest (scripts/setup.sh installs the package);
# -DQELVM_GTEST_SOURCE_DIR=... names another source tree.
find_path(QELVM_GTEST_SOURCE_DIR NAMES googletest/include/gtest/gtest.h
          PATHS /usr/src/googletest NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "GoogleTest's source tree (the one holding googletest/ and CMakeLists.txt)")
if(NOT QELVM_GTEST_SOURCE_DIR OR NOT EXISTS ${QELVM_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's source tree was not found in /usr/src/googletest: "
                      "install Debian's googletest package (sh scripts/setup.sh) or set "
                      "QELVM_GTEST_SOURCE_DIR to a GoogleTest source tree.")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QELVM_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# qelvm_test(<name> SOURCES ... [CORE | LOGIC | HOST | INTERNAL] [LIBS ...]
#            [PROPERTIES <test property> <value> ...] [NOT_IN_KIT <reason>])
#   CORE      tests of platform-free cores: built in both presets, linked
#             with the core objects.
#   LOGIC     tests of the logic over the test platform: built in both
#             presets, linked with the logic and core objects and the test
#             platform (tests/support/testplatform.h) as their room.
#   HOST      win32 only: linked with QELVM32.dll through its import
#             library, exactly as a host application is.
#   INTERNAL  win32 only: linked with the objects the DLL is made of, for
#             tests of internal functions.
# Each GoogleTest case becomes its own CTest entry and process.  PROPERTIES
# go to every one of them (RESOURCE_LOCK for tests that share a registry
# key or a file outside their scratch directory).
#
# Every test program of the win32 build goes into the test kit (tests/kit),
# with the programs and modules it depends on (add_dependencies), at the
# same place beside it as in bin/.  A program that needs what only the
# build machine has stays out: NOT_IN_KIT says what, and one that requires
# a CTest fixture (FIXTURES_REQUIRED: a set-up step run here) stays out too.
function(qelvm_test name)
  cmake_parse_arguments(T "CORE;LOGIC;HOST;INTERNAL" "NOT_IN_KIT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT QELVM_WIN32 AND NOT T_CORE AND NOT T_LOGIC)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/include
                             ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${QELVM_WARNINGS})
  target_link_libraries(${name} PRIVATE qelvm_test_main ${T_LIBS})
  if(T_CORE)
    target_link_libraries(${name} PRIVATE qelvm_core)
  endif()
  if(T_LOGIC)
    target_link_libraries(${name} PRIVATE qelvm_logic qelvm_core qelvm_test_platform)
  endif()
  if(QELVM_WIN32)
    target_compile_definitions(${name} PRIVATE ${QELVM_WIN32_DEFINES})
    target_link_libraries(${name} PRIVATE qelvm_xp)
    if(T_HOST)
      target_link_libraries(${name} PRIVATE QELVM32)
    endif()
    if(T_INTERNAL)
      target_link_libraries(${name} PRIVATE qelvm_core qelvm_logic qelvm32_edge qelvm_os
                            ${QELVM_SYSTEM_LIBS})
    endif()
    target_link_options(${name} PRIVATE -static)
  endif()
  set(props)
  if(T_PROPERTIES)
    set(props PROPERTIES ${T_PROPERTIES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin ${props})

  if(QELVM_WIN32)
    if(NOT T_NOT_IN_KIT AND "FIXTURES_REQUIRED" IN_LIST T_PROPERTIES)
      list(FIND T_PROPERTIES FIXTURES_REQUIRED at)
      math(EXPR at "${at} + 1")
      list(GET T_PROPERTIES ${at} fixture)
      set(T_NOT_IN_KIT "needs the set-up step ${fixture} of the build machine")
    endif()
    if(T_NOT_IN_KIT)
      set_property(GLOBAL APPEND PROPERTY QELVM_KIT_LEFT_OUT "${name}: ${T_NOT_IN_KIT}")
    else()
      set_property(GLOBAL APPEND PROPERTY QELVM_KIT_PROGRAMS ${name})
    endif()
  endif()
endfunction()

# qelvm_resource_module(<target> RC <script.rc> DIRECTORY <dir> [DEPENDS <file>...])
#   A resource-only module QELVMR32.RSL in <dir>: no code, no entry point, no
#   imports; hosts load it as data.  The script may include qelvm32.h (the
#   status codes key its string table) and the generated table scripts of
#   lang/; DEPENDS names such included files so that a change rebuilds it.
function(qelvm_resource_module target)
  cmake_parse_arguments(M "" "RC;DIRECTORY" "DEPENDS" ${ARGN})
  add_library(${target} MODULE ${M_RC})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME QELVMR32
                        SUFFIX .RSL LINKER_LANGUAGE C
                        LIBRARY_OUTPUT_DIRECTORY ${M_DIRECTORY})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include
                                               ${PROJECT_SOURCE_DIR}/lang)
  target_link_options(${target} PRIVATE -nostdlib -Wl,--entry=0 -s
                      -Wl,--no-insert-timestamp)
  set(deps ${PROJECT_SOURCE_DIR}/include/qelvm32.h ${M_DEPENDS})
  set_source_files_properties(${M_RC} PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()
