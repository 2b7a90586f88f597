# The Qt part of the shell and the Quillon program. The shell sits on top: it creates the pages
# and the tool windows and hands them the page services.
add_library(quillon_app_gui STATIC
  marlin_app.cpp main_frame.cpp marlin_doc.cpp marlin_view.cpp
  connection_dialogs.cpp shell_dialogs.cpp toolbar_icons.cpp window_snapper.cpp)
target_include_directories(quillon_app_gui PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(quillon_app_gui PRIVATE QUILLON_PRODUCT_VERSION="${PROJECT_VERSION}")
target_link_libraries(quillon_app_gui PUBLIC quillon_app_core quillon_platform quillon_widgets
  quillon_pages_gui quillon_registers_gui quillon_terminal_gui quillon_tools_gui
  quillon_firmware_gui Qt6::Widgets)

add_executable(Quillon main.cpp)
target_link_libraries(Quillon PRIVATE quillon_app_gui)
