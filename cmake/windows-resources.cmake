# The Windows programs' resources, compiled by windres: an application
# manifest, the icon (drawn at build time by windows-icon.cmake) and the
# version information with the project's version.
set(SLIDESAVER_ICON_RC ${PROJECT_BINARY_DIR}/windows-resources/icon.rc)
add_custom_command(OUTPUT ${SLIDESAVER_ICON_RC}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${SLIDESAVER_ICON_RC} -P ${CMAKE_CURRENT_LIST_DIR}/windows-icon.cmake
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows-icon.cmake
  COMMENT "Drawing the Windows programs' icon")
add_custom_target(windows_icon DEPENDS ${SLIDESAVER_ICON_RC})

# slidesaver_windows_resources(TARGET FILE_NAME DESCRIPTION): gives TARGET,
# whose file is FILE_NAME, its manifest, icon and version information.
function(slidesaver_windows_resources target file_name description)
  set(dir ${PROJECT_BINARY_DIR}/windows-resources)
  set(RC_TARGET ${target})
  set(RC_FILE_NAME ${file_name})
  set(RC_DESCRIPTION ${description})
  set(RC_ICON ${SLIDESAVER_ICON_RC})
  set(RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/app.manifest.in ${RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows/resources.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${SLIDESAVER_ICON_RC};${RC_MANIFEST}")
  add_dependencies(${target} windows_icon)
endfunction()
