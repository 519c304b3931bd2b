# The test program's sources compiled in batches, each batch one
# translation unit (MV_UNITY_TESTS, on by default).
#
# Under the sanitizers at -O0 a test file spends most of its compile on
# what every test file shares: GoogleTest's, the standard library's and the
# host's headers, parsed again, and their inline code (printers, matchers,
# containers) generated and instrumented again. A batch does that once for
# sixteen files: the test program's files build in about a third of the
# processor time they take one by one. A batch is written by
# cmake/unitybatch.cmake, which keeps each file's own names apart; editing
# a file rebuilds its batch. With the option off every file is a
# translation unit of its own, which also shows that each file still
# includes what it uses.
#
# mv_unity_batches(OUT SIZE source...) sets OUT to the generated batch
# files for the sources, SIZE files to a batch in the order given.
function(mv_unity_batches out size)
  set(batches "")
  set(sources ${ARGN})
  list(LENGTH sources total)
  set(number 0)
  foreach(first RANGE 0 ${total} ${size})
    list(SUBLIST sources ${first} ${size} batch)
    if(NOT batch)
      break()
    endif()
    set(file ${CMAKE_BINARY_DIR}/unity/tests_${number}.cpp)
    # The list goes to the script with "|" between its files.
    string(REPLACE ";" "|" listed "${batch}")
    add_custom_command(OUTPUT ${file}
      COMMAND ${CMAKE_COMMAND} "-DOUT=${file}" "-DSOURCES=${listed}"
        -P ${CMAKE_SOURCE_DIR}/cmake/unitybatch.cmake
      DEPENDS ${batch} ${CMAKE_SOURCE_DIR}/cmake/unitybatch.cmake
      COMMENT "Test batch ${number}"
      VERBATIM)
    list(APPEND batches ${file})
    math(EXPR number "${number} + 1")
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()
