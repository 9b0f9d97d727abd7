# One library per layer. Each layer sees only its own folder and the folders of the layers it
# links, through a per-layer include root of symlinks, so an upward include fails to compile.

set(GAME_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layer-include)

function(game_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  # g++ 12 at -O3 reports overlapping copies inside std::string's operator+ that cannot happen
  # (its bug 105651); the warning stays on with other compilers.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(GAME_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(game_sanitize target)
  if(GAME_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# game_layer(NAME SOURCES ... [DEPS layer...] [LIBS third-party...])
function(game_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  set(root ${GAME_INCLUDE_ROOT}/${name})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${name})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${name} SYMBOLIC)
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  # Link lists name layers as Game::<layer>: "debug" is a keyword of target_link_libraries.
  add_library(Game::${name} ALIAS ${name})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_LIBS})
  game_warnings(${name})
  game_sanitize(${name})
endfunction()

# game_program(NAME SOURCES ... LIBS ...)
function(game_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  game_warnings(${name})
  game_sanitize(${name})
endfunction()

# game_test(NAME SOURCES ... LIBS ... [TIMEOUT seconds] [ENVIRONMENT VAR=value...]
#           [LABELS kind...] [CASE_LABELS kind=REGEX...]): one process per test case. Each case is
# labelled with the target's kinds (default unit) and with every CASE_LABELS kind whose regular
# expression matches its name, so `ctest -L kind` picks a group (the kinds are in the README).
# Tests find the source tree's assets through GAME_ASSETS_DIR (the setting "assets.dir").
# The time-out only catches a hang: a sanitizer build on a machine loaded three times over takes
# several times a quiet machine's time, and a case must not fail for that.
function(game_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LABELS;CASE_LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gtest_main GTest::gmock)
  game_warnings(${name})
  game_sanitize(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})

  # Labels and environment are set once the cases are known, by a script CTest runs after the
  # discovered list (list-valued properties do not pass through gtest_discover_tests intact).
  set(environment "GAME_ASSETS_DIR=${PROJECT_SOURCE_DIR}/assets" ${T_ENVIRONMENT})
  set(script "foreach(test IN LISTS ${name}_TESTS)\n  set(labels [==[${T_LABELS}]==])\n")
  foreach(pair ${T_CASE_LABELS})
    string(FIND "${pair}" "=" eq)
    if(eq LESS 1)
      message(FATAL_ERROR "game_test(${name}): CASE_LABELS wants kind=REGEX, got ${pair}")
    endif()
    string(SUBSTRING "${pair}" 0 ${eq} kind)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${pair}" ${start} -1 regex)
    string(APPEND script "  if(test MATCHES [==[${regex}]==])\n    list(APPEND labels ${kind})\n  endif()\n")
  endforeach()
  string(APPEND script "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"\${labels}\"\n"
                       "    ENVIRONMENT [==[${environment}]==])\nendforeach()\n")
  set(script_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script_file} "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script_file})
endfunction()

# game_header_check(LAYER): every public header of the layer compiles on its own (included
# twice, so a missing include guard shows too).
function(game_header_check layer)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*.h)
  set(checks)
  foreach(header ${headers})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    string(REPLACE "/" "_" name ${relative})
    set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${name}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${relative}\"\n#include \"${relative}\"\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${layer}_header_check OBJECT ${checks})
  target_link_libraries(${layer}_header_check PRIVATE Game::${layer})
  game_warnings(${layer}_header_check)
endfunction()
