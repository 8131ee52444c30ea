# The browser build's programs (included by CMakeLists.txt under emscripten, after the libraries
# the native build shares with it).

# Node.js runs emscripten's output with its real file system, so the command line reads content,
# settings and input scripts and writes traces as the native one does.
set(WEB_NODE_LINK_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# brushclash.js: the command line without a window (`node --no-experimental-fetch brushclash.js
# --headless --autopilot ...`).
add_executable(brushclash src/main.cpp)
target_link_libraries(brushclash PRIVATE hosts)
target_compile_definitions(brushclash PRIVATE BRUSHCLASH_VERSION="${PROJECT_VERSION}"
  BRUSHCLASH_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content" BRUSHCLASH_WINDOW=0)
target_link_options(brushclash PRIVATE ${WEB_NODE_LINK_OPTIONS})
