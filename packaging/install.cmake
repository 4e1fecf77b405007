# Installation rules and the Debian package (CPack's DEB generator; scripts/package.sh
# builds it from a Release tree). Included at the end of the top CMakeLists.txt, so that
# every program target exists here.
#
# The package holds the programs that talk to a real instrument only. The builds against
# the simulated instrument (micro-ohm-meter-simulated) are for trying and testing the
# program from a source tree and are not installed.

include(GNUInstallDirs)

set(OHM_PACKAGE_NAME micro-ohm-meter)
set(OHM_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${OHM_PACKAGE_NAME})

# --- Programs --------------------------------------------------------------------
install(TARGETS micro-ohm-meter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS micro-ohm-meter-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# `micro-ohm-meter-cli report` runs it from the logger's own folder.
install(TARGETS micro-ohm-meter-report RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# --- The example test plan: copied to the user's plans folder on the first start ------
install(FILES ${CMAKE_SOURCE_DIR}/resources/plans/example.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/micro-ohm-meter/plans)

# --- udev: access for the user at the seat ---------------------------------------
# udev reads rules from /usr/lib/udev/rules.d whatever the install prefix, so the rule goes
# there. Its number is below 73: the uaccess tag must be set before 73-seat-late.rules
# turns it into an ACL for the logged-in user.
install(FILES ${CMAKE_SOURCE_DIR}/resources/udev/70-micro-ohm-meter.rules
        DESTINATION /usr/lib/udev/rules.d)

# --- Desktop integration ---------------------------------------------------------
install(FILES ${CMAKE_SOURCE_DIR}/packaging/micro-ohm-meter.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.example.MicroOhmMeter.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/micro-ohm-meter.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/micro-ohm-meter-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME micro-ohm-meter.png)
endforeach()

# --- Manual pages, licence, changelog --------------------------------------------
# Debian wants manual pages and changelogs compressed with gzip -9n (no name, no time
# stamp, so the same input always gives the same bytes). Every resources/man/*.<section>
# page is installed into its section.
find_program(OHM_GZIP gzip REQUIRED)
set(OHM_COMPRESSED_DIR ${CMAKE_BINARY_DIR}/packaging)
file(GLOB OHM_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/*.[1-9])
set(OHM_COMPRESSED_FILES "")
foreach(page ${OHM_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  set(out ${OHM_COMPRESSED_DIR}/man/${name})
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${OHM_COMPRESSED_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E copy ${page} ${out}
    COMMAND ${OHM_GZIP} -9nf ${out}
    DEPENDS ${page} VERBATIM)
  list(APPEND OHM_COMPRESSED_FILES ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The version has no Debian revision, so Debian counts the package as native: its
# changelog is changelog.gz (not changelog.Debian.gz).
set(out ${OHM_COMPRESSED_DIR}/doc/changelog)
add_custom_command(OUTPUT ${out}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${OHM_COMPRESSED_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${out}
  COMMAND ${OHM_GZIP} -9nf ${out}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
list(APPEND OHM_COMPRESSED_FILES ${out}.gz)
add_custom_target(ohm_compressed_docs ALL DEPENDS ${OHM_COMPRESSED_FILES})
install(FILES ${out}.gz ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${OHM_DOC_DIR})

# The README, the manual that Help → Manual opens, uncompressed so that a browser or an
# editor shows it, with the pictures it shows in docs/ beside it.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${OHM_DOC_DIR})
file(GLOB OHM_README_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${OHM_README_PICTURES} DESTINATION ${OHM_DOC_DIR}/docs)

# --- The Debian package ----------------------------------------------------------
set(OHM_PACKAGE_MAINTAINER "Micro Ohm Meter developers <micro-ohm-meter@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${OHM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program of a USB micro-ohmmeter")
# The synopsis line comes from the summary above; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads a micro-ohmmeter (USB HID 1a86:e429) that measures small resistances
down to micro-ohms. The window samples the live reading at a chosen interval
into a table, uploads the readings stored in the instrument and saves either
table as an Excel workbook; its interface is in English and Chinese. It keeps
a session log on disk, shows trends with statistics, limits and temperature
correction, and inspects parts against test plans, writing a results file.
.
The command-line logger micro-ohm-meter-cli lists the instruments, takes
readings, logs to CSV for hours, downloads the stored records and captures
inspection results without a window. It makes PDF reports of a results file
for sign-off and verifies its rows, serves the instrument as a SCPI bench
instrument and to a PLC over Modbus TCP, and publishes rows to an MQTT broker.
.
A udev rule gives the user logged in at the seat access to the instrument, so
no root rights are needed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # micro-ohm-meter_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OHM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Qt's own buttons and dialogs in the Chinese interface.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/debian/postinst
    ${CMAKE_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
