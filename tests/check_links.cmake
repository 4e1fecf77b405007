# The layers at link time: the include check (check_layers) reads includes only, so a call
# into a layer its row does not allow, through a declaration written by hand, would still
# build. Here each library of the layer table (tests/layers.cmake) is linked on its own as
# a shared object with -Wl,--no-undefined against only the libraries of the layers its row
# allows (and theirs), and the Qt modules and libraries of those rows: a call into any
# other layer fails to link (tests/links.cmake does the linking, check_links:LAYER).
function(ohm_add_link_checks)
  include(${CMAKE_CURRENT_SOURCE_DIR}/layers.cmake)
  # What each layer's library and each module of the table is on disk, for links.cmake.
  set(modules
    "Core=$<TARGET_FILE:Qt5::Core>" "Gui=$<TARGET_FILE:Qt5::Gui>" "Widgets=$<TARGET_FILE:Qt5::Widgets>"
    "PrintSupport=$<TARGET_FILE:Qt5::PrintSupport>" "Network=$<TARGET_FILE:Qt5::Network>"
    "hidapi=${HIDAPI_LINK_LIBRARIES}" "udev=${UDEV_LINK_LIBRARIES}" "xlsxwriter=${XLSXWRITER_LINK_LIBRARIES}"
    "mosquitto=${MOSQUITTO_LINK_LIBRARIES}" "qcustomplot=${QCUSTOMPLOT_LIBRARY}"
    "modbus=${MODBUS_LINK_LIBRARIES}" "qtkeychain=$<TARGET_FILE:qt5keychain>" "nettle=${NETTLE_LINK_LIBRARIES}")
  set(content "")
  foreach(pair ${modules})
    string(REPLACE "=" ";" pair "${pair}")
    list(POP_FRONT pair module)
    set(content "${content}set(OHM_MODULE_LIBRARIES_${module} \"${pair}\")\n")
  endforeach()
  set(layers "")
  set(layer_of_ohm_version version)
  foreach(name ${OHM_LAYER_NAMES})
    if(OHM_LAYER_TARGET_${name})
      set(layer_of_${OHM_LAYER_TARGET_${name}} ${name})
    endif()
  endforeach()
  foreach(name ${OHM_LAYER_NAMES})
    set(target "${OHM_LAYER_TARGET_${name}}")
    if(NOT target)
      continue()
    endif()
    if(NOT TARGET ${target})
      message(FATAL_ERROR "layers.cmake: layer ${name} is built as ${target}, which is no library")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "OBJECT_LIBRARY")
      set(files "$<TARGET_OBJECTS:${target}>")
    else()
      set(files "$<TARGET_FILE:${target}>")
    endif()
    get_target_property(sources ${target} SOURCES)
    # The program's libraries its target_link_libraries name, as layers ("?ohm_x" for one
    # the table does not know).
    get_target_property(linked ${target} LINK_LIBRARIES)
    set(linked_layers "")
    foreach(library ${linked})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      if(library MATCHES "^ohm_")
        if(DEFINED layer_of_${library})
          list(APPEND linked_layers ${layer_of_${library}})
        elseif(NOT library STREQUAL "ohm_resources")
          list(APPEND linked_layers "?${library}")
        endif()
      endif()
    endforeach()
    set(content "${content}set(OHM_LAYER_FILES_${name} \"${files}\")\nset(OHM_LAYER_SOURCES_${name} \"${sources}\")\n")
    set(content "${content}set(OHM_LAYER_LINKS_${name} \"${linked_layers}\")\n")
    list(APPEND layers ${name})
  endforeach()
  set(content "${content}set(OHM_LINKED_LAYERS \"${layers}\")\n")
  # Every library of the program is a layer's.
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  set(unplaced "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^ohm_" AND type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$"
       AND NOT DEFINED layer_of_${target} AND NOT target STREQUAL "ohm_resources")
      list(APPEND unplaced ${target})
    endif()
  endforeach()
  set(content "${content}set(OHM_UNPLACED_LIBRARIES \"${unplaced}\")\n")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layerfiles-$<CONFIG>.cmake CONTENT "${content}")
  set(OHM_LAYER_FILES ${CMAKE_CURRENT_BINARY_DIR}/layerfiles-$<CONFIG>.cmake PARENT_SCOPE)
  set(OHM_LINKED_LAYERS ${layers} PARENT_SCOPE)
endfunction()

if(NOT OHM_FUZZ)
  ohm_add_link_checks()
  foreach(layer ${OHM_LINKED_LAYERS})
    add_test(NAME check_links:${layer}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DLAYER_FILES=${OHM_LAYER_FILES} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
              -DCXX=${CMAKE_CXX_COMPILER} "-DSANITIZE=${OHM_SANITIZE}" -DOUT=${CMAKE_CURRENT_BINARY_DIR}/links
              -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
  endforeach()
  add_test(NAME check_links_libraries
    COMMAND ${CMAKE_COMMAND} -DLAYER=* -DLAYER_FILES=${OHM_LAYER_FILES} -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
  # The check itself refuses: a device file that calls the publisher through a declaration
  # of its own, which the include check lets pass, fails to link as part of the device
  # layer; the same file links as part of the logger's layer, which may use the publisher.
  add_library(links_fixture_upward STATIC ${CMAKE_CURRENT_SOURCE_DIR}/links_fixture/upward.cpp)
  target_link_libraries(links_fixture_upward PRIVATE Qt5::Core)
  set_target_properties(links_fixture_upward PROPERTIES POSITION_INDEPENDENT_CODE ON)
  foreach(layer device cli)
    add_test(NAME check_links_fixture:${layer}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} -DLAYER_FILES=${OHM_LAYER_FILES} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
              -DCXX=${CMAKE_CXX_COMPILER} "-DSANITIZE=${OHM_SANITIZE}" -DOUT=${CMAKE_CURRENT_BINARY_DIR}/links-fixture
              -DEXTRA=$<TARGET_FILE:links_fixture_upward> -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
  endforeach()
  set_tests_properties(check_links_fixture:device PROPERTIES PASS_REGULAR_EXPRESSION
    "undefined[ \n]+reference[ \n]+to[ \n]+.maskedUrl(.|\n)*layer[ \n]+device[ \n]+links[ \n]+only")
endif()
# And refuses a library that CMakeLists.txt builds from another layer's source, or links
# against a layer its row does not allow (a made-up description of the device library).
if(NOT OHM_FUZZ)
  add_test(NAME check_links_fixture:library
    COMMAND ${CMAKE_COMMAND} -DLAYER=device -DLAYER_FILES=${CMAKE_CURRENT_SOURCE_DIR}/links_fixture/layerfiles.cmake
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DCXX=${CMAKE_CXX_COMPILER}
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/links-fixture -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
  set_tests_properties(check_links_fixture:library PROPERTIES PASS_REGULAR_EXPRESSION
    "publish/publishurl.cpp: in layer 'publish'(.|\n)*not allow:[ \n]+the library of layer publish")
endif()
# And a library that is no layer's.
if(NOT OHM_FUZZ)
  add_test(NAME check_links_fixture:libraries
    COMMAND ${CMAKE_COMMAND} -DLAYER=* -DLAYER_FILES=${CMAKE_CURRENT_SOURCE_DIR}/links_fixture/layerfiles.cmake
            -P ${CMAKE_CURRENT_SOURCE_DIR}/links.cmake)
  set_tests_properties(check_links_fixture:libraries PROPERTIES PASS_REGULAR_EXPRESSION
    "libraries of no layer(.|\n)*OHM_LAYER_TARGET_NAME\\): ohm_stray")
endif()
