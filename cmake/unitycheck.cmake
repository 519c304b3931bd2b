# mv_unity_check_lines(SOURCE): stops with an error when a file that is
# compiled in a test batch has a preprocessor line other than #include.
# A batch wraps each of its files in a namespace of its own
# (cmake/unitybatch.cmake), which keeps the file's names to itself but not
# its macros and conditions: a #define would act on the files after it in
# the batch, and an #if around an include would decide for the batch, not
# for the file. Used when the build is configured (cmake/unitytests.cmake)
# and when a batch is written, so that an edit after configuring is caught
# too. A line of a raw string that starts with # counts as well: indent it.
function(mv_unity_check_lines source)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#")
  set(refused "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      string(APPEND refused "\n  ${line}")
    endif()
  endforeach()
  if(refused)
    message(FATAL_ERROR "${source}: a test file compiled in a batch may have no preprocessor line "
      "but #include (the batch wraps each file in a namespace; a macro or a condition would reach "
      "the files after it). Found:${refused}")
  endif()
endfunction()
