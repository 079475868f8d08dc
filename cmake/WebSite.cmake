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
  --js-library ${CMAKE_SOURCE_DIR}/kit/web/page_output.js
  --post-js ${CMAKE_SOURCE_DIR}/kit/web/program_end.js
)

set(site ${CMAKE_BINARY_DIR}/site)
set(webSources ${CMAKE_SOURCE_DIR}/kit/web)
set(siteFiles index.html page.js page.css)

# What each program does, for the index page.
set(webAbout_series "elenca e disegna un'orbita della mappa logistica per il lambda dato")
set(webAbout_histogram "la stessa orbita, con l'istogramma dei valori visitati in una seconda finestra")
set(webAbout_bifurcation "il diagramma di biforcazione, per lambda da 1 a 4")

# A program for the page: linked again when its loader's parts change.
function(LinkForPage target)
  target_link_options(${target} PRIVATE ${webLinkOptions})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${webSources}/program_end.js ${webSources}/page_output.js)
endfunction()

set(webProgramLinks "")
foreach(app series histogram bifurcation)
  set(program vorlant-${app})
  LinkForPage(${program})
  set(PROGRAM ${program})
  set(ABOUT "${webAbout_${app}}")
  configure_file(${webSources}/program.html.in ${site}/${program}.html @ONLY)
  string(APPEND webProgramLinks
    "      <li><a href=\"${program}.html\">${program}</a>: ${ABOUT}</li>\n")
  add_custom_command(TARGET ${program} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE_DIR:${program}>/${program}.js
            $<TARGET_FILE_DIR:${program}>/${program}.wasm ${site}
    VERBATIM)
  list(APPEND siteFiles ${program}.html ${program}.js ${program}.wasm)
endforeach()
# For scripts/bench only: vorlant-bifurcation without its sweep, as a
# program of the same kind, to put on the same page.
add_executable(bifurcation-start EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/bifurcation_start.cpp)
target_link_libraries(bifurcation-start PRIVATE vorlant)
LinkForPage(bifurcation-start)
set_target_properties(bifurcation-start PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

set(PROGRAM_LINKS "${webProgramLinks}")
set(VERSION ${PROJECT_VERSION})
configure_file(${webSources}/index.html.in ${site}/index.html @ONLY)

# The page's script and style are copied when they change.
add_custom_target(web-page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${webSources}/page.js ${webSources}/page.css ${site}
  DEPENDS ${webSources}/page.js ${webSources}/page.css
  VERBATIM)

# Zipped again at every build: it takes milliseconds.
add_custom_target(web-zip ALL
  COMMAND ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/vorlant-${PROJECT_VERSION}-web.zip
          --format=zip -- ${siteFiles}
  WORKING_DIRECTORY ${site}
  VERBATIM)
add_dependencies(web-zip web-page vorlant-series vorlant-histogram vorlant-bifurcation)
