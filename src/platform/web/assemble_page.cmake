cmake_minimum_required(VERSION 3.20)
# Puts the style, the page's script and the compiled program into page.html:
# one file that needs nothing else.  Run by the web build.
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
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
string(REPLACE "/*@PROGRAM@*/" "${program}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
