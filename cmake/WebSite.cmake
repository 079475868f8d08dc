# The web build: each program as WebAssembly with a small JavaScript loader,
# and the page that is its console and its screen (kit/web/), put together
# into a static site in site/ and zipped as vorlant-VERSION-web.zip. The site
# asks for nothing outside itself and needs no special server headers.

# Waiting for a typed line or a window event is an await on the page
# (Asyncify), so no threads. Asyncify instruments every function that may
# lead to such a wait, and takes any indirect call to be one; writing,
# formatting numbers and the locales never wait, and left out they make the
# code a sixth smaller and faster. These are the C and C++ libraries' names,
# whatever the optimisation of the project's own code. A pattern that
# matches nothing is a warning, which fails the scripts' build. The factory
# VorlantProgram makes one run of a program; the page calls it again to run
# it again.
set(neverWaiting
  "'*basic_ostream*'" "'*num_put*'" "'*printf*'" "'*fmt_fp*'" "'*basic_ios*'" "'*locale*'"
  "'*fwrite*'" "'*fflush*'")
list(JOIN neverWaiting "," neverWaiting)
set(webLinkOptions
  -sASYNCIFY
  "-sASYNCIFY_REMOVE=[${neverWaiting}]"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE
  -sEXPORT_NAME=VorlantProgram
  -sEXIT_RUNTIME
  -sALLOW_MEMORY_GROWTH
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  "-sINCOMING_MODULE_JS_API=[instantiateWasm,onExit,onAbort]"
  --js-library ${CMAKE_SOURCE_DIR}/kit/web/page_output.js
  --post-js ${CMAKE_SOURCE_DIR}/kit/web/program_end.js
)

set(site ${CMAKE_BINARY_DIR}/site)
file(MAKE_DIRECTORY ${site} ${CMAKE_BINARY_DIR}/bench/page)
set(webSources ${CMAKE_SOURCE_DIR}/kit/web)
set(siteFiles index.html page.css)

# What each program does, for the index page.
set(webAbout_series "elenca e disegna un'orbita della mappa logistica per il lambda dato")
set(webAbout_histogram "la stessa orbita, con l'istogramma dei valori visitati in una seconda finestra")
set(webAbout_bifurcation "il diagramma di biforcazione, per lambda da 1 a 4")

find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)

# A program for the page: `out`.html, `out`.js (the loader and the page's
# scripts), `out`.wasm and `out`.wasm.js (kit/web/write_program_files.mjs),
# written again when the program is linked, and linked again when any of
# them changes.
# The page's scripts, in this order: page.js, the start, calls the others.
set(pageScripts ${webSources}/layout.js ${webSources}/screen_pixels.js ${webSources}/console_log.js
  ${webSources}/typing_line.js ${webSources}/windows.js ${webSources}/page.js ${webSources}/offline.js)
function(LinkForPage target out)
  target_link_options(${target} PRIVATE ${webLinkOptions})
  set(PROGRAM ${target})
  # Filled in by write_program_files.mjs.
  set(START_SCRIPT "@START_SCRIPT@")
  set(START_SCRIPT_HASH "@START_SCRIPT_HASH@")
  set(pageTemplate ${CMAKE_BINARY_DIR}/pages/${target}.html.in)
  configure_file(${webSources}/program.html.in ${pageTemplate} @ONLY)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${webSources}/program_end.js ${webSources}/page_output.js ${webSources}/write_program_files.mjs
    ${webSources}/lean_script.mjs
    ${pageTemplate} ${pageScripts})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${NODE_EXECUTABLE} ${webSources}/write_program_files.mjs
            $<TARGET_FILE_DIR:${target}>/${target}.js $<TARGET_FILE_DIR:${target}>/${target}.wasm
            ${pageTemplate} ${out} ${pageScripts}
    VERBATIM)
endfunction()

set(webProgramLinks "")
list(TRANSFORM VORLANT_PROGRAMS PREPEND vorlant- OUTPUT_VARIABLE webPrograms)
foreach(app ${VORLANT_PROGRAMS})
  set(program vorlant-${app})
  LinkForPage(${program} ${site}/${program})
  string(APPEND webProgramLinks
    "      <li><a href=\"${program}.html\">${program}</a>: ${webAbout_${app}}</li>\n")
  list(APPEND siteFiles ${program}.html ${program}.js ${program}.wasm ${program}.wasm.js)
