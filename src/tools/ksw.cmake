# KSW temperature-logger cards: the card helper and the diagram arithmetic (no Qt), the page and
# the diagram window.
set(QUILLON_KSW_CORE_SOURCES ksw_card.cpp ksw_diagram_layout.cpp)
set(QUILLON_KSW_GUI_SOURCES view_ksw.cpp ksw_diagram.cpp view_ksw.h ksw_diagram.h)
