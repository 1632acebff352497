# vn_resources(TARGET <target> SCRIPT <script> MODULE <module name> FUNCTION <function>)
#
# Compiles a resource script (see tools/rescomp.cpp) into a C++ source that
# is built into <target>: it holds the module's resource table and defines
#   extern "C" HINSTANCE <function>(void);
# which registers the table with the platform under <module name> and gives
# the module's instance handle. The files the script names are dependencies
# of the build (through a depfile), so changing a bitmap rebuilds the table.
#
# The resource compiler itself is built once, from its own source and the
# platform's script parser and picture readers.
function(vn_resources)
  cmake_parse_arguments(VR "" "TARGET;SCRIPT;MODULE;FUNCTION" "" ${ARGN})
  if(NOT VR_TARGET OR NOT VR_SCRIPT OR NOT VR_MODULE OR NOT VR_FUNCTION)
    message(FATAL_ERROR "vn_resources needs TARGET, SCRIPT, MODULE and FUNCTION")
  endif()
  if(NOT TARGET rescomp)
    add_executable(rescomp
      ${CMAKE_SOURCE_DIR}/tools/rescomp.cpp
      ${CMAKE_SOURCE_DIR}/platform/resources/resource_script.cpp
      ${CMAKE_SOURCE_DIR}/platform/resources/resource_symbols.cpp
      ${CMAKE_SOURCE_DIR}/platform/resources/image_files.cpp)
    target_include_directories(rescomp PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/platform)
  endif()
  get_filename_component(script ${VR_SCRIPT} ABSOLUTE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${VR_FUNCTION}_resources.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND rescomp ${script} ${output} ${VR_MODULE} ${VR_FUNCTION} ${output}.d
    DEPENDS rescomp ${script}
    DEPFILE ${output}.d
    COMMENT "Compiling resources ${VR_SCRIPT}"
    VERBATIM)
  target_sources(${VR_TARGET} PRIVATE ${output})
endfunction()
