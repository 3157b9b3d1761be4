# Precompiled headers for the libraries, compiled once by a target of its own and reused by
# every library. The reusing targets share the donor's compiler flags; they differ only in
# definitions the headers never test, and the compiler warns (-Winvalid-pch, added by
# CMake) should the header ever be refused. The tests use none: a g++ precompiled header is
# loaded whole (some 150 MB, GoogleTest's set 190 MB) by every unit, and on this machine
# that cost the test units more than it saved (6 sampled units: 116 s of processor with
# one, 101 s without); the library units gain (14 sampled: 67 s with, 110 s without).
option(CORVANE_PCH "Precompiled headers for the libraries" ON)
if(CORVANE_PCH)
  # Lets ccache hash the precompiled header a unit uses instead of refusing the unit.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
  set(pch_dir ${CMAKE_CURRENT_LIST_DIR}/pch)
  # The headers nearly every unit includes: the standard library's common containers and
  # Qt's core and SQL classes. The widget headers stay out: a precompiled header is loaded
  # whole by every unit, and with them it grew by a third and cost the units that use no
  # window more than it saved. Only headers from outside the project, named in brackets:
  # a project header would rebuild everything on each change, and a path in the generated
  # header would differ from clone to clone and keep ccache from sharing the result.
  set(pch_library_headers
    <functional> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale>
    <QRegularExpression> <QSqlDatabase> <QSqlError> <QSqlQuery> <QSqlRecord> <QString>
    <QStringList> <QVariant>)
  # Only the definitions every reusing target has (Qt's core ones): the compiler refuses a
  # precompiled header made with a macro the unit lacks. Qt's SQL module lends its
  # folders alone.
  set(pch_qt_includes $<TARGET_PROPERTY:Qt6::Sql,INTERFACE_INCLUDE_DIRECTORIES>)
  add_library(corvane_pch_library OBJECT ${pch_dir}/pch_anchor.cpp)
  target_link_libraries(corvane_pch_library PRIVATE Qt6::Core)
  # A precompiled header weighs some 150 MB, and ccache would hash it whole for every unit
  # it looks up; with pch_external_checksum (set by scripts/configure) it hashes a small
  # digest of what the header is made from instead, written before any unit that uses the
  # header compiles. The headers come from the compiler and the packages named here.
  string(JOIN " " pch_stamp ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}
    Qt ${Qt6_VERSION} GTest ${GTest_VERSION} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO})
  foreach(set library)
    target_include_directories(corvane_pch_${set} SYSTEM PRIVATE ${pch_qt_includes})
    target_precompile_headers(corvane_pch_${set} PRIVATE ${pch_${set}_headers})
    set_target_properties(corvane_pch_${set} PROPERTIES AUTOMOC OFF)
    set(gch ${CMAKE_BINARY_DIR}/CMakeFiles/corvane_pch_${set}.dir/cmake_pch.hxx.gch)
    add_custom_command(OUTPUT ${gch}.sum
      COMMAND ${CMAKE_COMMAND} -DPCH=${gch} "-DSTAMP=${pch_stamp}" -P ${pch_dir}/checksum.cmake
      DEPENDS ${gch} ${pch_dir}/checksum.cmake
      VERBATIM)
    add_custom_target(corvane_pch_${set}_sum DEPENDS ${gch}.sum)
    add_dependencies(corvane_pch_${set}_sum corvane_pch_${set})
  endforeach()
endif()

# corvane_use_pch(<target> library)
function(corvane_use_pch target set)
  if(CORVANE_PCH)
    target_precompile_headers(${target} REUSE_FROM corvane_pch_${set})
    add_dependencies(${target} corvane_pch_${set}_sum)
  endif()
endfunction()

# How many sources of one library compile as one unit (see corvane_unity_sources). The
# precompiled header spares each unit Qt's core, but not the widget, network and project
# headers, nor emitting the same inline and template code once per source; grouped, that is
# done once a group. A change to one source recompiles its group. 1 compiles each on its own.
set(CORVANE_LIBRARY_UNITY_BATCH 8 CACHE STRING "Sources of one library compiled as one unit")

