# A user's folders as a canary for the test suite, run as a script by the canary_plant
# and canary_check cases (MODE=plant|check, CANARY=<folder>). Every test program is
# started with its XDG variables pointing into CANARY/tree; plant lays out the tree with
# what a user at a bench keeps there (a plan of their own, remembered inspection fields
# and publish settings, a session, a results file) and keeps a copy in CANARY/pristine;
# check, after the last test program, finds the tree exactly as planted: no file or
# folder added or removed, every file the same byte for byte.

cmake_policy(SET CMP0057 NEW) # if(IN_LIST)
if(NOT CANARY)
  message(FATAL_ERROR "canary.cmake: CANARY is not set")
endif()
set(tree ${CANARY}/tree)
set(pristine ${CANARY}/pristine)

if(MODE STREQUAL "plant")
  file(REMOVE_RECURSE ${CANARY})
  file(MAKE_DIRECTORY ${tree}/config/micro-ohm-meter/plans ${tree}/data/micro-ohm-meter/sessions
       ${tree}/data/micro-ohm-meter/results ${tree}/cache ${tree}/state ${tree}/runtime)
  file(WRITE ${tree}/config/micro-ohm-meter/plans/line-7.json
"{
  \"name\": \"Line 7 busbar (the user's own)\",
  \"points\": [
    {\"name\": \"J1\", \"nominal\": \"8m\", \"low\": \"7.6m\", \"high\": \"8.4m\"}
  ]
}
")
  file(WRITE ${tree}/config/micro-ohm-meter/micro-ohm-meter.conf
"[inspection]
operator=Wang
low=7.6m
high=8.4m
samples=7
plan=line-7.json

[publish]
url=mqtt://127.0.0.1:9/users-own-line
")
  file(WRITE ${tree}/data/micro-ohm-meter/sessions/session_20270101_080000.csv
    "a user's session file, never to be touched by a test\n")
  file(WRITE ${tree}/data/micro-ohm-meter/results/results_20270101.csv
    "a user's results file, never to be appended to by a test\n")
  file(COPY ${tree}/ DESTINATION ${pristine})
  message(STATUS "canary planted in ${tree}")
elseif(MODE STREQUAL "check")
  if(NOT IS_DIRECTORY ${pristine})
    message(FATAL_ERROR "canary: ${pristine} is missing (canary_plant did not run)")
  endif()
  file(GLOB_RECURSE now LIST_DIRECTORIES true RELATIVE ${tree} ${tree}/*)
  file(GLOB_RECURSE planted LIST_DIRECTORIES true RELATIVE ${pristine} ${pristine}/*)
  list(SORT now)
  list(SORT planted)
  set(failures "")
  foreach(entry ${now})
    if(NOT entry IN_LIST planted)
      set(failures "${failures}\n  added: ${entry}")
    endif()
  endforeach()
  foreach(entry ${planted})
    if(NOT entry IN_LIST now)
      set(failures "${failures}\n  removed: ${entry}")
    elseif(NOT IS_DIRECTORY ${pristine}/${entry})
      file(SHA256 ${tree}/${entry} after)
      file(SHA256 ${pristine}/${entry} before)
      if(NOT after STREQUAL before)
        set(failures "${failures}\n  changed: ${entry}")
      endif()
    endif()
  endforeach()
  if(failures)
    message(FATAL_ERROR "The tests touched the user's folders (XDG variables on ${tree}):${failures}")
  endif()
  list(LENGTH planted count)
  message(STATUS "canary: ${count} files and folders as planted")
else()
  message(FATAL_ERROR "canary.cmake: MODE is plant or check")
endif()
