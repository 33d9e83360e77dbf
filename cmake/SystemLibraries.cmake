# The third-party libraries, under one set of target names for every build:
# PkgConfig::SDL2, ::EPOXY, ::BULLET, ::SQLITE3, ::OPENAL, ::STB and nlohmann_json::nlohmann_json.
# On the desktop they are Debian's packages; on the web, the WebAssembly builds tools/web-deps makes
# from Debian's sources (BRAWNFIRE_WEB_DEPS), emscripten's own GLES 3 / OpenAL / Web Audio, and the
# installed stb and nlohmann-json headers.
find_package(Threads REQUIRED)
if(NOT BRAWNFIRE_WEB)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET GLOBAL epoxy)
  pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET GLOBAL openal)
  # Debian's libstb carries the compiled stb_image / stb_image_write / stb_truetype / stb_vorbis:
  # we call it rather than compiling the implementations into our own objects.
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET GLOBAL stb)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET GLOBAL imgui)
  find_package(nlohmann_json REQUIRED GLOBAL)
  return()
endif()

set(BRAWNFIRE_WEB_DEPS "$ENV{BRAWNFIRE_WEB_DEPS}" CACHE PATH "Folder tools/web-deps filled (its last line)")
if(NOT EXISTS "${BRAWNFIRE_WEB_DEPS}/.complete")
  message(FATAL_ERROR "BRAWNFIRE_WEB_DEPS='${BRAWNFIRE_WEB_DEPS}' holds no finished build: run tools/web-deps")
endif()
set(deps ${BRAWNFIRE_WEB_DEPS})

function(web_library name)
  cmake_parse_arguments(L "" "" "INCLUDES;LIBS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${L_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${L_LIBS}")
endfunction()

web_library(PkgConfig::SDL2 INCLUDES ${deps}/include ${deps}/include/SDL2 LIBS ${deps}/lib/libSDL2.a)
# GLES 3.0 headers come with emscripten; WebGL 2 is chosen at link time.
web_library(PkgConfig::EPOXY)
web_library(PkgConfig::BULLET INCLUDES ${deps}/include/bullet
  LIBS ${deps}/lib/libBulletDynamics.a ${deps}/lib/libBulletCollision.a ${deps}/lib/libLinearMath.a)
web_library(PkgConfig::SQLITE3 INCLUDES ${deps}/include LIBS ${deps}/lib/libsqlite3.a)
web_library(PkgConfig::OPENAL LIBS "-lopenal")
# Debian's libstb is native only: the implementations are compiled once from the installed headers.
add_library(brawnfire_web_stb STATIC ${BRAWNFIRE_ROOT}/engine/platform/WebStb.c)
target_include_directories(brawnfire_web_stb PRIVATE ${deps}/include)
target_compile_options(brawnfire_web_stb PRIVATE -w)  # their code, their warnings
web_library(PkgConfig::STB INCLUDES ${deps}/include ${deps}/include/stb LIBS brawnfire_web_stb)
web_library(nlohmann_json::nlohmann_json INCLUDES ${deps}/include)
web_library(PkgConfig::IMGUI INCLUDES ${deps}/include/imgui LIBS ${deps}/lib/libimgui.a)
# The desktop's libm functions built from glibc's sources, in place of emscripten's: whole, so
# they win over the C library's own definitions of the same names.
set(BRAWNFIRE_WEB_MATH "SHELL:-Wl,--whole-archive ${deps}/lib/libglibc-math.a -Wl,--no-whole-archive")
