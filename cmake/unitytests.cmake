# The test program's sources compiled in batches, each batch one
# translation unit (MV_UNITY_TESTS, on by default).
#
# Under the sanitizers at -O0 a test file spends most of its compile on
# what every test file shares: GoogleTest's, the standard library's and the
# host's headers, parsed again, and their inline code (printers, matchers,
# containers) generated and instrumented again. A batch does that once for
# about sixteen files: the test program's files build in about a third of
# the processor time they take one by one. A batch is written by
# cmake/unitybatch.cmake, which keeps each file's own names apart; editing
# a file rebuilds its batch. With the option off every file is a
# translation unit of its own.
#
# A file's batch follows from its own path alone (a hash of it), so adding,
# removing or renaming a file changes no other file's batch: only when the
# number of batches steps (one more for each further sixteen files) are the
# files dealt out anew. Batches are less even than cut by position (9 to
# 26 files at 142 files).
#
# Within a batch a file also sees the headers of the batch-mates written
# before it (cmake/unitybatch.cmake puts the files with fewest includes
# first; the first sees only its own), so a file that leans on such a
# header compiles here and fails alone: the tree with the option off is
# the whole check. A batch wraps each file in a namespace, where a
# preprocessor line other than #include (a #define, an #if) would act
# across the files after it: a file with such a line is refused here, at
# configure time, and again when its batch is written.
#
# mv_unity_batches(OUT SIZE source...) sets OUT to the generated batch
# files for the sources, about SIZE files to a batch.
include(${CMAKE_CURRENT_LIST_DIR}/unitycheck.cmake)

function(mv_unity_batches out size)
  set(sources ${ARGN})
  list(LENGTH sources total)
  math(EXPR count "(${total} + ${size} - 1) / ${size}")
  if(count LESS 1)
    set(count 1)
  endif()
  foreach(source IN LISTS sources)
    mv_unity_check_lines("${source}")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    string(MD5 hash "${rel}")
    string(SUBSTRING "${hash}" 0 7 hash)
    math(EXPR number "0x${hash} % ${count}")
    list(APPEND batch_${number} ${source})
  endforeach()
  set(batches "")
  math(EXPR last "${count} - 1")
  foreach(number RANGE 0 ${last})
    if(NOT batch_${number})
      continue()
    endif()
    set(file ${CMAKE_BINARY_DIR}/unity/tests_${number}.cpp)
    # The list goes to the script with "|" between its files.
    string(REPLACE ";" "|" listed "${batch_${number}}")
    add_custom_command(OUTPUT ${file}
      COMMAND ${CMAKE_COMMAND} "-DOUT=${file}" "-DSOURCES=${listed}"
        -P ${CMAKE_SOURCE_DIR}/cmake/unitybatch.cmake
      DEPENDS ${batch_${number}} ${CMAKE_SOURCE_DIR}/cmake/unitybatch.cmake
        ${CMAKE_SOURCE_DIR}/cmake/unitycheck.cmake
      COMMENT "Test batch ${number}"
      VERBATIM)
    list(APPEND batches ${file})
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
