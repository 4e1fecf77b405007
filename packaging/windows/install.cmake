# Installation on Windows: the folder scripts/build-windows.sh writes as
# build-windows/dist/ and the installer (packaging/windows/installer.nsi) copies into
# Program Files. Included at the end of the top CMakeLists.txt instead of
# packaging/install.cmake when building for Windows.
#
#   bin/                              the programs, the DLLs and Qt's plugins (copied
#                                     by packaging/windows/collect-dlls.sh)
#   bin/data/micro-ohm-meter/plans/   the example plan (a data folder Qt looks in beside
#                                     the program)
#   bin/translations/                 Qt's own catalogue in Chinese, qtbase_zh_CN.qm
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

# Qt's own texts in Chinese (OK, Cancel, the file dialog) when the interface switches to
# Chinese: Debian's catalogue of the same Qt release (qttranslations5-l10n, the file Qt
# loads on Linux), beside the programs in bin/translations/, where the program looks on
# Windows (base/programpaths_windows.cpp). The build tree gets it beside its programs
# and its tests too, so they find it the same way.
find_file(OHM_QT_CHINESE_CATALOGUE qtbase_zh_CN.qm PATHS /usr/share/qt5/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT OHM_QT_CHINESE_CATALOGUE)
  message(FATAL_ERROR "qtbase_zh_CN.qm not found in /usr/share/qt5/translations: install qttranslations5-l10n")
endif()
install(FILES ${OHM_QT_CHINESE_CATALOGUE} DESTINATION bin/translations)
file(COPY ${OHM_QT_CHINESE_CATALOGUE} DESTINATION ${CMAKE_BINARY_DIR}/translations)
file(COPY ${OHM_QT_CHINESE_CATALOGUE} DESTINATION ${CMAKE_BINARY_DIR}/tests/translations)
