# The installed system (cmake --install; scripts/package makes the Debian package of it):
#   <prefix>/lib/orvane/          the install folder: the programs, the shared libraries (found
#                                 through $ORIGIN, so the folder runs wherever it is unpacked),
#                                 res/, sound/, Templates/, strings/, tools/tiff2pdf, the PPD,
#                                 the action's desktop entry and registry.ini with the machine
#                                 values (APP_PATH, SupportList)
#   <prefix>/bin/orvane           the client, and orvane-viewer, the viewer: links into it
#   <prefix>/lib/cups/backend/orvane   CUPS's backend, root's only (0700) so that CUPS runs it as
#                                 root; beside CUPS's folder, it finds the renderer in ../../orvane
#   <prefix>/share/applications/  menu entries of the client and the viewer, and the file
#                                 manager's "Send Fax" action
#   <prefix>/share/icons/hicolor/ the application icon
# Nothing of the development programs (tools/: the simulator, the demo tools, the scripted
# client and viewer) is installed. What the install folder holds is generated for the prefix
# the install is made for (cmake --install --prefix), not the configured one.
include_guard(GLOBAL)

set(ORVANE_INSTALL_DIR lib/orvane)

set(ORVANE_INSTALLED_PROGRAMS
    Dunmere Lintrel Pemrith Tavrek64 Kelmark Kelmark64 Hollit Skelvin orvane-backend)
set(ORVANE_INSTALLED_LIBRARIES Contacts Vessik Brantis ${ORVANE_SHARED_LIBRARIES})
# Everything installed, and nothing else (scripts/run builds it with the development programs).
add_custom_target(orvane_programs)
add_dependencies(orvane_programs ${ORVANE_INSTALLED_PROGRAMS} ${ORVANE_INSTALLED_LIBRARIES}
    orvane_resources orvane_template_fax orvane_template_contacts)

install(TARGETS ${ORVANE_INSTALLED_PROGRAMS}
    RUNTIME DESTINATION ${ORVANE_INSTALL_DIR})
install(TARGETS ${ORVANE_INSTALLED_LIBRARIES}
    LIBRARY DESTINATION ${ORVANE_INSTALL_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# What the programs only read.
set(resources ${CMAKE_SOURCE_DIR}/resources)
install(DIRECTORY ${resources}/res ${resources}/sound ${resources}/strings
    DESTINATION ${ORVANE_INSTALL_DIR})
install(FILES ${resources}/Templates/TransReport.tif
              ${ORVANE_BIN_DIR}/Templates/Fax.fdb
              ${ORVANE_BIN_DIR}/Templates/Contacts.dat
    DESTINATION ${ORVANE_INSTALL_DIR}/Templates)
install(FILES ${ORVANE_BIN_DIR}/ORV_PRINTER.ppd DESTINATION ${ORVANE_INSTALL_DIR})

# CUPS's backend: a copy of orvane-backend under CUPS's name for it. It links no library of the
# install folder (printing/renderer/backend/CMakeLists.txt).
install(TARGETS orvane-backend
    RUNTIME DESTINATION lib/cups/backend
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# The launchers: relative links, right under any prefix. A program finds its install folder
# through the link.
set(launchers ${CMAKE_BINARY_DIR}/launchers)
file(MAKE_DIRECTORY ${launchers})
file(CREATE_LINK ../${ORVANE_INSTALL_DIR}/Dunmere ${launchers}/orvane SYMBOLIC)
file(CREATE_LINK ../${ORVANE_INSTALL_DIR}/Lintrel ${launchers}/orvane-viewer SYMBOLIC)
install(FILES ${launchers}/orvane ${launchers}/orvane-viewer DESTINATION bin)

install(FILES ${resources}/desktop/orvane.desktop ${resources}/desktop/orvane-viewer.desktop
    DESTINATION share/applications)
foreach(size 16 32 48 64 128 256)
    install(FILES ${resources}/icons/${size}x${size}/orvane.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

# Generated for the prefix: the backend's name, the link to tiff2pdf, the action's desktop
# entries (Exec names the install folder's Tavrek64) and the machine values. SupportList is
# the installer's, taken from its declaration.
set(installer_h ${CMAKE_SOURCE_DIR}/printing/installer/FaxPrinterInstaller.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${installer_h})
file(READ ${installer_h} installer_header)
string(REGEX MATCH "char SupportList\\[\\][^;]*;" support_declaration "${installer_header}")
string(REGEX MATCHALL "\"[^\"]*\"" support_parts "${support_declaration}")
string(REPLACE "\"" "" ORVANE_SUPPORT_LIST "${support_parts}")
string(REPLACE ";" "" ORVANE_SUPPORT_LIST "${ORVANE_SUPPORT_LIST}")
if(NOT ORVANE_SUPPORT_LIST MATCHES "^\\|pdf\\|.*\\|$")
    message(FATAL_ERROR "no SupportList in FaxPrinterInstaller.h ('${ORVANE_SUPPORT_LIST}')")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/InstallGenerated.cmake.in
               ${CMAKE_BINARY_DIR}/InstallGenerated.cmake @ONLY)
install(SCRIPT ${CMAKE_BINARY_DIR}/InstallGenerated.cmake)
