# The Debian packages: `cmake --build build --target package` makes zelmoor-stocks_<version>_amd64.deb and,
# where the browser helper is built (Qt WebEngine), zelmoor-stocks-browser_<version>_amd64.deb:
#
#   zelmoor-stocks-browser: /usr/lib/zelmoor-stocks/zelmoor-browser-fetch, the helper the downloads start for
#   sources that answer only browsers, in a package of its own so that a user who wants no browser engine
#   installs none; the program's package recommends it.
#
#   /usr/lib/zelmoor-stocks/ZelmoorStocks   the program, with its "Help" folder beside it, where it looks
#   /usr/lib/zelmoor-stocks/Help            -> /usr/share/zelmoor-stocks/Help, the help files
#   /usr/bin/zelmoor-stocks                 -> the program
#   /usr/share/applications, mime/packages, icons/hicolor   the desktop entry, the portfolio type, the icons
#   /usr/share/doc/zelmoor-stocks, man/man1                 copyright, changelog, manual page
#   /usr/share/lintian/overrides/zelmoor-stocks             why the program lives under /usr/lib
#
# The desktop entry, the portfolio type and the icons are written by zelmoor-package-files from the plan the
# setup program installs by. The desktop's own triggers (shared-mime-info, desktop-file-utils,
# hicolor-icon-theme) update their caches, so the package has no maintainer scripts. A normal user cannot
# write "Data" beside the program, so the program keeps its quote histories in the per-user data folder.

set(package_files ${CMAKE_BINARY_DIR}/package-files)
set(package_share ${package_files}/share)
set(package_sources ${PROJECT_SOURCE_DIR}/packaging)

add_custom_command(
  OUTPUT ${package_share}/applications/zelmoor-stocks.desktop
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_share}
  COMMAND zelmoor-package-files ${package_share} ${PROJECT_SOURCE_DIR}/resources/icons
  DEPENDS zelmoor-package-files
  COMMENT "Writing the package's desktop files"
  VERBATIM)
foreach(document changelog zelmoor-stocks.1)
  add_custom_command(
    OUTPUT ${package_files}/${document}.gz
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${package_sources}/${document} ${package_files}/${document}.gz
    DEPENDS ${package_sources}/${document}
    VERBATIM)
endforeach()
add_custom_target(package-files ALL
  DEPENDS ${package_share}/applications/zelmoor-stocks.desktop ${package_files}/changelog.gz
          ${package_files}/zelmoor-stocks.1.gz)

file(MAKE_DIRECTORY ${package_files}/links)
file(CREATE_LINK ../../share/zelmoor-stocks/Help ${package_files}/links/Help SYMBOLIC)
file(CREATE_LINK ../lib/zelmoor-stocks/ZelmoorStocks ${package_files}/links/zelmoor-stocks SYMBOLIC)

set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME main)
install(TARGETS ZelmoorStocks RUNTIME DESTINATION lib/zelmoor-stocks)
# What Debian's own packaging strips besides the symbols: the compiler's .comment and the .note section.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                      --strip-unneeded
                                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/zelmoor-stocks/ZelmoorStocks\"
                              COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${package_files}/links/Help DESTINATION lib/zelmoor-stocks)
install(FILES ${package_files}/links/zelmoor-stocks DESTINATION bin)
install(FILES "${PROJECT_SOURCE_DIR}/help/Zelmoor Stocks Help.hlp" "${PROJECT_SOURCE_DIR}/help/Zelmoor Stocks Help.cnt"
        DESTINATION share/zelmoor-stocks/Help)
install(DIRECTORY ${package_share}/ DESTINATION share)
install(FILES ${package_sources}/copyright ${package_files}/changelog.gz DESTINATION share/doc/zelmoor-stocks)
install(FILES ${package_files}/zelmoor-stocks.1.gz DESTINATION share/man/man1)
install(FILES ${package_sources}/lintian-overrides DESTINATION share/lintian/overrides RENAME zelmoor-stocks)

if(TARGET zelmoor-browser-fetch)
  install(TARGETS zelmoor-browser-fetch RUNTIME DESTINATION lib/zelmoor-stocks COMPONENT browser)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                        --strip-unneeded
                                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/zelmoor-stocks/zelmoor-browser-fetch\"
                                COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT browser)
  install(FILES ${package_sources}/copyright ${package_files}/changelog.gz
          DESTINATION share/doc/zelmoor-stocks-browser COMPONENT browser)
  install(FILES ${package_sources}/lintian-overrides-browser DESTINATION share/lintian/overrides
          RENAME zelmoor-stocks-browser COMPONENT browser)
  set(CPACK_COMPONENTS_ALL main browser)
else()
  set(CPACK_COMPONENTS_ALL main)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME zelmoor-stocks)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelmoor Technologies")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zelmoor Technologies <stocks@zelmoor.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zelmoor.example/stocks)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is loaded when the first download needs it, so dpkg-shlibdeps cannot see it: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.88.1)")
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME zelmoor-stocks)
# libproxy reads the desktop's proxy setting; loaded when a download asks, and without it downloads go
# without the desktop's proxy.
set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils, zelmoor-stocks-browser, libproxy1v5")
set(CPACK_DEBIAN_BROWSER_PACKAGE_NAME zelmoor-stocks-browser)
set(CPACK_DEBIAN_BROWSER_PACKAGE_DEPENDS "zelmoor-stocks (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_BROWSER_DESCRIPTION "browser engine helper for Zelmoor Stocks' quote downloads
Some quote services answer only web browsers: they refuse programs by the way
they connect, or send a page whose script must run before the quotes come.
This package holds the small helper through which Zelmoor Stocks fetches
their quotes in a real browser engine (Qt WebEngine), without a window. The
program starts it only for the sources that need it.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "track and manage a personal stock portfolio
Zelmoor Stocks keeps the stocks you hold as a portfolio file, builds a price
history for every symbol from quote downloads or quotes typed in by hand, and
shows it as history windows, print-preview reports and price graphs. It also
records stock splits and further purchases.")
include(CPack)
