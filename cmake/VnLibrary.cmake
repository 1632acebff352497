# vn_library(NAME <name> DIRS <folders...> [LINK <libs...>])
#
# Builds the sources of the folders (every .cpp below them) once as an OBJECT
# library, then
#   lib<name>.so      the deliverable: those objects plus the common units;
#   <name>_static     the same objects without the common units, for tests,
#                     which link vncommon_static beside it.
function(vn_library)
  cmake_parse_arguments(VN "" "NAME" "DIRS;LINK" ${ARGN})
  set(sources)
  foreach(dir ${VN_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${VN_NAME}_obj OBJECT ${sources})
  target_include_directories(${VN_NAME}_obj PUBLIC ${VN_INCLUDE} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${VN_NAME}_obj PUBLIC winplat ${VN_LINK})

  add_library(${VN_NAME} SHARED $<TARGET_OBJECTS:${VN_NAME}_obj> $<TARGET_OBJECTS:vncommon_obj>)
  target_include_directories(${VN_NAME} PUBLIC ${VN_INCLUDE})
  target_link_libraries(${VN_NAME} PUBLIC winplat ${VN_LINK})
  set_target_properties(${VN_NAME} PROPERTIES BUILD_RPATH "$ORIGIN")

  add_library(${VN_NAME}_static STATIC $<TARGET_OBJECTS:${VN_NAME}_obj>)
  target_include_directories(${VN_NAME}_static PUBLIC ${VN_INCLUDE} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${VN_NAME}_static PUBLIC winplat ${VN_LINK})
endfunction()
