# Run as a script by the check_layers test. Every rule: the files of a layer, and the
# include patterns they must not use.
set(failures "")
function(check_layer name globs forbidden)
  set(files "")
  foreach(g ${globs})
    file(GLOB matched ${SOURCE_DIR}/${g})
    list(APPEND files ${matched})
  endforeach()
  # The window's slot code beside each subsystem belongs to the window.
  list(FILTER files EXCLUDE REGEX "/(device|realtime|storedrecords|export)/[a-z]+slots\\.cpp$")
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      foreach(bad ${forbidden})
        if(line MATCHES "${bad}")
          string(REPLACE "${SOURCE_DIR}/" "" rel ${f})
          set(failures "${failures}\n  ${name}: ${rel}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(widgets "<Q(Widget|MainWindow|MessageBox|PushButton|LineEdit|TableView|Label|Dialog|FileDialog|Menu|Action|StatusBar|Application)>" "<QtWidgets")
# What a person types is read below every interface: it includes none of the program's folders.
check_layer(typed "typed/*.cpp;typed/*.h" "\"(plan|device|realtime|storedrecords|export|app|cli|trend|sessionlog|inspection|report|remote|publish|sim)/;${widgets};<QtGui;<QGui")
check_layer(protocol "device/protocol.*;device/shownvalue.*;device/storedrecord.*" "\"(device/instrumentlink|device/hid|realtime|storedrecords|export|app|cli|trend|sessionlog|inspection)/;${widgets};<QtGui;<QGui")
check_layer(device "device/*.cpp;device/*.h" "\"(realtime|storedrecords|export|app|trend|cli|inspection)/;${widgets}")
check_layer(workers "realtime/parserealtimedata.*;storedrecords/parsereadbackdata.*" "\"(export|app|trend|cli|inspection)/;${widgets}")
check_layer(export "export/*.cpp;export/*.h" "\"(app|trend|cli|inspection)/;${widgets}")
# The command-line logger sits on the device layer and the export: no window, no workers.
# It may use the pure figures of the trend code (limits, typed values) and inspection.
check_layer(cli "cli/*.cpp;cli/*.h" "\"(app|realtime|storedrecords)/;\"trend/trend(window|pane);${widgets};<QtGui;<QGui")
# Remote control knows only its Meter interface: no device layer, no logger, no window.
check_layer(remote "remote/*.cpp;remote/*.h" "\"(device|realtime|storedrecords|export|app|trend|cli|sessionlog)/;${widgets};<QtGui;<QGui")

# Publishing sits beside the others, QtCore and libmosquitto only: the logger and the
# window both use it.
check_layer(publish "publish/*.cpp;publish/*.h" "\"(device|realtime|storedrecords|export|app|cli|trend)/;${widgets};<QtGui;<QGui")
check_layer(trendstats "trend/trendstats.*;trend/trendseries.*;trend/minmaxpyramid.*" "\"(app|export|realtime|storedrecords|device/instrumentlink|device/hid|cli|sessionlog|inspection)/;${widgets};<QtGui;<QGui;<qcustomplot")
# The report: the results file and the PDF, below the window and beside the logger (QtGui, no widgets).
check_layer(report "report/*.cpp;report/*.h" "\"(app|cli|realtime|storedrecords|export|device/instrumentlink|device/hid|sessionlog)/;${widgets};<qcustomplot")
# Inspection (the capture rule and the results file) sits below the window and the logger.
check_layer(inspection "inspection/capturerule.*;inspection/results*" "\"(app|cli|realtime|storedrecords|device/instrumentlink|device/hid|sessionlog)/;\"trend/trend(window|pane);${widgets};<QtGui;<QGui;<qcustomplot")
# What the windows share sits below all of them.
check_layer(windowparts "widgets/*.cpp;widgets/*.h" "\"(app|cli|sessionlog|trend|inspection|realtime|storedrecords|device|report|publish)/")
check_layer(inspectionwindow "inspection/*.cpp;inspection/*.h" "\"(app|cli|sessionlog)/")
check_layer(trendwindow "trend/*.cpp;trend/*.h" "\"(app|cli|sessionlog|inspection)/")
# Test plans sit on inspection, below the inspection window and the logger; nothing
# below them includes them.
check_layer(plan "plan/*.cpp;plan/*.h" "\"(app|cli|realtime|storedrecords|export|report|publish|remote|device/instrumentlink|device/hid|sessionlog)/;\"inspection/inspectionwindow;\"trend/trend(window|pane);${widgets};<QtGui;<QGui;<qcustomplot")
check_layer(belowplan "device/*.cpp;device/*.h;export/*.cpp;export/*.h;trend/trendstats.*;trend/trendseries.*;inspection/capturerule.*;inspection/results*;publish/*.cpp;publish/*.h;remote/*.cpp;remote/*.h" "\"plan/")

# The results format sits on the protocol and the limits rule, below everything that reads or
# writes results.
check_layer(results "results/*.cpp;results/*.h" "\"(device/instrumentlink|device/hid|realtime|storedrecords|export|app|cli|report|inspection|publish|sessionlog)/;\"trend/trend(window|pane);${widgets};<QtGui;<QGui")

if(failures)
  message(FATAL_ERROR "Includes that cross the layers upwards:${failures}")
endif()
message(STATUS "layers: no upward includes")
