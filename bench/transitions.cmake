# Effects 1-64: one or more effects of the slide and unfold families at
# 1920 x 1080 against memcpy of the pixels their frames change.
slidesaver_bench(bench_transitions SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transitions.cpp LIBS transitions gdi)
