# One or more effects of every family at 1920 x 1080 against memcpy of the
# pixels their frames change.
slidesaver_bench(bench_transitions SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transitions.cpp LIBS transitions raster)
