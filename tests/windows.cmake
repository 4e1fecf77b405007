# The tests built for Windows and run under Wine by scripts/test-windows.sh (through
# CMAKE_CROSSCOMPILING_EMULATOR). Their functions that expect Linux's environment are
# listed in windows.blacklist, or skip themselves on Windows and say why. The others
# are not built for Windows: they drive the programs through POSIX calls or Linux's
# programs (kill, setrlimit and /proc in fulldisk.h, flock, mkfifo, a Linux MQTT broker,
# pdftotext, /usr/bin/python3), or check what Linux alone has (hidraw nodes, udev, the
# Debian package).
set(OHM_WINDOWS_TESTS
  tst_protocol tst_shownvalue tst_typedvalue tst_trendstats tst_resultsformat tst_capturerule
  tst_partsequence tst_scpi tst_link tst_siminstrument
  tst_mainwindow tst_inspectionwindow
  tst_plancommand tst_clicapture
  tst_workers tst_trendinputs tst_helpmenu tst_remotewindow
  tst_reportdescriptor tst_planwindow tst_savedworkbook
  tst_judgement tst_testplan tst_cli tst_trendwindow tst_language
  tst_csvrecord tst_tally tst_spc tst_electrodewear tst_heatrun tst_inspectioncontroller
  tst_besidewindow tst_spcwindow tst_heatruncommand tst_spccommand tst_inspectionsettings)
