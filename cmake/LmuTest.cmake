# Unit tests sit beside the code they test; their binaries go to build/tests.
# lmu_test(NAME SOURCES... LIBS libs... [LABELS labels...] [HOLDS resources...])
function(lmu_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;HOLDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "LMU_SOURCE_DIR=${CMAKE_SOURCE_DIR};LMU_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  lmu_test_holds(${name} ${T_HOLDS})
endfunction()

# What a test shares with others run beside it (ctest -j), so that ctest never
# runs two holders of one resource at a time. Every test that touches one of
# these says so, through lmu_test(... HOLDS ...) or this function; a name not
# in the list stops the configuration (a typo would otherwise lock nothing).
#   client_processes  starts, ends or looks for processes named like the client
#                     (the whole machine on Linux, the whole prefix under Wine)
#   quillon_registry  the SOFTWARE\QUILLON keys of the run's Wine prefix
#   wine_display      windows on the X display scripts/test-windows gives Wine
#                     (a console program started through ShellExecute shows one)
#   wine_alone        runs alone under Wine: libgcrypt's entropy gathering (key
#                     generation) lists every handle of the prefix, and Wine
#                     8's server crashes when a program starts or ends
#                     meanwhile, leaving every program of the prefix hanging
# Anything else a test needs (a folder, a port, an X server, a Wine prefix) it
# makes of its own: a temporary folder, port 0, Xvfb -displayfd.
set(LMU_TEST_RESOURCES client_processes quillon_registry wine_display wine_alone)
function(lmu_test_holds name)
  foreach(resource IN LISTS ARGN)
    if(NOT resource IN_LIST LMU_TEST_RESOURCES)
      message(FATAL_ERROR "test ${name}: unknown shared resource '${resource}' (known: ${LMU_TEST_RESOURCES})")
    endif()
    if(resource STREQUAL "wine_alone")
      if(WIN32)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
      endif()
    else()
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK ${resource})
    endif()
  endforeach()
endfunction()
