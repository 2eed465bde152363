# One static library per layer, made of every source file in its folder.
function(lz_layer name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  list(FILTER _srcs INCLUDE REGEX "\\.cpp$")
  # A folder's rules/ subfolder is a library of its own (rules that link no Qt Widgets).
  list(FILTER _srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/rules/")
  if(_srcs)
    file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(FILTER _hdrs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/rules/")
    add_library(${name} STATIC ${_srcs} ${_hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_include_directories(${name} SYSTEM PUBLIC ${FBCLIENT_INCLUDE})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch.h)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_include_directories(${name} SYSTEM INTERFACE ${FBCLIENT_INCLUDE})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A program of the ready program directory build/app.
function(lz_app_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LZ_APP_DIR})
endfunction()

# A benchmark: build/bench/bench_<topic>, not part of ctest.
function(lz_bench name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LZ_BENCH_DIR})
  target_link_libraries(${name} PRIVATE ${LZ_ALL_LAYERS})
  target_compile_definitions(${name} PRIVATE LZ_APP_DIR="${LZ_APP_DIR}")
endfunction()
