# The Qt part of the shell and the Quillon program.
add_library(quillon_app_gui STATIC
  marlin_app.cpp main_frame.cpp marlin_doc.cpp marlin_view.cpp property_page.cpp tool_windows.cpp
  connection_dialogs.cpp shell_dialogs.cpp hex_edit.cpp toolbar_icons.cpp window_snapper.cpp)
target_include_directories(quillon_app_gui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(quillon_app_gui PRIVATE QUILLON_PRODUCT_VERSION="${PROJECT_VERSION}")
target_link_libraries(quillon_app_gui PUBLIC quillon_app_core quillon_platform Qt6::Widgets)
# The view creates the pages; the pages use the shell.
target_link_libraries(quillon_app_gui PUBLIC quillon_pages_gui)

# The terminal window takes its place as soon as it is part of the tree.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/terminal/dialog_terminal.h)
  target_compile_definitions(quillon_app_gui PUBLIC QUILLON_HAVE_TERMINAL=1)
  target_link_libraries(quillon_app_gui PUBLIC quillon_terminal_gui)
endif()

# Likewise the edit register window of the register configuration.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/registers/edit_register.h)
  target_compile_definitions(quillon_app_gui PUBLIC QUILLON_HAVE_EDIT_REGISTER=1)
  target_link_libraries(quillon_app_gui PUBLIC quillon_registers_gui)
endif()

# And the DES tool.
if(EXISTS ${PROJECT_SOURCE_DIR}/src/tools/des_tool.h)
  target_compile_definitions(quillon_app_gui PUBLIC QUILLON_HAVE_DES_TOOL=1)
  target_link_libraries(quillon_app_gui PUBLIC quillon_tools_gui)
endif()

add_executable(Quillon main.cpp)
target_link_libraries(Quillon PRIVATE quillon_app_gui)
