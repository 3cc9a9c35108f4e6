# The web page, built by the emscripten toolchain (scripts/web.sh): the game as game.js +
# game.wasm, the resources packed into game.data, and the page's own files, all in
# AIRPORT_WEB_DIR (build/web/ by default), ready to be served as they are.
set(AIRPORT_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the web page is assembled")

# The resources as the page packs them (web/stage_resources.py): the font atlas's texels plain,
# for brotli to pack, and the desktop's gallery scene left out.
set(WEB_STAGE ${CMAKE_BINARY_DIR}/web-resources)
file(GLOB_RECURSE WEB_RESOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-resources.stamp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/stage_resources.py ${CMAKE_SOURCE_DIR}/resources ${WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-resources.stamp
  DEPENDS ${CMAKE_SOURCE_DIR}/web/stage_resources.py ${WEB_RESOURCES}
  COMMENT "Staging the resources for the page"
  VERBATIM)
add_custom_target(airport_web_resources DEPENDS ${CMAKE_BINARY_DIR}/web-resources.stamp)

add_executable(airport_web src/app/web_main.cpp)
add_dependencies(airport_web airport_web_resources)
set_target_properties(airport_web PROPERTIES OUTPUT_NAME game SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AIRPORT_WEB_DIR})
target_link_libraries(airport_web PRIVATE airport_app)
target_compile_options(airport_web PRIVATE ${AIRPORT_WARNINGS})
target_link_options(airport_web PRIVATE
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sMALLOC=emmalloc  # small and enough: the game allocates little once it runs
  -sEXPORTED_FUNCTIONS=_main,_airport_state,_airport_saves_copied,_airport_leaving,_airport_stop,_airport_cover
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  "SHELL:--preload-file ${WEB_STAGE}@/res")
set_property(TARGET airport_web APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js
             ${CMAKE_BINARY_DIR}/web-resources.stamp)

# The page, its manifest and icons beside the program; the service worker gets a version made
# from everything it caches, so a new build replaces the cached one.
# Cheap, so it runs on every build.
add_custom_target(airport_web_page ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DOUT=${AIRPORT_WEB_DIR} -P ${CMAKE_SOURCE_DIR}/web/assemble.cmake
  DEPENDS airport_web
  VERBATIM)
