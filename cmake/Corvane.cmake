# corvane_library(<name> [DEPENDS <libs>...])
# One static library from every .cpp/.h of the calling folder (not recursive).
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# corvane_test(<name> [DEPENDS <libs>...] [FIXTURES <fixture>...] [ENV <k=v>...])
# One GoogleTest binary from every .cpp of the calling folder, registered as one CTest test.
# Every test gets a scratch folder of its own and runs under the Italian locale, offscreen.
function(corvane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPENDS;FIXTURES;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} corvane_testsupport GTest::gtest GTest::gmock)
  set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env
    "CORVANE_TEST_SCRATCH=${scratch}"
    "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "CORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "CORVANE_SITE_DIR=${CMAKE_BINARY_DIR}/site-run"
    "QT_QPA_PLATFORM=offscreen"
    "LC_ALL=it_IT.UTF-8"
    ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()
