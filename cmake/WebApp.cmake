# The game as brawnfire.js + brawnfire.wasm + brawnfire.data, with the page from web/ beside them.
# Linked to .js (emcc's HTML minifier fails on .html at -O2); web/index.html loads it.
target_compile_definitions(brawnfire PRIVATE BRAWNFIRE_CONTENT_DIR="${BRAWNFIRE_WEB_CONTENT_DIR}")
set_target_properties(brawnfire PROPERTIES SUFFIX ".js")
# SHELL: keeps CMake from folding the repeated --preload-file flags into one.
set(preload "SHELL:--preload-file ${BRAWNFIRE_CONTENT_DIR}@${BRAWNFIRE_WEB_CONTENT_DIR}")
foreach(font ${BRAWNFIRE_WEB_FONTS})
  list(APPEND preload "SHELL:--preload-file ${font}@${font}")
endforeach()
target_link_options(brawnfire PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
  -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  -lidbfs.js -lopenal ${BRAWNFIRE_WEB_MATH}
  ${preload})
set_property(TARGET brawnfire APPEND PROPERTY LINK_DEPENDS ${BRAWNFIRE_WEB_FONTS})
# The page and its glue next to the game; content changes relink so the data file follows them.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${BRAWNFIRE_CONTENT_DIR}/*)
set_property(TARGET brawnfire APPEND PROPERTY LINK_DEPENDS ${content_files})
file(GLOB page_files CONFIGURE_DEPENDS ${BRAWNFIRE_ROOT}/web/*)
add_custom_command(TARGET brawnfire POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} $<TARGET_FILE_DIR:brawnfire>
  VERBATIM)
