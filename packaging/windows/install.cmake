# Installation on Windows: the folder scripts/build-windows.sh writes as
# build-windows/dist/ and the installer (packaging/windows/installer.nsi) copies into
# Program Files. Included at the end of the top CMakeLists.txt instead of
# packaging/install.cmake when building for Windows.
#
#   bin/                              the programs, the DLLs and Qt's plugins (copied
#                                     by packaging/windows/collect-dlls.sh)
#   bin/data/micro-ohm-meter/plans/   the example plan (a data folder Qt looks in beside
#                                     the program)
#   share/micro-ohm-meter/            the English catalogue
#   share/doc/micro-ohm-meter/        README.md with its pictures, the licence (Help →
#                                     Manual finds it from bin/, as on Linux)
#
# Unlike the Debian package, the simulated builds of the window and the logger are
# installed too: on Windows they are the way to try the program without the instrument.

install(TARGETS micro-ohm-meter micro-ohm-meter-cli micro-ohm-meter-report
        micro-ohm-meter-simulated micro-ohm-meter-cli-simulated
        RUNTIME DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/resources/plans/example.json DESTINATION bin/data/micro-ohm-meter/plans)
install(FILES ${OHM_QM_FILES} DESTINATION share/micro-ohm-meter)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/micro-ohm-meter)
file(GLOB OHM_README_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${OHM_README_PICTURES} DESTINATION share/doc/micro-ohm-meter/docs)
