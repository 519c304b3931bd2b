# libFuzzer targets (clang only), built in their own tree by scripts/fuzz.
#
# The libraries the targets link get coverage instrumentation
# (fuzzer-no-link) and the sanitizers; the targets themselves link libFuzzer's
# main. The module is instrumented too, so that the tool target is guided by
# the coverage of the tool code it drives, not only by the host's.
#
# Included at the end of the top-level CMakeLists.txt, after every target
# it adjusts exists.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MV_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()
if(MV_SANITIZE OR MV_TESTS OR MV_BENCHMARKS)
  message(FATAL_ERROR "MV_FUZZ is a tree of its own: configure with -DMV_SANITIZE=OFF -DMV_TESTS=OFF")
endif()

set(MV_FUZZ_SAN -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

foreach(lib hostapi module_core plugin host runner_lib)
  target_compile_options(${lib} PRIVATE ${MV_FUZZ_SAN} -fsanitize=fuzzer-no-link)
endforeach()
# host_cgal is the boolean file (a library of its own that host links): the
# booleans are fuzzed with the rest of the host, under the sanitizers, but
# the file gets no coverage instrumentation and is optimized at -O1. Nearly
# all of its code is CGAL's own templates: their branches would steer the
# fuzzer toward CGAL's paths rather than the host's and the module's, and
# instrumenting and optimizing them made this one file over a quarter of
# the tree's build. The file's own lines (the mesh handed to CGAL, the
# result taken back) keep the sanitizers' checks.
target_compile_options(host_cgal PRIVATE ${MV_FUZZ_SAN} -O1)
# The module resolves the sanitizer runtime from the fuzz target that loads it.
target_link_options(plugin PRIVATE ${MV_FUZZ_SAN})
# The runner links the instrumented host too: the sanitizer runtime answers
# the coverage callbacks outside a fuzz target.
target_compile_options(mvhost_objects PRIVATE ${MV_FUZZ_SAN})
target_link_options(mvhost PRIVATE ${MV_FUZZ_SAN})

set(MV_FUZZ_TARGETS)
function(mv_fuzz_target name)
  # Its files compile beside the libraries' (mv_program); only its link waits.
  mv_program(fuzz_${name} fuzz/fuzz_${name}.cpp ${ARGN})
  target_compile_options(fuzz_${name}_objects PRIVATE ${MV_FUZZ_SAN} -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE ${MV_FUZZ_SAN} -fsanitize=fuzzer)
  target_include_directories(fuzz_${name}_objects PRIVATE host/src fuzz tests)
  target_link_libraries(fuzz_${name}_objects PUBLIC runner_lib host hostapi nlohmann_json::nlohmann_json)
  mv_project_target(fuzz_${name}_objects)
  set(MV_FUZZ_TARGETS ${MV_FUZZ_TARGETS} fuzz_${name} PARENT_SCOPE)
endfunction()

mv_fuzz_target(serfile)
mv_fuzz_target(resources)
mv_fuzz_target(session)
# The tool target in four files, so that none of them alone holds the tail
# of the build: the steps and the checks after each, the driver of a step,
# the world-plane comparison and the relations.
mv_fuzz_target(tools fuzz/fuzz_tools_driver.cpp fuzz/fuzz_tools_world_plane.cpp fuzz/fuzz_tools_relations.cpp)
add_dependencies(fuzz_tools plugin)
# The session target runs what it parses against the built module.
add_dependencies(fuzz_session plugin)

add_custom_target(fuzz_all DEPENDS ${MV_FUZZ_TARGETS})
