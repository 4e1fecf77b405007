# The check_links_fixture:library case: a device library, as CMakeLists.txt might declare
# it by mistake, with a source of the publisher and the publisher among its links.
set(OHM_LAYER_FILES_device "device-library-not-linked.a")
set(OHM_LAYER_SOURCES_device "device/instrumentlink.cpp;publish/publishurl.cpp")
set(OHM_LAYER_LINKS_device "protocol;publish")
set(OHM_LINKED_LAYERS "device")
# And a library no layer names (the check_links_fixture:libraries case).
set(OHM_UNPLACED_LIBRARIES "ohm_stray")
