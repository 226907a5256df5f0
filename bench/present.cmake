# Transitions presented through the Qt forms backend on a private Xvfb,
# against memcpy of the rectangles their frames change.
slidesaver_bench(bench_present SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_present.cpp
                 LIBS forms_qt slideshow transitions raster bench_support test_support_x11)
