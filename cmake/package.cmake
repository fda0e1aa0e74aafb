# What `make install` puts under PREFIX, and the Debian package that
# `make package` makes of the same files under /usr (CPack).  The manual
# pages and the changelog carry the version of CMakeLists.txt and are
# installed compressed, as Debian keeps them.
include(GNUInstallDirs)

# 2.0b is a pre-release of 2.0: Debian orders 2.0~b before 2.0, and 2.0b
# after it.
string(REGEX REPLACE "^([0-9.]+)([a-z].*)$" "\\1~\\2" VELMORA_DEBIAN_VERSION ${VELMORA_VERSION})
set(VELMORA_MAINTAINER "velmora developers <developers@velmora.invalid>")

set(VELMORA_DOCS)
foreach(page velmora.1 velmora-mag.1)
  configure_file(man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND VELMORA_DOCS ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
list(APPEND VELMORA_DOCS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
foreach(compressed ${VELMORA_DOCS})
  string(REGEX REPLACE "\\.gz$" "" plain ${compressed})
  # -n: no name or time inside, so the same page gives the same bytes.
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9nkf ${plain}
    DEPENDS ${plain})
endforeach()
add_custom_target(docs ALL DEPENDS ${VELMORA_DOCS})

install(TARGETS velmora velmora-mag RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/man/velmora.1.gz ${CMAKE_BINARY_DIR}/man/velmora-mag.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/sample/VELMORA.DAT
        DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora/sample)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${VELMORA_VERSION})
set(CPACK_DEBIAN_PACKAGE_VERSION ${VELMORA_DEBIAN_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELMORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader for text-mode electronic magazines")
# CPack puts the summary first and indents each line; an empty line
# separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "Shows one issue of a text-mode electronic magazine (a file of 256-byte
records, usually VELMORA.DAT, alone or inside an archive) full-screen in a
terminal, as it looked on an 80x25 colour text screen: the title screen,
the division menu, the article list and the article viewer, with its help
screen and the saving of an article as a text file.

velmora-mag is the producers' tool: it builds an issue from plain text
sources, checks one, unpacks one back into sources and exports one as web
pages or plain text. A sample issue is included.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the shared libraries actually linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
