# The web preset's toolchain: emscripten's own (Debian's package), with the web build switched on.
set(BRAWNFIRE_WEB ON CACHE BOOL "Build the game for WebAssembly" FORCE)
if(NOT DEFINED ENV{NODE_PATH})
  # emcc's own node modules, even when another node comes first on PATH.
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
