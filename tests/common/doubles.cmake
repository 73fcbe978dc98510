# pelion_fake_link: the scripted in-process peer that stands in for every
# link (tests/common/fake_link.h).
if(NOT TARGET pelion_fake_link)
  add_library(pelion_fake_link STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_link.cpp)
  target_include_directories(pelion_fake_link PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(pelion_fake_link PUBLIC pelion_link pelion_platform)
endif()
