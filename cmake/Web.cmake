# The browser build (emscripten, the web preset). The C libraries come from Debian's source
# packages, built by scripts/web into a cache whose install folders GAME_WEB_ROOTS lists; the
# header-only ones are copies of their Debian packages' headers in one of those folders.
if(NOT DEFINED ENV{GAME_WEB_ROOTS} AND NOT GAME_WEB_ROOTS)
  message(FATAL_ERROR "the web preset wants the libraries scripts/web builds: run scripts/web")
endif()
if(NOT GAME_WEB_ROOTS)
  set(GAME_WEB_ROOTS "$ENV{GAME_WEB_ROOTS}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${GAME_WEB_ROOTS})
list(APPEND CMAKE_PREFIX_PATH ${GAME_WEB_ROOTS})

# <coroutine> and <source_location> stand-ins for the toolchain's C++ library.
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web/include)
# SDL2 is ours (no emscripten port, no SDL 1 headers on the path).
add_compile_options(-fexceptions -sUSE_SDL=0)
add_link_options(-fexceptions)

find_path(GAME_WEB_HEADERS nlohmann/json.hpp REQUIRED)
foreach(target nlohmann_json::nlohmann_json glm::glm fmt::fmt CLI11::CLI11 Threads::Threads)
  add_library(${target} INTERFACE IMPORTED)
endforeach()
foreach(target nlohmann_json::nlohmann_json glm::glm fmt::fmt CLI11::CLI11)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${GAME_WEB_HEADERS})
endforeach()
set_target_properties(fmt::fmt PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
