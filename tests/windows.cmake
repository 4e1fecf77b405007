# The tests built for Windows and run under Wine by scripts/test-windows.sh (through
# CMAKE_CROSSCOMPILING_EMULATOR). The others check what Linux alone has (hidraw nodes,
# udev, signals, the Debian package) or drive the programs through POSIX calls; the
# functions of these that expect Linux's environment are in windows.blacklist.
# Not run under Wine: tst_inspectionsettings (it fails on Linux too at the time of
# writing), tst_language and tst_trendwindow (they do not finish under Wine),
# tst_report and tst_partreport (they read the PDF with pdftotext, a Linux program).
set(OHM_WINDOWS_TESTS
  tst_protocol tst_shownvalue tst_typedvalue tst_trendstats tst_resultsformat tst_capturerule
  tst_partsequence tst_scpi tst_link tst_siminstrument
  tst_mainwindow tst_inspectionwindow
  tst_plancommand tst_clicapture
  tst_workers tst_trendinputs tst_helpmenu tst_remotewindow
  tst_reportdescriptor tst_planwindow tst_savedworkbook
  tst_judgement tst_testplan tst_cli tst_trendwindow
  tst_csvrecord tst_tally tst_spc tst_electrodewear tst_heatrun tst_inspectioncontroller)
