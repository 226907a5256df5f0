# The player run from outside on a private Xvfb: at rest, starting up, and
# its memory. They run the saver made by slidesaver-pack, so both are built
# first.
add_library(bench_player STATIC ${CMAKE_CURRENT_LIST_DIR}/player.cpp)
target_link_libraries(bench_player PUBLIC bench_support test_support_x11 raster PRIVATE pictures shell)
target_compile_definitions(bench_player PRIVATE SLIDESAVER_PLAYER="$<TARGET_FILE:slidesaver>"
                                                SLIDESAVER_PACK="$<TARGET_FILE:slidesaver-pack>")
add_dependencies(bench_player slidesaver slidesaver-pack)

slidesaver_bench(bench_idle PLAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_idle.cpp
                 LIBS bench_player test_support_x11)

slidesaver_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp
                 LIBS bench_player slideshow test_support_x11)

slidesaver_bench(bench_memory PLAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memory.cpp
                 LIBS bench_player test_support_x11)
