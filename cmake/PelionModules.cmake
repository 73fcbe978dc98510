# One static library per source folder. Core modules (no widgets) are
# gathered into pelion-core; widget modules sit beside them.
#
#   pelion_core_module(<name> SOURCES ... [DEPENDS ...])
#   pelion_widget_module(<name> SOURCES ... [DEPENDS ...])
define_property(GLOBAL PROPERTY PELION_CORE_MODULES
  BRIEF_DOCS "core module targets" FULL_DOCS "static libraries that make up pelion-core")

function(_pelion_module name kind)
  cmake_parse_arguments(M "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT M_SOURCES)
    return()  # a folder whose sources are not written yet
  endif()
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPENDS})
  if(kind STREQUAL "core")
    set_property(GLOBAL APPEND PROPERTY PELION_CORE_MODULES ${name})
  endif()
endfunction()

function(pelion_core_module name)
  _pelion_module(${name} core ${ARGN})
endfunction()

function(pelion_widget_module name)
  _pelion_module(${name} widget ${ARGN})
endfunction()
