// Built with the toolkit's include roots: the game, data and debug layers stay out of sight.
#if __has_include("data/CMakeLists.txt") || __has_include("game/CMakeLists.txt") || \
                                                          __has_include("debug/CMakeLists.txt")
#error "the toolkit can see a layer above it"
#endif
#if !__has_include("platform/core/engine.h") || !__has_include("toolkit/CMakeLists.txt")
#error "the toolkit cannot see its own layer and the engine"
#endif
