# The layer table: which layer each file of the program folders belongs to, and what each
# layer may use; a folder the table does not place is refused, so a new folder has to be
# placed here first. The one source of the checks that read it: the include check
# (includes.cmake), the link check (check_links.cmake, links.cmake) and the catalogue
# check (catalogue.cmake). Included, it sets OHM_LAYER_NAMES and, for each layer NAME,
# OHM_LAYER_GLOBS_NAME, OHM_LAYER_ALLOWS_NAME (itself and the layers it may use),
# OHM_LAYER_MODULES_NAME and OHM_LAYER_TARGET_NAME (its library; empty for none).
#
# Each row: layer | its files (globs; the first row that matches a file wins) |
#           the other layers whose headers it may include | the Qt modules and libraries
#           it may include (Core Gui Widgets PrintSupport Network, hidapi udev xlsxwriter
#           mosquitto qcustomplot modbus qtkeychain nettle); lists separated by commas. Standard C, C++ and POSIX
#           headers are always allowed.
set(OHM_LAYERS
  # The window and the slot code beside each subsystem, which belongs to it.
  # (The About box names the libraries' versions from their headers.)
  "window | app/*,app/form/*,device/*slots.cpp,realtime/*slots.cpp,storedrecords/*slots.cpp,export/*slots.cpp
          | version,base,typed,judgement,protocol,device,workers,export,publish,trendstats,trendwindow,report,results,inspection,
            inspectionwindow,plan,windowparts,meter,scpi,remote,windings,heatrunwindow
          | Core,Gui,Widgets,Network,qtkeychain,modbus,hidapi,mosquitto,qcustomplot,xlsxwriter"
  # The generated version header; only the program's facts read it.
  "version | version.h | | "
  # The operating system's calls that differ between Linux and Windows, one seam each
  # (NAME_linux.cpp, NAME_windows.cpp; the build picks one), below everything.
  "platform | platform/*,platform/linux/*,platform/windows/* | | Core"
  "base | base/* | version,platform | Core"
  # What a person types, read by one rule below every interface.
  "typed | typed/* | | Core"
  # Limits, verdicts, corrections, uncertainty, decision rules, capability: below every
  # interface that judges.
  "judgement | judgement/* | typed | Core"
  # The heat run of a winding and the conductor's k: pure, below every interface.
  "windings | windings/* | base,judgement | Core"
  "protocol | device/protocol.*,device/shownvalue.*,device/storedrecord.* | | Core"
  "device | device/* | protocol,typed | Core,hidapi,udev"
  "workers | realtime/parserealtimedata.*,storedrecords/parsereadbackdata.* | protocol,device | Core"
  "export | export/* | base,protocol,platform | Core,xlsxwriter"
  "trendstats | trend/trendstats.*,trend/trendseries.*,trend/minmaxpyramid.* | protocol,typed,judgement | Core"
  # The results file's format: one owner below everything that writes or reads results.
  "results | results/* | base,protocol,trendstats,typed,judgement,windings,platform | Core,nettle"
  # Control charts and run rules of the results, below every interface.
  "spc | spc/* | base,typed,judgement,protocol,trendstats,results | Core"
  # The picture of a control chart, for the windows and the report.
  "spcchart | spcchart/* | base,typed,judgement,protocol,trendstats,results,spc | Core,Gui"
  "publish | publish/* | base,results,judgement,platform | Core,mosquitto"
  # What the windows share (opening beside the main window, saving as .xlsx).
  "windowparts | widgets/* | base,export,spc,spcchart | Core,Gui,Widgets"
  "trendwindow | trend/* | base,typed,judgement,protocol,trendstats,windowparts,spc | Core,Gui,Widgets,PrintSupport,qcustomplot"
  "report | report/* | base,typed,judgement,protocol,trendstats,results,spc,spcchart,windings,platform | Core,Gui"
  # The Temperature rise window: the heat run plotted, saved and reported.
  "heatrunwindow | heatrun/* | base,typed,protocol,export,windings,report,windowparts | Core,Gui,Widgets,PrintSupport,qcustomplot"
  "inspection | inspection/capturerule.*,inspection/results* | base,typed,judgement,protocol,trendstats,results,export | Core"
  # Test plans sit on inspection, below the inspection window and the logger.
  "plan | plan/* | base,typed,judgement,protocol,trendstats,results,inspection,spc,windings,platform | Core"
  # The inspection window's controller: what it decides and writes, without a widget.
  "inspectioncontrol | inspection/inspectioncontroller.* | base,typed,judgement,protocol,trendstats,results,export,inspection,plan,spc,
                       windings
                     | Core"
  "inspectionwindow | inspection/* | base,typed,judgement,protocol,trendstats,results,export,report,inspection,plan,windowparts,spc,windings,
                                     inspectioncontrol
                    | Core,Gui,Widgets"
  # Remote control knows only its Meter interface, and the one serialiser over it.
  "meter | remote/meter.* | | Core"
  "scpi | remote/scpi.*,remote/scpistatus.cpp,remote/scpimeasure.cpp,remote/scpitext.h | meter,typed,judgement | Core"
  "remote | remote/* | scpi,meter,typed,judgement,platform | Core,Network,modbus"
  # The logger: the device layer and what sits beside it, never the window or its workers.
  "cli | cli/* | base,typed,judgement,protocol,device,export,publish,trendstats,results,inspection,plan,spc,meter,scpi,remote,windings,
              platform
       | Core,Network"
  # The simulated instrument (hidapi's functions), and the two programs built on it.
  "simmain | sim/simulatedmain.cpp,sim/simulatedcli.cpp,sim/demosteps.* | sim,window,cli,base,protocol,device,inspectionwindow
           | Core,Gui,Widgets"
  "sim | sim/* | | Core,hidapi"
)
set(OHM_LIBRARY_HEADERS "hidapi.h=hidapi" "libudev.h=udev" "xlsxwriter.h=xlsxwriter" "mosquitto.h=mosquitto"
                        "qcustomplot.h=qcustomplot" "modbus.h=modbus" "modbus-version.h=modbus" "keychain.h=qtkeychain"
                        "nettle/sha2.h=nettle")
