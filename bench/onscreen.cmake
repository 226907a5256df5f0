# Transitions on screen, timed from outside the player through the X
# server's DAMAGE reports (bench_onscreen.cpp says what it measures).
slidesaver_bench(bench_onscreen PLAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_onscreen.cpp
                 LIBS bench_player slideshow settings registry_regfile test_support_x11 peers_x11)
