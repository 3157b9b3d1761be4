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

# The readers the targets try, each compiled once (several targets share one) into a library
# every target links; a target takes from it only what its reader needs.
set(reader_sources
  corvane/web/answer_document.cpp corvane/web/deletion_answers.cpp corvane/web/rowset_listing.cpp corvane/web/model_document.cpp
  corvane/ecommerce/model_entries.cpp corvane/engine/exchange_reader.cpp
  platform/jet/schema_ini.cpp platform/jet/text_table.cpp platform/jet/text_table_dates.cpp
  platform/jet/sql_tokens.cpp platform/jet/sqlite_handle.cpp platform/codec/cp1252.cpp
  corvane/shell/command_line_parse.cpp corvane/web/web_table_answers.cpp
  corvane/editors/web_product_answer.cpp)
list(TRANSFORM reader_sources PREPEND ${root}/)

function(fuzz_instrument target)
  target_include_directories(${target} PRIVATE ${root})
  # Qt's own range checks (QList::at and the like) stay on: an index past the end stops the
  # run even where the sanitizer sees memory that happens to be allocated.
  target_compile_definitions(${target} PRIVATE QT_FORCE_ASSERTS)
  target_compile_options(${target} PRIVATE ${sanitizers} -g -O1 -fno-omit-frame-pointer)
endfunction()

add_library(fuzz_readers STATIC ${reader_sources})
fuzz_instrument(fuzz_readers)
target_link_libraries(fuzz_readers PUBLIC Qt6::Core Qt6::Xml Qt6::Sql SQLite::SQLite3)

foreach(name answer_document rowset_listing model_document model_entries exchange_file schema_ini
        text_file command_line web_table_answer web_product_tables)
  add_executable(${name}_fuzz ${root}/tests/fuzz/${name}_fuzz.cpp)
  fuzz_instrument(${name}_fuzz)
  target_link_options(${name}_fuzz PRIVATE ${sanitizers})
  target_link_libraries(${name}_fuzz PRIVATE fuzz_readers)
endforeach()
