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
# Where the content is looked for (a cross build installs nothing).
include(packaging/install.cmake)

# The floor-measurement tests under Node.js, with GoogleTest compiled from Debian's source
# package (googletest, in /usr/src/googletest).
enable_testing()
if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
  message(FATAL_ERROR "/usr/src/googletest is missing: run scripts/setup")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(gtest PRIVATE ${WEB_COMPILE_OPTIONS})
target_compile_options(gtest_main PRIVATE ${WEB_COMPILE_OPTIONS})

add_executable(paint_classifier_tests tests/territory/paint_classifier_test.cpp)
target_link_libraries(paint_classifier_tests PRIVATE game gtest_main)
target_link_options(paint_classifier_tests PRIVATE ${WEB_NODE_LINK_OPTIONS})
add_test(NAME paint_classifier_under_node
  COMMAND node --no-experimental-fetch $<TARGET_FILE:paint_classifier_tests>)

# The engine's 128-bit SIMD paths against their plain references: the capsule fill's four rows
# at once, and the comparison of rows of texels.
add_executable(platform_lanes_tests tests/platform/capsule_rows_test.cpp tests/platform/same_texels_test.cpp)
target_link_libraries(platform_lanes_tests PRIVATE platform gtest_main)
target_link_options(platform_lanes_tests PRIVATE ${WEB_NODE_LINK_OPTIONS})
add_test(NAME platform_lanes_under_node
  COMMAND node --no-experimental-fetch $<TARGET_FILE:platform_lanes_tests>)

# The golden matches (tests/support/golden_matches.h) played by the browser build: the same
# committed hashes as the native build's, so both builds play every golden match alike.
add_executable(golden_match_tests tests/hosts/golden_trace_test.cpp tests/support/match_fixture.cpp)
target_include_directories(golden_match_tests PRIVATE tests)
target_compile_options(golden_match_tests PRIVATE ${WEB_COMPILE_OPTIONS})
target_compile_definitions(golden_match_tests PRIVATE BRUSHCLASH_CONTENT_DIR="${CMAKE_SOURCE_DIR}/content")
target_link_libraries(golden_match_tests PRIVATE hosts gtest_main)
target_link_options(golden_match_tests PRIVATE ${WEB_NODE_LINK_OPTIONS})
add_test(NAME golden_matches_under_node
  COMMAND node --no-experimental-fetch $<TARGET_FILE:golden_match_tests>)

# How the page judges its frames (render scale, slow motion): plain C++, no browser needed
# (a .cc file: the native build's tests take every .cpp under tests/, and these sources are
# the page's alone).
add_executable(web_frame_pace_tests tests/web/frame_pace_test.cc src/hosts/web/render_scale.cpp
  src/hosts/web/slow_motion.cpp)
target_include_directories(web_frame_pace_tests PRIVATE src)
target_compile_options(web_frame_pace_tests PRIVATE ${WEB_COMPILE_OPTIONS})
target_link_libraries(web_frame_pace_tests PRIVATE gtest_main)
target_link_options(web_frame_pace_tests PRIVATE ${WEB_NODE_LINK_OPTIONS})
add_test(NAME web_frame_pace_under_node
  COMMAND node --no-experimental-fetch $<TARGET_FILE:web_frame_pace_tests>)

if(BRUSHCLASH_BENCH)
  add_executable(bench_territory bench/web/territory.cpp)
  target_include_directories(bench_territory PRIVATE bench)
  target_link_libraries(bench_territory PRIVATE game)
  target_link_options(bench_territory PRIVATE ${WEB_NODE_LINK_OPTIONS})
endif()

# The game on a page: build-web/page/ stages the page (web/), the game's code (game.js and
# game.wasm) and its packed content (game.data: levels.json, scene.json and the font);
# scripts/web-pack.mjs turns it into build-web/site/, what a host serves (hashed names,
# compressed copies).
set(WEB_STAGE ${CMAKE_BINARY_DIR}/page)
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
file(GLOB WEB_HOST_SOURCES CONFIGURE_DEPENDS src/hosts/web/*.cpp)
# The page's sound, vibration and wake lock speak to the browser in JavaScript of their own.
file(GLOB WEB_HOST_SCRIPTS CONFIGURE_DEPENDS src/hosts/web/*.js)
set(WEB_HOST_LIBRARIES)
foreach(script ${WEB_HOST_SCRIPTS})
  list(APPEND WEB_HOST_LIBRARIES "SHELL:--js-library ${script}")
endforeach()
add_executable(brushclash_page ${WEB_HOST_SOURCES})
target_link_libraries(brushclash_page PRIVATE play hosts web_stb)
set_target_properties(brushclash_page PROPERTIES OUTPUT_NAME game RUNTIME_OUTPUT_DIRECTORY ${WEB_STAGE})
target_link_options(brushclash_page PRIVATE
  -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  ${WEB_HOST_LIBRARIES}
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/levels.json@/content/levels.json"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content/scene.json@/content/scene.json"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/DejaVuSans-Bold.ttf")
set_property(TARGET brushclash_page APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/levels.json ${CMAKE_SOURCE_DIR}/content/scene.json ${WEB_HOST_SCRIPTS})

# The page, its manifest and service worker, and the game's icons (assets/icons/), copied
# beside the game at each build, then the whole packed into the site.
find_program(WEB_NODE node REQUIRED)
set(WEB_ICONS brushclash-192.png brushclash-512.png brushclash-maskable-192.png brushclash-maskable-512.png)
list(TRANSFORM WEB_ICONS PREPEND ${CMAKE_SOURCE_DIR}/assets/icons/)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web ${WEB_STAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_STAGE}/icons
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_ICONS} ${WEB_STAGE}/icons
  COMMAND ${WEB_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-pack.mjs ${WEB_STAGE} ${WEB_SITE}
  COMMENT "Packing the page into ${WEB_SITE}")
add_dependencies(site brushclash_page)
