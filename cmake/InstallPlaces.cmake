# The installed folders that depend on the prefix by more than a join. Included at configure
# time (the manuals and the package name the folders of the configured prefix) and again by the
# install scripts, where `cmake --install --prefix` may give another prefix.
# src/launch/InstalledPlaces.cpp applies the same rules when a program looks for its folders.

# camfw_place(OUT DIR PREFIX [CONFIG]): DIR as installed under PREFIX. An absolute DIR stays as
# it is; a relative one goes under PREFIX, except that a CONFIG folder goes under /etc for the
# / and /usr prefixes (as GNUInstallDirs has it), where the system's settings live.
function(camfw_place out dir prefix)
  cmake_parse_arguments(ARG "CONFIG" "" "" ${ARGN})
  if(IS_ABSOLUTE "${dir}")
    set(place "${dir}")
  elseif(ARG_CONFIG AND prefix MATCHES "^/(usr/?)?$")
    set(place "/${dir}")
  else()
    string(REGEX REPLACE "/$" "" prefix "${prefix}")
    set(place "${prefix}/${dir}")
  endif()
  set(${out} "${place}" PARENT_SCOPE)
endfunction()

# camfw_udev_rules_place(OUT CHOSEN PREFIX SYSTEM_DIR): where the udev rule goes. CHOSEN (the
# CAMFW_UDEV_RULES_DIR setting) decides when it is not empty. Else the /usr prefix (a package)
# puts it in udev's own folder SYSTEM_DIR, /usr/local in /etc/udev/rules.d, both read by udev;
# any other prefix keeps it under itself, in lib/udev/rules.d.
function(camfw_udev_rules_place out chosen prefix system_dir)
  string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
  if(NOT chosen STREQUAL "")
    camfw_place(place "${chosen}" "${prefix}")
  elseif(prefix STREQUAL "/usr")
    set(place "${system_dir}")
  elseif(prefix STREQUAL "/usr/local")
    set(place "/etc/udev/rules.d")
  else()
    camfw_place(place "lib/udev/rules.d" "${prefix}")
  endif()
  set(${out} "${place}" PARENT_SCOPE)
endfunction()
