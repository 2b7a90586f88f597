# The forms and the Vireo program.
add_library(vireo_gui STATIC mon_com.cpp frm_inventory.cpp cls_lettori.cpp frm_main.cpp)
target_link_libraries(vireo_gui PUBLIC vireo_link Qt6::Widgets)

add_executable(Vireo main.cpp)
target_link_libraries(Vireo PRIVATE vireo_gui)
