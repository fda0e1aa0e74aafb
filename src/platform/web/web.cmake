# The reader for web browsers, built with emscripten (`make web`): the core
# without the other back ends and Windows' files (the POSIX ones build
# on emscripten's file system), and this directory's back end and entry.
# The result, velmora-web.html, is the page with the program inside it and
# no magazine yet: `velmora-mag export FILE --web PAGE.html` fills it in.
list(FILTER VELMORA_SOURCES EXCLUDE REGEX ".*/src/workdir/archive(_writer)?\\.cpp$")
list(FILTER VELMORA_SOURCES EXCLUDE REGEX "_windows\\.cpp$")
list(APPEND VELMORA_SOURCES ${CMAKE_SOURCE_DIR}/src/workdir/archive_none.cpp)
list(FILTER VELMORA_SOURCES EXCLUDE REGEX ".*/src/shelf/shelf_index\\.cpp$")
list(APPEND VELMORA_SOURCES ${CMAKE_SOURCE_DIR}/src/shelf/shelf_index_none.cpp)
velmora_add_backends(VELMORA_SOURCES web)

# The program ends through exceptions, and its blocking loop waits for the
# browser through ASYNCIFY (deep call chains: a larger unwind stack).
# ASYNCIFY would instrument every function that holds a call able to throw,
# which is most of them; asyncify_remove.txt names library code that never
# waits: the C++ runtime's parts that call no code of the program and none of
# the waiting imports (paths and files, strings, error texts, type matching
# for catch, printf) and the file layer's calls that only ask the C library
# (its fsync is not one of them: it can wait), so that only the program's
# code and the containers and callbacks that can hold it carry the unwinding.
# The link optimizes for size (the objects stay at -O3: fewer, larger
# functions to instrument), and emmalloc is the smaller allocator.
set(VELMORA_WEB_FLAGS -fexceptions)
set(VELMORA_ASYNCIFY_REMOVE ${CMAKE_CURRENT_LIST_DIR}/asyncify_remove.txt)
add_executable(velmora-web ${VELMORA_SOURCES})
target_include_directories(velmora-web PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(velmora-web PRIVATE ${VELMORA_WEB_FLAGS})
set_property(TARGET velmora-web APPEND PROPERTY LINK_DEPENDS ${VELMORA_ASYNCIFY_REMOVE})
target_link_options(velmora-web PRIVATE ${VELMORA_WEB_FLAGS} -Oz -sMALLOC=emmalloc
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=131072 -sASYNCIFY_REMOVE=@${VELMORA_ASYNCIFY_REMOVE}
  -sMODULARIZE=1 -sEXPORT_NAME=createVelmora
  -sSINGLE_FILE=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216
  -sEXPORTED_FUNCTIONS=_velmora_web_run
  "-sEXPORTED_RUNTIME_METHODS=ccall,FS")
set_target_properties(velmora-web PROPERTIES SUFFIX ".js")

# The page: page.html with its style, its script and the program put in.
set(VELMORA_PAGE_PARTS
  ${CMAKE_SOURCE_DIR}/src/platform/web/page.html
  ${CMAKE_SOURCE_DIR}/src/platform/web/page.css
  ${CMAKE_SOURCE_DIR}/src/platform/web/page.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/assemble_page.cmake)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/velmora-web.html
  COMMAND ${CMAKE_COMMAND}
    -DPAGE_DIR=${CMAKE_SOURCE_DIR}/src/platform/web
    -DPROGRAM=$<TARGET_FILE:velmora-web>
    -DOUTPUT=${CMAKE_BINARY_DIR}/velmora-web.html
    -P ${CMAKE_SOURCE_DIR}/src/platform/web/assemble_page.cmake
  DEPENDS velmora-web ${VELMORA_PAGE_PARTS}
  COMMENT "Assembling velmora-web.html")
add_custom_target(velmora-page ALL DEPENDS ${CMAKE_BINARY_DIR}/velmora-web.html)
