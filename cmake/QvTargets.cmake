# One helper per kind of target, so standard, warnings, sanitizers and precompiled headers live here only.

# GCC's "undefined" leaves out float-cast-overflow, which catches a double cast to an integer it cannot hold. Qt 6.4
# compares two empty lists by handing memcmp null pointers (qarraydataops.h), harmless but fatal under nonnull-attribute,
# and a suppression cannot reach a check that does not recover.
set(QV_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=nonnull-attribute
                     -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)

function(qv_apply_common target)
  target_compile_features(${target} PUBLIC cxx_std_23)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  # Unity sources include each source by its absolute path: without the map every __FILE__ (each GoogleTest test
  # names its file) would hold the checkout's folder, and a checkout elsewhere would miss the compiler cache.
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=")
  if(QV_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE ${QV_SANITIZE_FLAGS})
    target_link_options(${target} PRIVATE ${QV_SANITIZE_FLAGS})
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY QT_USE_QSTRINGBUILDER)
  # Every header's moc output is included by the source beside it ("moc_<name>.cpp" at its end), so it compiles in
  # that source's batch; the file AUTOMOC still compiles per target is then empty, and loading a shared precompiled
  # header for it cost a second or more each, 180 times in a build.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Precompiled headers are shared, one per kind of target: a copy per target cost 160 MB of disk and 16 s of compiling
# each. An anchor links the least its users link, so its flags and macros are theirs; where they differ in a way that
# matters GCC falls back to the plain header and -Winvalid-pch says so.
set(QV_PCH_HEADERS_qv_pch_core <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QJsonObject> <QtCore/QObject>)
set(QV_PCH_HEADERS_qv_pch_widgets ${QV_PCH_HEADERS_qv_pch_core} <QtWidgets/QWidget>)
set(QV_PCH_HEADERS_qv_pch_tests <gtest/gtest.h> <QtCore/QString> <QtCore/QByteArray> <QtCore/QJsonObject>)

# Test code compiles at -O0: two fifths less compile time than at -O2, and what the tests exercise is the libraries,
# which keep the build's own level. The tests' shared precompiled header is made with the same level, as GCC requires.
# At -O0 every std::move, std::forward and std::addressof of each type is a function of its own unless folded.
set(QV_TEST_COMPILE_OPTIONS -O0 -ffold-simple-inlines)

