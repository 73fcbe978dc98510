# pelion_add_test(<name> SOURCES ... [LIBS ...])
# A GoogleTest executable with the shared main (QApplication, offscreen,
# private TMPDIR/XDG_RUNTIME_DIR/HOME per test process, sanitizer options
# and the tree's paths in its environment: tests/common/test_main.cpp).
function(pelion_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE pelion_testmain ${T_LIBS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# Every test_*.cpp of the calling folder becomes its own test executable
# named <prefix>_<file>, linked with LIBS.
function(pelion_add_test_folder prefix)
  cmake_parse_arguments(F "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 120)
  endif()
  file(GLOB suites CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(suite IN LISTS suites)
    get_filename_component(name ${suite} NAME_WE)
    pelion_add_test(${prefix}_${name} SOURCES ${suite} LIBS ${F_LIBS} TIMEOUT ${F_TIMEOUT})
  endforeach()
endfunction()
