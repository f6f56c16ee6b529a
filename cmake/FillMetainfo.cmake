# Puts one <modalias> per camera of the udev rule file into the AppStream metainfo.
#   cmake -DRULES=... -DINPUT=... -DOUTPUT=... -P FillMetainfo.cmake
file(STRINGS ${RULES} lines REGEX "ATTR\\{idVendor\\}==\"[0-9a-f]+\", ATTR\\{idProduct\\}==\"[0-9a-f]+\"")
set(aliases "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "idVendor\\}==\"([0-9a-f]+)\", ATTR\\{idProduct\\}==\"([0-9a-f]+)\"" _ "${line}")
  string(TOUPPER "${CMAKE_MATCH_1}" vid)
  string(TOUPPER "${CMAKE_MATCH_2}" pid)
  string(APPEND aliases "    <modalias>usb:v${vid}p${pid}d*</modalias>\n")
endforeach()
file(READ ${INPUT} text)
string(REPLACE "    <!-- the cameras of the udev rule -->\n" "${aliases}" text "${text}")
file(WRITE ${OUTPUT} "${text}")
