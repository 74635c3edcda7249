# What "cmake --install" puts in place, and the Debian package "cpack -G DEB" makes of it: both
# executables, the desktop entry, the icon, the file types of the registers, and the sample
# reference files with the manual, which an installed program copies into the user's data
# folder on its first start.
include(GNUInstallDirs)

install(TARGETS veritan veritan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/desktop/veritan.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/veritan-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME veritan.xml)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/veritan.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/icons/${size}/veritan.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Files/ DESTINATION ${CMAKE_INSTALL_DATADIR}/veritan/Files)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veritan)

set(CPACK_PACKAGE_NAME veritan)
set(CPACK_PACKAGE_VENDOR "Veritan")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Register of issued diplomas for the national data bank")
set(CPACK_PACKAGE_DESCRIPTION
    "Veritan keeps the register of the diplomas a university has issued and prepares it for the national data bank of education documents. It comes with veritan-cli, which runs the same commands without windows.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY veritan)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Veritan developers <veritan@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the executables link (Qt 6, FreeXL, the C++ runtime) come from dpkg-shlibdeps;
# besides them the program needs Qt's platform plugins to open windows and Qt's translations
# for its Russian standard dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
