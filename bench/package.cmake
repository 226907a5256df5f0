# The package reader: streaming a 500 MB member (time and peak memory),
# JPEG decoding at full and reduced size, and a saver-mode ReadData.
slidesaver_bench(bench_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_package.cpp LIBS package pictures shell raster)
