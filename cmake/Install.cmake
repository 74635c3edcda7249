# What "cmake --install" puts in place (the Debian package in debian/ installs the same):
# both executables with their manual pages and the shell completion of veritan-cli, the desktop
# entry, its AppStream description and the icon, the file types of the registers, the sample
# reference files with the manual, which an installed program copies into the user's data
# folder, and a sample register with its older-format twin.
include(GNUInstallDirs)

install(TARGETS veritan veritan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/veritan.1 ${CMAKE_SOURCE_DIR}/man/veritan-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/bash-completion/veritan-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/org.example.Veritan.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/org.example.Veritan.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/veritan-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME veritan.xml)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/veritan.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/${size}/veritan.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Files/ DESTINATION ${CMAKE_INSTALL_DATADIR}/veritan/Files)
install(FILES ${CMAKE_SOURCE_DIR}/demo/demo.diplom ${CMAKE_SOURCE_DIR}/demo/demo.tarvik
        DESTINATION ${CMAKE_INSTALL_DATADIR}/veritan)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veritan)

# An install straight into a prefix (no DESTDIR, as a package build uses) refreshes the
# desktop's caches, so that registers are known by their type and the menu shows the program
# at once. Packages leave this to the triggers of shared-mime-info and desktop-file-utils.
option(VERITAN_REFRESH_DESKTOP_CACHES
       "Run update-mime-database and update-desktop-database after cmake --install" ON)
if(VERITAN_REFRESH_DESKTOP_CACHES)
  install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
      set(share "${CMAKE_INSTALL_PREFIX}/share")
      find_program(update_mime update-mime-database)
      find_program(update_desktop update-desktop-database)
      find_program(update_icons gtk-update-icon-cache)
      if(update_mime)
        message(STATUS "Refreshing ${share}/mime")
        execute_process(COMMAND ${update_mime} "${share}/mime")
      else()
        message(STATUS "update-mime-database (shared-mime-info) not found: run it on ${share}/mime")
      endif()
      if(update_desktop)
        message(STATUS "Refreshing ${share}/applications")
        execute_process(COMMAND ${update_desktop} "${share}/applications")
      else()
        message(STATUS "update-desktop-database (desktop-file-utils) not found: run it on ${share}/applications")
      endif()
      # Only a theme folder that already has a cache needs it made again.
      if(update_icons AND EXISTS "${share}/icons/hicolor/icon-theme.cache")
        execute_process(COMMAND ${update_icons} -f -t "${share}/icons/hicolor")
      endif()
    endif()
  ]])
endif()
