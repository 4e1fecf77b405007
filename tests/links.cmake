# Run as a script by the check_links tests (LAYER, LAYER_FILES, SOURCE_DIR, BINARY_DIR, CXX, OUT;
# SANITIZE, EXTRA): links the library of LAYER as a shared object with -Wl,--no-undefined
# against the libraries of the layers its row of the table (layers.cmake) allows, the
# layers those allow in turn, and the Qt modules and libraries of all of them. A call into
# any other layer is an undefined reference. EXTRA: more archives linked in whole as part
# of LAYER (the fixture). Also refuses a source of the library that the table places in
# another layer, and a link (target_link_libraries) to a layer the row does not allow.
# LAYER "*": only checks that every library of the program is a layer's.
cmake_minimum_required(VERSION 3.16)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
include(${LAYER_FILES})

# LAYER "*": only that every library of the program is a layer's.
if(LAYER STREQUAL "*")
  if(OHM_UNPLACED_LIBRARIES)
    message(FATAL_ERROR "libraries of no layer (give each a row in tests/layers.cmake, or name its "
                        "library there as OHM_LAYER_TARGET_NAME): ${OHM_UNPLACED_LIBRARIES}")
  endif()
  message(STATUS "every library of the program is a layer's")
  return()
endif()

if(NOT DEFINED OHM_LAYER_FILES_${LAYER})
  message(FATAL_ERROR "layer ${LAYER} has no library")
endif()

# The sources of the library are the layer's.
set(strays "")
foreach(source ${OHM_LAYER_SOURCES_${LAYER}})
  if(IS_ABSOLUTE "${source}")
    string(FIND "${source}" "${BINARY_DIR}/" generated)
    if(generated EQUAL 0)
      continue()
    endif()
    file(RELATIVE_PATH source ${SOURCE_DIR} ${source})
  endif()
  if(source MATCHES "^\\.\\./|\\.(qrc|ts|qm|in)$")
    continue()
  endif()
  layer_of(${source} placed)
  if(NOT placed STREQUAL LAYER)
    set(strays "${strays}\n  ${source}: in layer '${placed}' of the table")
  endif()
endforeach()

# The libraries its target_link_libraries names (CMakeLists.txt) are of layers its row allows.
set(links "")
foreach(name ${OHM_LAYER_LINKS_${LAYER}})
  if(name MATCHES "^\\?(.*)")
    set(links "${links}\n  ${CMAKE_MATCH_1}: a library of no layer (name it in tests/layers.cmake)")
  elseif(NOT name IN_LIST OHM_LAYER_ALLOWS_${LAYER})
    set(links "${links}\n  the library of layer ${name}")
  endif()
endforeach()
set(faults "")
if(strays)
  set(faults "${faults}\nthe library of layer ${LAYER} holds sources of other layers:${strays}")
endif()
if(links)
  set(faults "${faults}\nthe library of layer ${LAYER} links what its row of tests/layers.cmake does not allow:${links}")
endif()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()

# The layers below LAYER: its row's, theirs, and so on.
set(below "")
set(queue ${OHM_LAYER_ALLOWS_${LAYER}})
list(REMOVE_ITEM queue ${LAYER})
while(queue)
  list(POP_FRONT queue name)
  if(name IN_LIST below)
    continue()
  endif()
  list(APPEND below ${name})
  list(APPEND queue ${OHM_LAYER_ALLOWS_${name}})
endwhile()
list(REMOVE_ITEM below ${LAYER})

set(archives "")
set(modules ${OHM_LAYER_MODULES_${LAYER}})
foreach(name ${below})
  if(DEFINED OHM_LAYER_FILES_${name})
    list(APPEND archives ${OHM_LAYER_FILES_${name}})
  endif()
  list(APPEND modules ${OHM_LAYER_MODULES_${name}})
endforeach()
list(REMOVE_DUPLICATES modules)
set(libraries "")
foreach(module ${modules})
  if(NOT DEFINED OHM_MODULE_LIBRARIES_${module})
    message(FATAL_ERROR "module ${module} of the table has no library (tests/check_links.cmake)")
  endif()
  list(APPEND libraries ${OHM_MODULE_LIBRARIES_${module}})
endforeach()

set(flags "")
if(SANITIZE)
  set(flags -fsanitize=${SANITIZE})
endif()
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${CXX} -shared ${flags} -o ${OUT}/${LAYER}.so -Wl,--no-undefined
          -Wl,--whole-archive ${OHM_LAYER_FILES_${LAYER}} ${EXTRA} -Wl,--no-whole-archive
          -Wl,--start-group ${archives} -Wl,--end-group ${libraries} -pthread
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE ${OUT}/${LAYER}.so)
if(NOT result EQUAL 0)
  string(REPLACE ";" ", " allowed "${below}")
  string(REPLACE ";" ", " modules "${modules}")
  message(FATAL_ERROR "${output}\nlayer ${LAYER} links only against the layers ${allowed} and ${modules}: "
                      "a symbol above is used from a layer its row of tests/layers.cmake does not allow")
endif()
list(LENGTH below count)
message(STATUS "layer ${LAYER}: links on its own against ${count} layers below it")
