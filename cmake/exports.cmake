# The export table has one home, src/frame/QELVM32.def; everything else that
# lists the exports is made from it or checked against it.  Run as a script:
#
#   cmake -DMODE=table -DDEF=<.def> -DOUT=<file> -P exports.cmake
#       the table for C and C++: one QELVM_EXPORT(ordinal, name) line per
#       export, ordinals ascending.
#   cmake -DMODE=reference -DDEF=<.def> -DHEADER=<qelvm32.h> -DIN=<api.md> -DOUT=<file>
#         -P exports.cmake
#       the reference: the frame docs/api.md with the contracts of the
#       header and the ordinal table of the .def written in
#       (cmake/reference.cmake).
#   cmake -DMODE=check -DDEF=<.def> -DHEADER=<qelvm32.h> -DIN=<api.md> -P exports.cmake
#       fails unless every export of the .def is declared in the header
#       (QELVMAPI when decorated, QELVMAPIV when not) under a comment that
#       is its contract, and named in the reference made from them as
#       `Name` (ordinal), and neither names any other.

cmake_policy(VERSION 3.25)

# Reads the EXPORTS of a .def into <prefix>_NAMES, <prefix>_ORDINALS and
# <prefix>_STDCALL (parallel lists, in ordinal order).
function(qelvm_read_def def prefix)
  file(STRINGS ${def} lines REGEX "^[ \t]+[A-Za-z_][A-Za-z0-9_]*(@[0-9]+)?[ \t]+@[0-9]+")
  set(keyed)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)(@[0-9]+)?[ \t]+@([0-9]+)" _ "${line}")
    set(stdcall 0)
    if(CMAKE_MATCH_2)
      set(stdcall 1)
    endif()
    # Zero-padded ordinals sort as numbers.
    string(LENGTH "${CMAKE_MATCH_3}" digits)
    math(EXPR pad "5 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    list(APPEND keyed "${zeros}${CMAKE_MATCH_3}:${CMAKE_MATCH_1}:${stdcall}")
  endforeach()
  list(SORT keyed)
  set(names)
  set(ordinals)
  set(stdcalls)
  foreach(entry IN LISTS keyed)
    string(REPLACE ":" ";" fields "${entry}")
    list(GET fields 0 ordinal)
    list(GET fields 1 name)
    list(GET fields 2 stdcall)
    math(EXPR ordinal "${ordinal}")
    list(APPEND names ${name})
    list(APPEND ordinals ${ordinal})
    list(APPEND stdcalls ${stdcall})
  endforeach()
  set(${prefix}_NAMES ${names} PARENT_SCOPE)
  set(${prefix}_ORDINALS ${ordinals} PARENT_SCOPE)
  set(${prefix}_STDCALL ${stdcalls} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/reference.cmake)

qelvm_read_def(${DEF} DEF)
list(LENGTH DEF_NAMES count)
math(EXPR last "${count} - 1")

if(MODE STREQUAL "table")
  set(text "/* Made from src/frame/QELVM32.def at build time: do not edit. */\n")
  foreach(i RANGE ${last})
    list(GET DEF_ORDINALS ${i} ordinal)
    list(GET DEF_NAMES ${i} name)
    string(APPEND text "QELVM_EXPORT(${ordinal}, ${name})\n")
  endforeach()
  file(WRITE ${OUT}.tmp "${text}")
  file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUT}.tmp)

elseif(MODE STREQUAL "reference")
  qelvm_make_reference(${DEF} ${HEADER} ${IN} reference failures)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The reference cannot be made:\n  ${text}")
  endif()
  file(WRITE ${OUT} "${reference}")

elseif(MODE STREQUAL "check")
  # The header: each export's prototype, QELVMEXTERN <type> QELVMAPI[V] Name(.
  file(READ ${HEADER} header)
  string(REGEX MATCHALL "QELVMEXTERN[^;(]*QELVMAPIV?[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(" decls "${header}")
  set(declared)
  foreach(decl IN LISTS decls)
    string(REGEX MATCH "(QELVMAPIV?)[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\($" _ "${decl}")
    list(APPEND declared ${CMAKE_MATCH_2})
    set(convention_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  endforeach()
  # The reference, as made from the frame and the header: every `Name`
  # (ordinal) it writes, the headings of the contracts among them.
  qelvm_make_reference(${DEF} ${HEADER} ${IN} reference failures)
  string(REGEX MATCHALL "`[A-Za-z_][A-Za-z0-9_]*` \\([0-9]+[,)]" mentions "${reference}")
  set(mentioned)
  foreach(mention IN LISTS mentions)
    string(REGEX MATCH "`([A-Za-z0-9_]+)` \\(([0-9]+)" _ "${mention}")
    set(name ${CMAKE_MATCH_1})
    set(said ${CMAKE_MATCH_2})
    if(name MATCHES "^[A-Z0-9_]+$")
      continue()  # a constant with its value, such as `QELVM_CLIPBOARD_TRIES` (5)
    endif()
    list(APPEND mentioned ${name})
    list(APPEND ordinals_${name} ${said})
  endforeach()

  foreach(i RANGE ${last})
    list(GET DEF_ORDINALS ${i} ordinal)
    list(GET DEF_NAMES ${i} name)
    list(GET DEF_STDCALL ${i} stdcall)
    if(NOT name IN_LIST declared)
      list(APPEND failures "${name} @${ordinal} is not declared in the header")
    elseif(stdcall AND NOT convention_${name} STREQUAL "QELVMAPI")
      list(APPEND failures "${name} is decorated (stdcall) in the .def but declared ${convention_${name}}")
    elseif(NOT stdcall AND NOT convention_${name} STREQUAL "QELVMAPIV")
      list(APPEND failures "${name} is undecorated (cdecl) in the .def but declared ${convention_${name}}")
    endif()
    if(NOT name IN_LIST mentioned)
      list(APPEND failures "${name} @${ordinal} is not in the reference as `${name}` (${ordinal})")
    endif()
    foreach(said IN LISTS ordinals_${name})
      if(NOT said EQUAL ordinal)
        list(APPEND failures "the reference gives ${name} ordinal ${said}, the .def ${ordinal}")
      endif()
    endforeach()
  endforeach()
  foreach(name IN LISTS declared mentioned)
    if(NOT name IN_LIST DEF_NAMES)
      list(APPEND failures "${name} is declared or referenced as an export but not in the .def")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES failures)
  if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The .def, the header and the reference disagree:\n  ${text}")
  endif()
  message(STATUS "${count} exports: the .def, the header and the reference agree")

else()
  message(FATAL_ERROR "exports.cmake: MODE is table, reference or check")
endif()
