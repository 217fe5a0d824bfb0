# Application bundles: a folder <Name>/ with Contents/Info.json, Contents/bin/<executable> and
# Contents/Manifest.json (the SHA-256 of every other file, standing in for a code signature).
#
#   qv_add_bundle(TARGET <custom target> NAME <folder name> IDENTIFIER <bundle id> EXECUTABLE <target>
#                 EXECUTABLE_NAME <file name> OUTPUT_DIR <dir> [INSTALL_DIR <dir>] [VERSION <v>] [BUILD <b>]
#                 [COMMIT <c>] [HELPERS <target>...] [PLUGINS <target>...])
#
# HELPERS are helper programs copied into Contents/bin beside the executable (and so listed in the manifest).
# PLUGINS are the suite's plugins the program opens at first use, copied into Contents/lib/quorvelle, where a program
# in Contents/bin looks first (../lib/quorvelle); listed in the manifest too.
#
# The bundle is assembled at build time into <OUTPUT_DIR>/<NAME>; the program is copied, so project
# libraries must be static (they are) or found through an $ORIGIN RPATH. With INSTALL_DIR the assembled
# folder is installed there byte for byte (no RPATH rewriting, which would break the manifest).

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: assemble one bundle. Inputs: BUNDLE_DIR, EXECUTABLE_FILE, EXECUTABLE_NAME, INFO_JSON.
  file(REMOVE_RECURSE "${BUNDLE_DIR}")
  file(MAKE_DIRECTORY "${BUNDLE_DIR}/Contents/bin")
  configure_file("${EXECUTABLE_FILE}" "${BUNDLE_DIR}/Contents/bin/${EXECUTABLE_NAME}" COPYONLY)
  if(HELPER_FILES)
    string(REPLACE "|" ";" helpers "${HELPER_FILES}")
    foreach(helper IN LISTS helpers)
      get_filename_component(helper_name "${helper}" NAME)
      configure_file("${helper}" "${BUNDLE_DIR}/Contents/bin/${helper_name}" COPYONLY)
    endforeach()
  endif()
  if(PLUGIN_FILES)
    string(REPLACE "|" ";" plugins "${PLUGIN_FILES}")
    foreach(plugin IN LISTS plugins)
      get_filename_component(plugin_name "${plugin}" NAME)
      configure_file("${plugin}" "${BUNDLE_DIR}/Contents/lib/quorvelle/${plugin_name}" COPYONLY)
    endforeach()
  endif()
  file(WRITE "${BUNDLE_DIR}/Contents/Info.json" "${INFO_JSON}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${BUNDLE_DIR}" "${BUNDLE_DIR}/*")
  list(SORT files)
  set(entries "")
  foreach(f IN LISTS files)
    if(f STREQUAL "Contents/Manifest.json")
      continue()
    endif()
    file(SHA256 "${BUNDLE_DIR}/${f}" digest)
    string(REPLACE "\\" "\\\\" key "${f}")
    string(REPLACE "\"" "\\\"" key "${key}")
    list(APPEND entries "\"${key}\":\"${digest}\"")
  endforeach()
  list(JOIN entries "," body)
  file(WRITE "${BUNDLE_DIR}/Contents/Manifest.json" "{\"files\":{${body}}}")
  return()
endif()

function(qv_add_bundle)
  cmake_parse_arguments(ARG "" "TARGET;NAME;IDENTIFIER;EXECUTABLE;EXECUTABLE_NAME;OUTPUT_DIR;INSTALL_DIR;VERSION;BUILD;COMMIT" "HELPERS;PLUGINS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT ARG_BUILD)
    set(ARG_BUILD "${QV_BUILD_STRING}")
  endif()
  set(info "{\"CFBundleIdentifier\":\"${ARG_IDENTIFIER}\",\"CFBundleName\":\"${ARG_NAME}\",\"CFBundleExecutable\":\"${ARG_EXECUTABLE_NAME}\",\"CFBundleShortVersionString\":\"${ARG_VERSION}\",\"CFBundleVersion\":\"${ARG_BUILD}\"")
  if(ARG_COMMIT)
    string(APPEND info ",\"QVBuildCommit\":\"${ARG_COMMIT}\"")
  endif()
  string(APPEND info "}")
  set(dir "${ARG_OUTPUT_DIR}/${ARG_NAME}")
  set(helper_files "")
  foreach(helper IN LISTS ARG_HELPERS)
    list(APPEND helper_files "$<TARGET_FILE:${helper}>")
  endforeach()
  list(JOIN helper_files "|" helper_files)
  set(plugin_files "")
  foreach(plugin IN LISTS ARG_PLUGINS)
    list(APPEND plugin_files "$<TARGET_FILE:${plugin}>")
  endforeach()
  list(JOIN plugin_files "|" plugin_files)
  add_custom_command(
    OUTPUT "${dir}/Contents/Manifest.json"
    COMMAND ${CMAKE_COMMAND} "-DBUNDLE_DIR=${dir}" "-DEXECUTABLE_FILE=$<TARGET_FILE:${ARG_EXECUTABLE}>"
            "-DEXECUTABLE_NAME=${ARG_EXECUTABLE_NAME}" "-DINFO_JSON=${info}" "-DHELPER_FILES=${helper_files}"
            "-DPLUGIN_FILES=${plugin_files}"
            -P "${CMAKE_SOURCE_DIR}/cmake/QvBundles.cmake"
    DEPENDS ${ARG_EXECUTABLE} ${ARG_HELPERS} ${ARG_PLUGINS} "${CMAKE_SOURCE_DIR}/cmake/QvBundles.cmake"
    COMMENT "Assembling bundle ${ARG_NAME}"
    VERBATIM)
  add_custom_target(${ARG_TARGET} ALL DEPENDS "${dir}/Contents/Manifest.json")
  if(ARG_INSTALL_DIR)
    install(DIRECTORY "${dir}" DESTINATION "${ARG_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
  endif()
endfunction()
