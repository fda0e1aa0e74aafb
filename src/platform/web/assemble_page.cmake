cmake_minimum_required(VERSION 3.20)
# Puts the style, the page's script and the compiled program into page.html:
# one file that needs nothing else.  Run by the web build.  The page's script
# and the program go into one inline script element, so that a host with a
# Content-Security-Policy allows the page with two hashes, the script's and
# the style's, which the page's notice for such hosts names.
file(READ ${PAGE_DIR}/page.html page)
file(READ ${PAGE_DIR}/page.css style)
file(READ ${PAGE_DIR}/page.js script)
file(READ ${PROGRAM} program)
# A script element ends at the first "</script": the program's text must not
# hold one (it holds its WebAssembly as base64).
string(FIND "${program}" "</script" bad)
if(NOT bad EQUAL -1)
  message(FATAL_ERROR "the compiled program holds </script")
endif()
# The program's WebAssembly, base64 in a data: URL inside its code, goes to
# an element of its own that no browser runs, and the page hands it to the
# program decoded (page.js): the code to parse before the page starts is
# then a few dozen kilobytes, not the whole program, and no data: URL is
# fetched.
set(uri_head "wasmBinaryFile=\"data:application/octet-stream;base64,")
string(FIND "${program}" "${uri_head}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the compiled program holds no WebAssembly in a data: URL")
endif()
string(LENGTH "${uri_head}" head_length)
math(EXPR from "${at} + ${head_length}")
string(SUBSTRING "${program}" ${from} -1 rest)
string(FIND "${rest}" "\"" length)
string(SUBSTRING "${rest}" 0 ${length} wasm)
if(length LESS 1000)
  message(FATAL_ERROR "the compiled program's WebAssembly is not where it was looked for")
endif()
string(SUBSTRING "${rest}" ${length} -1 rest)
string(SUBSTRING "${program}" 0 ${from} program)
string(APPEND program "${rest}")
# The WebAssembly travels gzipped (a third of its size), which the page
# inflates with the browser's own stream before it hands it over.
get_filename_component(work ${OUTPUT} DIRECTORY)
file(WRITE ${work}/program.wasm.b64 "${wasm}")
execute_process(
  COMMAND base64 -d
  COMMAND gzip -9 -n
  COMMAND base64 -w 76
  INPUT_FILE ${work}/program.wasm.b64
  OUTPUT_VARIABLE wasm
  RESULTS_VARIABLE results)
file(REMOVE ${work}/program.wasm.b64)
if(NOT results STREQUAL "0;0;0")
  message(FATAL_ERROR "the program's WebAssembly could not be gzipped: ${results}")
endif()
# The page's script travels without its comment lines and indentation.
string(REGEX REPLACE "\n[ ]*//[^\n]*" "" script "${script}")
string(REGEX REPLACE "\n[ ]+" "\n" script "${script}")
string(APPEND script "\n${program}\nvelmoraStart();\n")

# 'sha256-...' of a text: its SHA-256 digest in base64, as a policy names it.
function(hash_source text out)
  string(SHA256 hex "${text}")
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  set(b64 "")
  # 32 bytes: ten groups of three, then two bytes and one "=".
  foreach(at RANGE 0 60 6)
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" n)
    if(n EQUAL 4)
      set(group "${group}00")
    endif()
    math(EXPR v "0x${group}")
    foreach(shift 18 12 6 0)
      math(EXPR d "(${v} >> ${shift}) & 63")
      string(SUBSTRING "${digits}" ${d} 1 c)
      string(APPEND b64 "${c}")
    endforeach()
  endforeach()
  string(SUBSTRING "${b64}" 0 43 b64)
  set(${out} "'sha256-${b64}='" PARENT_SCOPE)
endfunction()
hash_source("${script}" script_hash)
hash_source("${style}" style_hash)

string(REPLACE "/*@SCRIPT_HASH@*/" "${script_hash}" page "${page}")
string(REPLACE "/*@STYLE_HASH@*/" "${style_hash}" page "${page}")
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@WASM@*/" "${wasm}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