# corvane_library(<name> [DEPENDS <libs>...])
# One static library from every .cpp/.h of the calling folder (not recursive).
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  corvane_unity_sources(units ${sources} BATCH ${CORVANE_LIBRARY_UNITY_BATCH})
  # The headers stay sources of the target for AUTOMOC, which finds its classes there.
  add_library(${name} STATIC ${units} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  corvane_use_pch(${name} library)
endfunction()

# Test code is built for quick compiling: the test units are the larger part of the build,
# and their run time is spent in the libraries (kept at -O2 -g), in databases and at the
# site. Line tables are enough for a failing test's backtrace.
set(CORVANE_TEST_CODEGEN "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")

# How many test sources of one folder compile as one unit. Every unit parses the same Qt
# and GoogleTest headers and emits the same inline code again; grouped, that is done once.
# 1 compiles each source on its own.
set(CORVANE_TEST_UNITY_BATCH 8 CACHE STRING "Test sources of one folder compiled as one unit")

# corvane_unity_sources(<out_var> <sources>... [BATCH <n>])
# Groups the sources (all of one folder) into units of at most <n> (by default
# CORVANE_TEST_UNITY_BATCH) files each and sets <out_var> to the generated units. A unit
# includes its sources by their path inside the project, never by an absolute one: the unit's text is then the same
# in every clone and the compiler cache shares it, and __FILE__ (so GoogleTest's file of each
# test, which the folder filter reads) still names the source's own folder.
function(corvane_unity_sources out_var)
  cmake_parse_arguments(ARG "" "BATCH" "" ${ARGN})
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  list(SORT sources)
  list(LENGTH sources count)
  set(batch ${CORVANE_TEST_UNITY_BATCH})
  if(DEFINED ARG_BATCH)
    set(batch ${ARG_BATCH})
  endif()
  if(count LESS 2 OR batch LESS 2)
    set(${out_var} ${sources} PARENT_SCOPE)
    return()
  endif()
  # Units of even size: 9 files in batches of 8 make 5 + 4, not 8 + 1.
  math(EXPR units "(${count} + ${batch} - 1) / ${batch}")
  math(EXPR per_unit "(${count} + ${units} - 1) / ${units}")
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" slug)
  set(generated "")
  set(index 0)
  set(text "")
  set(in_unit 0)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND text "#include \"${path}\"\n")
    math(EXPR in_unit "${in_unit} + 1")
    if(in_unit EQUAL per_unit)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${slug}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
      list(APPEND generated ${unit})
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_unit 0)
    endif()
  endforeach()
  if(in_unit GREATER 0)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${slug}_${index}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "${text}" @ONLY)
    list(APPEND generated ${unit})
  endif()
  set(${out_var} ${generated} PARENT_SCOPE)
endfunction()

# corvane_link_qtest(<binary>)
# QTest, to send keys and clicks as the operator's own, without the two folders Qt's target
# defines for QFINDTESTDATA (which no test uses): they are absolute paths, and a path in the
# flags keeps the compiler cache from sharing the binary's units between clones.
function(corvane_link_qtest binary)
  target_link_libraries(${binary} PRIVATE $<LINK_ONLY:Qt6::Test>)
  target_include_directories(${binary} SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${binary} PRIVATE QT_TESTLIB_LIB)
endfunction()

# corvane_test(<name> [BINARY <binary>] [DEPENDS <libs>...] [FIXTURES <fixture>...]
#              [ENV <k=v>...] [TIMEOUT <seconds>] [COST <seconds>])
# The GoogleTest units of every .cpp of the calling folder, registered as one CTest test.
# Every test gets a scratch folder of its own and runs under the Italian locale, offscreen.
# With BINARY, the folder's units join that binary, which the folders of one subsystem share
# (one link and one moc run instead of one per folder); the CTest test then runs only the
# tests whose source lies in the calling folder (CORVANE_TEST_FOLDER, read by test_main).
# COST is about how long the test runs: a clean build folder has no times of an earlier run,
# and `ctest -j` starts the costly tests first, so that on two processors the longest one
# does not begin when the rest are done.
function(corvane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;BINARY;COST" "DEPENDS;FIXTURES;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  corvane_unity_sources(units ${sources})
  set(binary ${name})
  set(folder_env "")
  if(ARG_BINARY)
    set(binary ${ARG_BINARY})
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(folder_env "CORVANE_TEST_FOLDER=${folder}")
  endif()
  if(NOT TARGET ${binary})
    add_executable(${binary})
    target_link_libraries(${binary} PRIVATE corvane_testsupport GTest::gtest GTest::gmock)
    # A unit includes its sources, so g++ takes each for a header and warns of every test
    # class built on a fixture of the file's anonymous namespace; inside one unit that is
    # what the namespace is for.
    target_compile_options(${binary} PRIVATE ${CORVANE_TEST_CODEGEN}
      $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # No test declares a Qt object class of its own: no moc run per binary.
    set_target_properties(${binary} PROPERTIES AUTOMOC OFF)
  endif()
  target_sources(${binary} PRIVATE ${units} ${headers})
  target_link_libraries(${binary} PRIVATE ${ARG_DEPENDS})
  set(scratch ${CMAKE_BINARY_DIR}/test-scratch/${name})
  add_test(NAME ${name} COMMAND ${binary})
  set(env
    "CORVANE_TEST_SCRATCH=${scratch}"
    "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    "CORVANE_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "CORVANE_SITE_DIR=${CMAKE_BINARY_DIR}/site-run"
    "QT_QPA_PLATFORM=offscreen"
    "LC_ALL=it_IT.UTF-8"
    ${folder_env}
    ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()
