# pelion_add_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [COST s])
# A GoogleTest executable with the shared main (QApplication, offscreen,
# private TMPDIR/XDG_RUNTIME_DIR/HOME per test process, sanitizer options
# and the tree's paths in its environment: tests/common/test_main.cpp).
# COST is about the seconds its longest test takes: ctest starts costly
# tests first, also on a machine that has not run them before (without it
# they start in the order of their numbers, the long ones last).
function(pelion_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(properties TIMEOUT ${T_TIMEOUT})
  if(T_COST)
    list(APPEND properties COST ${T_COST})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelion_testmain ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# Every test_*.cpp of the calling folder becomes its own test executable
# named <prefix>_<file>, linked with LIBS. COSTS gives some of them a COST:
# pairs of file name and seconds, e.g. COSTS test_slow 30.
function(pelion_add_test_folder prefix)
  cmake_parse_arguments(F "" "TIMEOUT" "LIBS;COSTS" ${ARGN})
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 120)
  endif()
  file(GLOB suites CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(suite IN LISTS suites)
    get_filename_component(name ${suite} NAME_WE)
    set(cost "")
    list(FIND F_COSTS ${name} at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET F_COSTS ${at} cost)
    endif()
    pelion_add_test(${prefix}_${name} SOURCES ${suite} LIBS ${F_LIBS} TIMEOUT ${F_TIMEOUT} COST "${cost}")
  endforeach()
endfunction()