function(qv_reuse_pch target anchor)
  if(NOT TARGET ${anchor})
    add_library(${anchor} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PchAnchor.cpp)
    qv_apply_common(${anchor})
    if(anchor STREQUAL "qv_pch_tests")
      target_compile_options(${anchor} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
    endif()
    target_link_libraries(${anchor} PRIVATE ${ARGN})
    set_target_properties(${anchor} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${anchor} PRIVATE ${QV_PCH_HEADERS_${anchor}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${anchor})
endfunction()

# qv_add_library(NAME SOURCES a.cpp b.cpp ... LINKS Qt6::Core ... [PRIVATE_LINKS ...] [PCH <QtCore> ...]): a PCH list
# naming QtWidgets takes the shared header with QWidget, any other the QtCore one.
function(qv_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS;PCH" ${ARGN})
  # Resources are compiled in a target of their own that links only QtCore: rcc run for the library itself would wait
  # until every library it links was built, and every compile of the library, and of each library above it, would
  # wait for rcc. The callers register them by name (Q_INIT_RESOURCE).
  set(sources)
  set(resources)
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "\\.qrc$")
      list(APPEND resources "${src}")
    else()
      list(APPEND sources "${src}")
    endif()
  endforeach()
  if(resources)
    qt_add_resources(compiled ${resources})
    add_library(${name}_resources OBJECT ${compiled})
    target_link_libraries(${name}_resources PRIVATE Qt6::Core)
    set_target_properties(${name}_resources PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF AUTOMOC OFF)
    list(APPEND sources $<TARGET_OBJECTS:${name}_resources>)
  endif()
  add_library(${name} STATIC ${sources})
  qv_apply_common(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # glib's flags bring -pthread, whose _REENTRANT a shared header compiled without it refuses; other packages' flags
  # (include folders) leave the shared header usable.
  set(threaded_flags OFF)
  foreach(link IN LISTS ARG_PRIVATE_LINKS)
    if(link MATCHES "^PkgConfig::")
      get_target_property(flags ${link} INTERFACE_COMPILE_OPTIONS)
      if(flags MATCHES "-pthread")
        set(threaded_flags ON)
      endif()
    endif()
  endforeach()
  if(threaded_flags)
    target_precompile_headers(${name} PRIVATE ${QV_PCH_HEADERS_qv_pch_core})
  elseif(ARG_PCH MATCHES "QtWidgets")
    qv_reuse_pch(${name} qv_pch_widgets Qt6::Widgets)
  else()
    qv_reuse_pch(${name} qv_pch_core Qt6::Core)
  endif()
endfunction()

# qv_add_plugin(NAME SOURCES ... LINKS ... HOST <library>): one of the suite's plugins, lib<NAME>.so, opened by HOST's
# code at first use (LazyLibrary::plugin) rather than linked. It links only what it names (no project library: a second
# copy of its state would sit beside the program's) and exports only its entry point; every symbol it needs comes from
# what it links. Built beside the others in <build>/lib/quorvelle, installed to lib/quorvelle, and built with HOST, so
# that whatever links HOST has it.
function(qv_add_plugin name)
  cmake_parse_arguments(ARG "" "HOST" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  qv_apply_common(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES
    PREFIX "lib" OUTPUT_NAME "${name}" AUTOMOC OFF
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib/quorvelle"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(NOT QV_SANITIZE)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION "lib/quorvelle")
  add_dependencies(${ARG_HOST} ${name})
endfunction()

# qv_add_executable(NAME SOURCES ... LINKS ...)
function(qv_add_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qv_apply_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# qv_test_paths(TARGET [MACRO path-or-genex ...]): the folders and programs a test needs, as macros in a generated
# "QvTestPaths.h". A path becomes a QString found at run time from its place in the build or source folder
# (tests/Common/TestPaths.h), never an absolute one, so that the objects of a checkout elsewhere are the same and its
# build takes them from the compiler cache; the build folder records the source folder for that. A value that is no
# path (a build string) stays a string literal.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/QvSourceDir.txt" CONTENT "${CMAKE_SOURCE_DIR}\n")

function(qv_test_path_expression out path)
  if(NOT path MATCHES "^(/|\\$<)")
    # Not a path (a build string): as it is.
    set(${out} "\"${path}\"" PARENT_SCOPE)
    return()
  endif()
  if(path MATCHES "^\\$<TARGET_FILE:")
    set(${out} "::qv::test::buildPath(u\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")" PARENT_SCOPE)
    return()
  endif()
  # The build folder first: it may lie inside the source folder.
  set(kinds build source)
  set(roots "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
  foreach(kind root IN ZIP_LISTS kinds roots)
    cmake_path(IS_PREFIX root "${path}" NORMALIZE inside)
    if(inside)
      file(RELATIVE_PATH relative "${root}" "${path}")
      set(${out} "::qv::test::${kind}Path(u\"${relative}\")" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  # Outside both trees (a system program): the same in every checkout.
  set(${out} "QStringLiteral(\"${path}\")" PARENT_SCOPE)
endfunction()

function(qv_test_paths target)
  qv_test_path_expression(data "${CMAKE_CURRENT_SOURCE_DIR}/data")
  set(text "#pragma once\n#include \"Common/TestPaths.h\"\n#define QV_TEST_DATA_DIR ${data}\n")
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args macro path)
    qv_test_path_expression(expression "${path}")
    string(APPEND text "#define ${macro} ${expression}\n")
  endwhile()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths")
  file(GENERATE OUTPUT "${dir}/QvTestPaths.h" CONTENT "${text}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()

# The first line of every script that sets display locks on tests (cmake/QvTestLocks.cmake: qv_test_locks).
set(QV_TEST_LOCKS_INCLUDE "include(\"${CMAKE_SOURCE_DIR}/cmake/QvTestLocks.cmake\")\n")

# qv_check_test_names(SUITE): once ctest has read the tests SUITE's executable lists, their names are checked against
# every other test's (cmake/QvTestNames.cmake).
function(qv_check_test_names suite)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${suite}_names.cmake")
  file(WRITE "${script}" "include(\"${CMAKE_SOURCE_DIR}/cmake/QvTestNames.cmake\")\n"
       "qv_unique_test_names(${suite} \${${suite}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# qv_add_test_suite(NAME SOURCES ... LINKS ... [LOCKS lock1 ...] [WIDGETS] [PROPERTIES ...] [PATHS MACRO path ...])
# One GoogleTest executable per library. The shared main (tests/Common/TestMain.cpp) turns unexpected
# warnings into failures. LOCKS names the display locks held by every test of the suite that needs X-global state;
# finer locks are set per test with qv_test_locks in a script of the suite's folder.
function(qv_add_test_suite name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINKS;LOCKS;PROPERTIES;PATHS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  qv_apply_common(${name})
  target_compile_options(${name} PRIVATE ${QV_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} QvTestSupport GTest::gtest GTest::gmock)
  qv_test_paths(${name} ${ARG_PATHS})
  qv_reuse_pch(${name} qv_pch_tests GTest::gtest Qt6::Core)
  # One variable per property: gtest_discover_tests splits list values into property names.
  set(props ENVIRONMENT "QV_TEST=1")
  if(ARG_WIDGETS)
    list(APPEND props ENVIRONMENT_MODIFICATION "QV_TEST_WIDGETS=set:1")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props} ${ARG_PROPERTIES})
  qv_check_test_names(${name})
  if(ARG_LOCKS)
    # gtest_discover_tests would split a list of locks; set them on the discovered tests once ctest has read them.
    set(lock_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_locks.cmake")
    file(WRITE "${lock_script}" "${QV_TEST_LOCKS_INCLUDE}"
         "foreach(test IN LISTS ${name}_TESTS)\n  qv_test_locks(\"\${test}\" ${ARG_LOCKS})\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lock_script}")
  endif()
endfunction()

# qv_add_sanitized_test_suite(NAME SOURCES ... LINKS ...): tests and the sources they check, compiled with ASan+UBSan
# in an ordinary build, so that every test run checks decoding under the sanitizers without a second build of the
# tree. The sources named here are compiled twice; keep the list to what decodes outside input. A source that another
# sanitized suite checks too goes into QvSanitizedShared (tests/Sanitized), which every such suite links, instead.
function(qv_add_sanitized_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # The suite links the libraries whose sources it compiles again; qv_group_sanitized_sources keeps those sources
  # apart in their libraries' batches.
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "^${CMAKE_SOURCE_DIR}/src/.*\\.cpp$")
      set_property(GLOBAL APPEND PROPERTY "QV_SANITIZED_IN:${src}" ${name})
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  set(QV_SANITIZE ON)
  qv_apply_common(${name})
  target_compile_options(${name} PRIVATE -O1)
  target_link_libraries(${name} PRIVATE QvSanitizedShared ${ARG_LINKS} Qt6::Widgets Qt6::Test GTest::gtest)
  qv_test_paths(${name})
  gtest_discover_tests(${name} TEST_PREFIX "Sanitized." DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QV_TEST=1")
  qv_check_test_names(${name})
endfunction()

# qv_add_sanitized_library(NAME SOURCES ... LINKS ...): what more than one sanitized suite would compile again, compiled
# once with the suites' flags, and linked by them before anything else: their shared main and log capture, and library
# sources that several of them check. A library's sources here are one batch of their own, and the same sources are one
# batch of that library too (qv_group_sanitized_sources): a suite then takes either copy whole, never a part of both.
# The main and what only it pulls in (the sanitizers' default options) share a batch.
function(qv_add_sanitized_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set(QV_SANITIZE ON)
  qv_apply_common(${name})
  target_compile_options(${name} PRIVATE -O1)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP QV_SANITIZED_COPIES ON)
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "^${CMAKE_SOURCE_DIR}/src/([^/]+)/.*\\.cpp$")
      set_property(GLOBAL APPEND PROPERTY "QV_SANITIZED_IN:${src}" ${name})
      set(group "${CMAKE_MATCH_1}")
    else()
      set(group support)
    endif()
    set_source_files_properties("${src}" TARGET_DIRECTORY ${name} PROPERTIES UNITY_GROUP "${group}")
  endforeach()
endfunction()

# qv_group_sanitized_sources(TARGET): called once every target is declared. A library's source that a sanitized suite
# compiles again must not share a batch with a source that suite does not compile: the suite links the library, and a
# batch pulled in for another symbol would bring a second definition. Such sources are batched only with the sources
# compiled again by exactly the same suites, the others as before.
function(qv_group_sanitized_sources target)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(type ${target} TYPE)
  get_target_property(copies ${target} QV_SANITIZED_COPIES)
  if(NOT unity OR NOT type STREQUAL "STATIC_LIBRARY" OR copies)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(batch_size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT batch_size GREATER 0)
    set(batch_size 1000000)
  endif()
  set(paths)
  set(groups)
  set(sanitized OFF)
  set(ordinary 0)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$" OR src MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    get_property(suites GLOBAL PROPERTY "QV_SANITIZED_IN:${path}")
    if(suites)
      list(SORT suites)
      list(JOIN suites "_" group)
      set(group "sanitized_${group}")
      set(sanitized ON)
    else()
      math(EXPR batch "${ordinary} / ${batch_size}")
      set(group "${batch}")
      math(EXPR ordinary "${ordinary} + 1")
    endif()
    list(APPEND paths "${path}")
    list(APPEND groups "${group}")
  endforeach()
  if(NOT sanitized)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(path group IN ZIP_LISTS paths groups)
    set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${group}")
  endforeach()
endfunction()

# qv_add_benchmark(NAME AREA area [BATCH batch] SOURCES ... LINKS ... [INCLUDES ...] [DEPENDS ...]): the benchmark
# program NAME, built by the test command and run by hand. The programs of one area are one executable,
# qv-bench-<area> (bench/BenchFold.h): an executable each spent most of its compile on the same headers and a link
# ("Cold build" in cmake/README.md). Each program keeps its own main, cases and setup, and bench/NAME, a link to the
# area's executable, runs it alone as before. BATCH: a batch of its own, for a program whose names in unnamed
# namespaces repeat another's of the area.
function(qv_add_benchmark name)
  cmake_parse_arguments(ARG "" "AREA;BATCH" "SOURCES;LINKS;INCLUDES;DEPENDS" ${ARGN})
  if(NOT ARG_AREA MATCHES "^[a-z][a-z0-9-]*$")
    message(FATAL_ERROR "qv_add_benchmark(${name}): AREA names the executable it is built into (qv-bench-<area>)")
  endif()
  set(fold qv-bench-${ARG_AREA})
  if(NOT TARGET ${fold})
    add_executable(${fold} ${CMAKE_SOURCE_DIR}/bench/BenchFold.cpp)
    qv_apply_common(${fold})
    # The generated sources name the programs' files from the checkout's root, so that they are the same in every
    # checkout and the compiler cache hits across them.
    target_include_directories(${fold} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/bench)
    target_link_libraries(${fold} PRIVATE benchmark::benchmark)
    set_target_properties(${fold} PROPERTIES QV_BENCH_SOURCES "" UNITY_BUILD_MODE GROUP)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/BenchFold.cpp PROPERTIES UNITY_GROUP main)
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH main)
  endif()
  # A source two programs of an area share is compiled once, with the first.
  get_target_property(taken ${fold} QV_BENCH_SOURCES)
  set(includes "")
  foreach(src IN LISTS ARG_SOURCES)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
    if(path IN_LIST taken)
      continue()
    endif()
    list(APPEND taken "${path}")
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE relative)
    string(APPEND includes "#include \"${relative}\"\n")
  endforeach()
  set_target_properties(${fold} PROPERTIES QV_BENCH_SOURCES "${taken}")
  # The program's main is renamed and its registrations are kept aside until the executable runs as this program.
  set(program "${CMAKE_CURRENT_BINARY_DIR}/programs/${name}.cpp")
  file(CONFIGURE OUTPUT "${program}" @ONLY CONTENT [=[
// Made by qv_add_benchmark: the benchmark program @name@ inside @fold@.
#include "BenchFold.h"

namespace benchmark::internal {
[[maybe_unused]] static Benchmark* qvBenchDefer_@name@(Benchmark* family)
{
    return ::qv::bench::fold::defer("@name@", family);
}
}  // namespace benchmark::internal

#define main qvBenchMain_@name@
#define RegisterBenchmarkInternal qvBenchDefer_@name@
@includes@#undef RegisterBenchmarkInternal
#undef main

static const bool qvBenchProgram_@name@ = ::qv::bench::fold::addProgram("@name@", &qvBenchMain_@name@);
]=])
  target_sources(${fold} PRIVATE "${program}")
  set_source_files_properties("${program}" PROPERTIES UNITY_GROUP ${ARG_BATCH})
  target_link_libraries(${fold} PRIVATE ${ARG_LINKS})
  if(ARG_INCLUDES)
    target_include_directories(${fold} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${fold} ${ARG_DEPENDS})
  endif()
  add_custom_command(TARGET ${fold} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f ${name}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${fold} ${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" VERBATIM)
endfunction()
