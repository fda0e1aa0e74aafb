# Writes the program target's seeds from the test fixtures (and the sample
# magazine, when it is there): `make fuzz-seeds`.  Built by the fuzz build,
# and by the test build too, where its command line is tested.
set(VELMORA_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
add_executable(fuzz_seeds ${VELMORA_FUZZ_DIR}/seeds.cpp ${VELMORA_FUZZ_DIR}/program_input.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/fixture.cpp)
target_include_directories(fuzz_seeds PRIVATE ${VELMORA_FUZZ_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(fuzz_seeds PRIVATE velmora_core)
if(TARGET velmora_tool)
  target_link_libraries(fuzz_seeds PRIVATE velmora_tool)
endif()
if(VELMORA_FUZZ)
  target_link_options(fuzz_seeds PRIVATE -fsanitize=fuzzer-no-link)
endif()
