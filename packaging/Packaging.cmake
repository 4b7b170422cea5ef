# What `cmake --install` lays out beside the two programs, and the Debian
# package CPack makes of it (scripts/package.sh).

set(KELVO_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KELVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KELVO_GENERATED_DIR})

# Menu entry and icon.
install(FILES ${KELVO_PACKAGING_DIR}/kelvo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KELVO_PACKAGING_DIR}/icons/kelvo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KELVO_PACKAGING_DIR}/icons/kelvo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kelvo.png)
endforeach()

# Shell completion.
install(FILES ${KELVO_PACKAGING_DIR}/kelvo-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kelvo-cli)

# Documentation: licence, changelog and a link to the manual in share/kelvo.
string(TIMESTAMP KELVO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${KELVO_PACKAGING_DIR}/changelog.in ${KELVO_GENERATED_DIR}/changelog @ONLY)
find_program(KELVO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${KELVO_GENERATED_DIR}/changelog.gz
  COMMAND ${KELVO_GZIP} -9nf -k ${KELVO_GENERATED_DIR}/changelog
  DEPENDS ${KELVO_GENERATED_DIR}/changelog VERBATIM)
set(KELVO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvo)
install(FILES ${KELVO_PACKAGING_DIR}/copyright ${KELVO_GENERATED_DIR}/changelog.gz DESTINATION ${KELVO_DOCDIR})
file(RELATIVE_PATH KELVO_MANUAL_LINK /${KELVO_DOCDIR} /${CMAKE_INSTALL_DATADIR}/kelvo/kelvo-manual.pdf)
install(CODE "
  set(docdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KELVO_DOCDIR}\")
  file(MAKE_DIRECTORY \"\${docdir}\")
  message(STATUS \"Installing: \${docdir}/kelvo-manual.pdf -> ${KELVO_MANUAL_LINK}\")
  file(CREATE_LINK ${KELVO_MANUAL_LINK} \"\${docdir}/kelvo-manual.pdf\" SYMBOLIC)
")

# Manual pages from the programs' own --help, so they cannot drift from it.
find_program(KELVO_HELP2MAN help2man)
set(KELVO_MANPAGES)
foreach(program kelvo kelvo-cli)
  configure_file(${KELVO_PACKAGING_DIR}/${program}.h2m.in ${KELVO_GENERATED_DIR}/${program}.h2m @ONLY)
  if(KELVO_HELP2MAN)
    set(page ${KELVO_GENERATED_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
              ${KELVO_HELP2MAN} --no-info --section=1 --include=${KELVO_GENERATED_DIR}/${program}.h2m
              --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${KELVO_GZIP} -9nf ${page}
      DEPENDS ${program} ${KELVO_GENERATED_DIR}/${program}.h2m
      COMMENT "Writing the manual page of ${program}"
      VERBATIM)
    list(APPEND KELVO_MANPAGES ${page}.gz)
  endif()
endforeach()
add_custom_target(kelvo-docs ALL DEPENDS ${KELVO_MANPAGES} ${KELVO_GENERATED_DIR}/changelog.gz)
if(KELVO_MANPAGES)
  install(FILES ${KELVO_MANPAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (scripts/ensure-packages.sh installs it)")
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelvo developers")
set(CPACK_PACKAGE_CONTACT "The Kelvo developers <developers@kelvo.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "commissioning and service tool for Zelvar controllers")
# The summary above is the synopsis; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kelvo is the engineering tool with which a service engineer commissions and
services the Zelvar heating, ventilation and hot-water controller and the two
RS-485 devices that work beside it, the Dorvik I/O module and the Ferrel
power unit.

It keeps a project of devices, reads and writes the controller's
configuration, watches and sets variables live, plots them into graphs with
archives, reads the controller's event log and offers service tools for the
line, over a local serial port or through a driver service reached with
XML-RPC. kelvo-cli offers the same engine on the command line for scripts.

The program speaks Russian; its user's manual is included as PDF.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, never linked: Qt's own Russian texts and the platform
# plugins; the manual opens with the desktop's viewer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