endforeach()
# For scripts/bench only: vorlant-bifurcation without its sweep, as a
# program of the same kind, to put on the same page.
add_executable(bifurcation-start EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/bifurcation_start.cpp)
target_link_libraries(bifurcation-start PRIVATE vorlant-entry vorlant-experiments)
LinkForPage(bifurcation-start ${CMAKE_BINARY_DIR}/bench/page/bifurcation-start)
set_target_properties(bifurcation-start PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

set(PROGRAM_LINKS "${webProgramLinks}")
set(VERSION ${PROJECT_VERSION})
configure_file(${webSources}/index.html.in ${site}/index.html @ONLY)

# The pages' style; their script is in each program's .js.
add_custom_command(OUTPUT ${site}/page.css
  COMMAND ${CMAKE_COMMAND} -E copy ${webSources}/page.css ${site}/page.css
  DEPENDS ${webSources}/page.css)
add_custom_target(web-page ALL DEPENDS ${site}/page.css)

# Installable, and working with the network gone once visited: a manifest
# with icons, and a service worker that keeps this version of every file a
# served site uses (not the .wasm.js, which only a page from the folder
# loads). The worker lists the files with their SHA-256 and is named by a
# hash of them all, so any change to the site is a new worker; it is written
# after everything else in site/ (the programs' loaders change with every
# link).
foreach(file offline.js manifest.webmanifest icon.svg)
  configure_file(${webSources}/${file} ${site}/${file} COPYONLY)
endforeach()
set(webIcons "")
foreach(size 192 512)
  add_custom_command(OUTPUT ${site}/icon-${size}.png
    COMMAND ${NODE_EXECUTABLE} ${webSources}/icon_png.mjs ${webSources}/icon.svg ${size} ${site}/icon-${size}.png
    DEPENDS ${webSources}/icon_png.mjs ${webSources}/icon.svg
    VERBATIM)
  list(APPEND webIcons ${site}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${site}/icon-maskable-512.png
  COMMAND ${NODE_EXECUTABLE} ${webSources}/icon_png.mjs ${webSources}/icon.svg 512 ${site}/icon-maskable-512.png maskable
  DEPENDS ${webSources}/icon_png.mjs ${webSources}/icon.svg
  VERBATIM)
list(APPEND webIcons ${site}/icon-maskable-512.png)
add_custom_target(web-icons ALL DEPENDS ${webIcons})
list(APPEND siteFiles offline.js manifest.webmanifest icon.svg icon-192.png icon-512.png icon-maskable-512.png)
set(workerFiles ${siteFiles})
list(FILTER workerFiles EXCLUDE REGEX "\\.wasm\\.js$")
list(JOIN workerFiles "," workerFiles)
add_custom_target(web-offline ALL
  COMMAND ${CMAKE_COMMAND} -DSITE=${site} -DFILES=${workerFiles}
          -DTEMPLATE=${webSources}/service_worker.js.in -DOUTPUT=${site}/service_worker.js
          -P ${CMAKE_SOURCE_DIR}/cmake/ServiceWorker.cmake
  VERBATIM)
add_dependencies(web-offline web-page web-icons ${webPrograms})
list(APPEND siteFiles service_worker.js)

# Zipped again at every build, it takes milliseconds: the site's files in
# one folder named as the zip, so that unzipping makes that folder.
set(zipName vorlant-${PROJECT_VERSION}-web)
set(zipStage ${CMAKE_BINARY_DIR}/zip)
add_custom_target(web-zip ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zipStage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zipStage}/${zipName}
  COMMAND ${CMAKE_COMMAND} -E copy ${siteFiles} ${zipStage}/${zipName}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zipStage}
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${zipName}.zip --format=zip -- ${zipName}
  WORKING_DIRECTORY ${site}
  VERBATIM)
add_dependencies(web-zip web-page ${webPrograms})
add_dependencies(web-zip web-offline)
