// Built with only the engine layer's include root: no layer above it may be visible.
#if __has_include("toolkit/CMakeLists.txt") ||                          \
                  __has_include("data/CMakeLists.txt") ||               \
                                __has_include("game/CMakeLists.txt") || \
                                              __has_include("debug/CMakeLists.txt")
#error "the engine layer can see a layer above it"
#endif
#if !__has_include("platform/core/engine.h")
#error "the engine layer cannot see itself"
#endif
