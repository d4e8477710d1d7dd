# Installs a file whose @CMAKE_INSTALL_FULL_BINDIR@ and @CMAKE_INSTALL_FULL_LIBEXECDIR@ name the
# folders of the installation as it happens: `cmake --install --prefix` and cpack (prefix /usr)
# choose the prefix only then, so the file is made at install time, not at configure time.
function(gw_install_configured template destination name)
  set(made "${CMAKE_CURRENT_BINARY_DIR}/installed/${name}")
  set(options "")
  if(ARGN)
    set(options ${ARGN})
  endif()
  install(CODE "
    set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    set(CMAKE_INSTALL_FULL_LIBEXECDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}\")
    configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/${template}\" \"${made}\" @ONLY)
  ")
  if("PROGRAM" IN_LIST options)
    install(PROGRAMS "${made}" DESTINATION ${destination})
  else()
    install(FILES "${made}" DESTINATION ${destination})
  endif()
endfunction()

# Installs a man page compressed, as Debian installs them (gzip -n: the same bytes every build).
function(gw_install_man page)
  get_filename_component(name "${page}" NAME)
  set(packed "${CMAKE_CURRENT_BINARY_DIR}/${name}.gz")
  add_custom_command(OUTPUT "${packed}"
                     COMMAND gzip -9 -n -c "${CMAKE_CURRENT_SOURCE_DIR}/${page}" > "${packed}"
                     DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${page}" VERBATIM)
  add_custom_target("man_${name}" ALL DEPENDS "${packed}")
  install(FILES "${packed}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
