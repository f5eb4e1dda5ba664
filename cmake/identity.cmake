# The build identity: which source a build was made from, so that two
# builds of the same numeric version (2.7.65535 for every build: that
# number is the interface's) can be told apart.  Run at every build (cmake
# -P, from the target qelvm_identity of cmake/qelvm.cmake):
#
#   cmake -DSOURCE=<tree> -DOUT=<dir> [-DIDENTITY=<given>] -P identity.cmake
#
# The identity is the source revision, 12 hex digits of the commit, with
# "-modified" when tracked files differ from it; "unknown" for a tree
# without git (a source archive); or IDENTITY as given (a packager's own,
# from -DQELVM_BUILD_IDENTITY=...).  Writes, only when they change (so that
# nothing is rebuilt for an unchanged identity):
#   <dir>/qelvm_identity.h  QELVM_BUILD_IDENTITY "..." and
#                           QELVM_BUILD_MODIFIED 0/1, for C, C++ and windres
#   <dir>/identity.txt      the identity alone, for scripts and tests
if(NOT SOURCE OR NOT OUT)
  message(FATAL_ERROR "identity.cmake: SOURCE and OUT are needed")
endif()

set(identity "${IDENTITY}")
set(modified 0)
if(identity STREQUAL "")
  set(identity unknown)
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    # GIT_OPTIONAL_LOCKS=0: asking must not write the index of a tree that
    # someone is working in.
    # The tree must be a checkout's top: a source archive unpacked inside
    # another project's checkout is not that project's revision.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                            ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    file(REAL_PATH "${SOURCE}" source)
    if(NOT failed)
      file(REAL_PATH "${top}" top)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                              ${GIT_EXECUTABLE} -C ${SOURCE} rev-parse --verify -q HEAD
                      OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE failed ERROR_QUIET)
    else()
      set(failed 1)
    endif()
    if(NOT failed AND revision MATCHES "^[0-9a-f]+$")
      string(SUBSTRING "${revision}" 0 12 identity)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0
                              ${GIT_EXECUTABLE} -C ${SOURCE} status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
      if(failed)
        string(APPEND identity "-modified")  # cannot tell: not claimed clean
        set(modified 1)
      elseif(NOT changes STREQUAL "")
        string(APPEND identity "-modified")
        set(modified 1)
      endif()
    endif()
  endif()
elseif(identity MATCHES "[\"\\\\]")
  message(FATAL_ERROR "QELVM_BUILD_IDENTITY may hold neither quotes nor backslashes")
endif()

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

file(MAKE_DIRECTORY ${OUT})
write_if_changed(${OUT}/qelvm_identity.h
"/* Made by cmake/identity.cmake at build time: the source this build was made from. */
#define QELVM_BUILD_IDENTITY \"${identity}\"
#define QELVM_BUILD_MODIFIED ${modified}
")
write_if_changed(${OUT}/identity.txt "${identity}\n")
