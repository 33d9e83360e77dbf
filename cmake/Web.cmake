# Compiler and linker settings of the web build (emscripten 3.1.6, clang 14, libc++ 13).
# Exceptions are WebAssembly's own; routines whose await_suspend hands over a handle need tail calls.
add_compile_options(-fwasm-exceptions -mtail-call)
add_link_options(-fwasm-exceptions -mtail-call)
# libc++ 13 keeps coroutines in std::experimental (engine/core/Coroutine.h), which clang 14 marks
# as deprecated; that note is expected here.
add_compile_options(-Wno-deprecated-experimental-coroutine)
set(BRAWNFIRE_TESTS OFF CACHE BOOL "" FORCE)
set(BRAWNFIRE_BENCH OFF CACHE BOOL "" FORCE)
set(BRAWNFIRE_FUZZ OFF CACHE BOOL "" FORCE)
set(BRAWNFIRE_SANITIZE OFF CACHE BOOL "" FORCE)
# Where the page finds the game's files: content/ and the fonts, preloaded at these paths.
set(BRAWNFIRE_WEB_CONTENT_DIR /content)
set(BRAWNFIRE_WEB_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
