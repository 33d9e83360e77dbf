# The game as brawnfire.js + brawnfire.wasm + brawnfire.data, with the page from web/ beside them.
# Linked to .js (emcc's HTML minifier fails on .html at -O2); web/index.html loads it.
target_compile_definitions(brawnfire PRIVATE BRAWNFIRE_CONTENT_DIR="${BRAWNFIRE_WEB_CONTENT_DIR}")
set_target_properties(brawnfire PROPERTIES SUFFIX ".js")
# The fonts cut to the characters of the game's texts (tools/web-fonts.py, Debian's fonttools), each
# preloaded at the path of the whole font, where the game looks for it.
find_program(BRAWNFIRE_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(web_font_dir ${CMAKE_BINARY_DIR}/fonts)
file(GLOB_RECURSE text_files CONFIGURE_DEPENDS ${BRAWNFIRE_CONTENT_DIR}/*.json ${BRAWNFIRE_ROOT}/game/*.cpp
  ${BRAWNFIRE_ROOT}/game/*.h ${BRAWNFIRE_ROOT}/kit/*.cpp ${BRAWNFIRE_ROOT}/kit/*.h)
set(web_fonts)
foreach(font ${BRAWNFIRE_WEB_FONTS})
  get_filename_component(font_name ${font} NAME)
  list(APPEND web_fonts ${web_font_dir}/${font_name})
endforeach()
add_custom_command(OUTPUT ${web_fonts}
  COMMAND ${BRAWNFIRE_DEBIAN_PYTHON} ${BRAWNFIRE_ROOT}/tools/web-fonts.py --out ${web_font_dir}
    --texts ${BRAWNFIRE_CONTENT_DIR} ${BRAWNFIRE_ROOT}/game ${BRAWNFIRE_ROOT}/kit --fonts ${BRAWNFIRE_WEB_FONTS}
  DEPENDS ${BRAWNFIRE_ROOT}/tools/web-fonts.py ${BRAWNFIRE_WEB_FONTS} ${text_files}
  VERBATIM)
add_custom_target(web_fonts DEPENDS ${web_fonts})
add_dependencies(brawnfire web_fonts)
# SHELL: keeps CMake from folding the repeated --preload-file flags into one.
set(preload "SHELL:--preload-file ${BRAWNFIRE_CONTENT_DIR}@${BRAWNFIRE_WEB_CONTENT_DIR}")
foreach(font ${BRAWNFIRE_WEB_FONTS})
  get_filename_component(font_name ${font} NAME)
  list(APPEND preload "SHELL:--preload-file ${web_font_dir}/${font_name}@${font}")
endforeach()
target_link_options(brawnfire PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
  -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency']"
  -lidbfs.js -lopenal ${BRAWNFIRE_WEB_MATH}
  ${preload})
set_property(TARGET brawnfire APPEND PROPERTY LINK_DEPENDS ${web_fonts})
# The page and its glue next to the game; content changes relink so the data file follows them.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${BRAWNFIRE_CONTENT_DIR}/*)
set_property(TARGET brawnfire APPEND PROPERTY LINK_DEPENDS ${content_files})
file(GLOB page_files CONFIGURE_DEPENDS ${BRAWNFIRE_ROOT}/web/*)
add_custom_command(TARGET brawnfire POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} $<TARGET_FILE_DIR:brawnfire>
  VERBATIM)
