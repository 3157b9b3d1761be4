# The fuzz targets, configured as a project of their own with clang++ and libFuzzer (the
# program itself builds with g++). Each target compiles only the reader it tries and what
# that reader needs, instrumented with the address and undefined-behaviour sanitizers.
cmake_minimum_required(VERSION 3.25)
project(CorvaneFuzz LANGUAGES C CXX)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(Qt6 REQUIRED COMPONENTS Core Xml Sql)
find_package(SQLite3 REQUIRED)

set(sanitizers -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
set(root ${CORVANE_ROOT})

function(fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${root}/)
  add_executable(${name} ${root}/tests/fuzz/${name}.cpp ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${root})
  # Qt's own range checks (QList::at and the like) stay on: an index past the end stops the
  # run even where the sanitizer sees memory that happens to be allocated.
  target_compile_definitions(${name} PRIVATE QT_FORCE_ASSERTS)
  target_compile_options(${name} PRIVATE ${sanitizers} -g -O1 -fno-omit-frame-pointer)
  target_link_options(${name} PRIVATE ${sanitizers})
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LIBS})
endfunction()

fuzz_target(answer_document_fuzz SOURCES corvane/web/answer_document.cpp LIBS Qt6::Xml)
fuzz_target(rowset_listing_fuzz SOURCES corvane/web/rowset_listing.cpp)
fuzz_target(model_document_fuzz SOURCES corvane/web/model_document.cpp LIBS Qt6::Xml)
fuzz_target(model_entries_fuzz SOURCES corvane/web/model_document.cpp corvane/ecommerce/model_entries.cpp
  LIBS Qt6::Xml)
fuzz_target(exchange_file_fuzz
  SOURCES corvane/engine/exchange_reader.cpp platform/codec/cp1252.cpp)
fuzz_target(schema_ini_fuzz SOURCES platform/jet/schema_ini.cpp platform/codec/cp1252.cpp)
fuzz_target(text_file_fuzz
  SOURCES platform/jet/text_table.cpp platform/jet/text_table_dates.cpp
          platform/jet/sql_tokens.cpp platform/jet/sqlite_handle.cpp
          platform/jet/schema_ini.cpp platform/codec/cp1252.cpp
  LIBS Qt6::Sql SQLite::SQLite3)
fuzz_target(command_line_fuzz SOURCES corvane/shell/command_line_parse.cpp)
fuzz_target(web_product_tables_fuzz SOURCES corvane/editors/web_product_answer.cpp)