set(OHM_QT_MODULES Core Gui Widgets PrintSupport Network Test)
# Folders that hold no program code (build-windows: the Windows build with the source
# packages it builds).
set(OHM_NOT_PROGRAM tests bench docs packaging resources scripts build-windows)

# The library each layer is built as: ohm_NAME, except the ones named here. Layers with
# no library of their own (the generated header, the simulated programs) have none.
set(OHM_LAYER_TARGET_window ohm_core)
set(OHM_LAYER_TARGET_version "")
set(OHM_LAYER_TARGET_simmain "")

set(OHM_LAYER_NAMES "")
foreach(row ${OHM_LAYERS})
  string(REPLACE "|" ";" fields "${row}")
  list(LENGTH fields count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "layers.cmake: a row without its four fields: ${row}")
  endif()
  list(GET fields 0 name)
  string(STRIP "${name}" name)
  foreach(i 1 2 3)
    list(GET fields ${i} value)
    string(STRIP "${value}" value)
    string(REGEX REPLACE "[ \t\n]+" "" value "${value}")
    string(REPLACE "," ";" value "${value}")
    set(field${i} "${value}")
  endforeach()
  list(APPEND OHM_LAYER_NAMES ${name})
  set(OHM_LAYER_GLOBS_${name} "${field1}")
  set(OHM_LAYER_ALLOWS_${name} ${name} ${field2})
  set(OHM_LAYER_MODULES_${name} ${field3})
  if(NOT DEFINED OHM_LAYER_TARGET_${name})
    set(OHM_LAYER_TARGET_${name} ohm_${name})
  endif()
endforeach()

# The layer of a file given relative to SOURCE_DIR; empty when no row places it.
function(layer_of rel out)
  foreach(name ${OHM_LAYER_NAMES})
    foreach(g ${OHM_LAYER_GLOBS_${name}})
      string(REPLACE "." "\\." pattern "${g}")
      string(REPLACE "*" "[^/]*" pattern "${pattern}")
      if(rel MATCHES "^${pattern}$")
        set(${out} ${name} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The Qt module or library an angle-bracket include belongs to; empty for a standard header.
function(module_of header out)
  foreach(pair ${OHM_LIBRARY_HEADERS})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 library)
    if(header STREQUAL file OR header MATCHES "/${file}$")
      set(${out} ${library} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(header MATCHES "^Qt([A-Za-z]+)(/|$)")
    list(FIND OHM_QT_MODULES "${CMAKE_MATCH_1}" known)
    if(known GREATER -1)
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endif()
  if(header MATCHES "^Q")
    foreach(module ${OHM_QT_MODULES})
      if(EXISTS "${QT_INCLUDE_ROOT}/Qt${module}/${header}")
        set(${out} ${module} PARENT_SCOPE)
        return()
      endif()
    endforeach()
    set(${out} "unknown Qt header" PARENT_SCOPE)
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

