# Logger card helper and diagram arithmetic without a reader.
add_executable(ksw_card_test ksw_card_test.cpp ksw_diagram_layout_test.cpp)
target_link_libraries(ksw_card_test PRIVATE quillon_tools_core GTest::gtest_main)
gtest_discover_tests(ksw_card_test DISCOVERY_TIMEOUT 30)

# The helper against the simulated logger card over a pseudo-terminal.
if(TARGET quillon_sim)
  add_executable(ksw_card_sim_test ksw_card_sim_test.cpp)
  target_link_libraries(ksw_card_sim_test PRIVATE quillon_tools_core quillon_app_core quillon_sim GTest::gtest_main)
  gtest_discover_tests(ksw_card_sim_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300)
endif()

# The page and the diagram window in the running shell.
if(TARGET quillon_tools_gui AND TARGET quillon_sim)
  quillon_add_qt_test(ksw_page_test SOURCES ksw_page_test.cpp LIBS quillon_tools_gui quillon_app_gui quillon_sim TIMEOUT 240)
endif()
