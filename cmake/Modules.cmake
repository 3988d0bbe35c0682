# skyreach_module(NAME DEPS ...): one static library per folder, sources globbed so that adding a
# file needs no CMake edit. Include paths are rooted at the repository ("engine/core/Entity.h").
function(skyreach_module name)
  cmake_parse_arguments(M "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC} PRIVATE ${M_PRIVATE} skyreach_warnings)
endfunction()

# skyreach_test_dir(DIR LIBS ...): one test executable per test folder, every *Test.cpp in it.
function(skyreach_test_dir dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  string(REPLACE "/" "_" tname "${dir}")
  set(tname "test_${tname}")
  add_executable(${tname} ${srcs})
  target_link_libraries(${tname} PRIVATE ${ARGN} skyreach_testsupport GTest::gtest GTest::gmock skyreach_warnings)
  gtest_discover_tests(${tname} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;SKYREACH_CONTENT_DIR=${SKYREACH_CONTENT_DIR}")
endfunction()
