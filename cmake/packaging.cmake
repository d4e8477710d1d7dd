# `cpack -G DEB` in the build folder: one Debian package of the programs, their man pages, the
# systemd units, and the desktop entry with its icon. Its dependencies come from the libraries
# the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME gleanwright)
set(CPACK_PACKAGE_VERSION 2.6.0)
set(CPACK_PACKAGE_VENDOR "Gleanwright")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collect articles from web sites by rules and publish them")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program (gleanwright), a daemon for servers and cron (gleanwrightd) and a command-line "
    "tool for rules and databases (gwtool) on one engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Gleanwright maintainers <maintainers@gleanwright.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The desktop program's Chinese font and Qt's own translations are data, not linked libraries.
if(GW_DESKTOP)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd")
set(CPACK_STRIP_FILES ON)
include(CPack)
