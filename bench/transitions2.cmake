# Effects 65-108: one effect of each family at 1920 x 1080 against memcpy of
# the pixels it changes.
slidesaver_bench(bench_transitions2 SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transitions2.cpp LIBS transitions gdi)
