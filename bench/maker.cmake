# slidesaver-maker with a thousand 4000 x 3000 photos dropped in: how long
# the window is kept from answering, the first 20 and all thumbnails against
# djpeg -scale 1/8; then saving 200 of them against slidesaver-pack create.
slidesaver_bench(bench_maker PLAIN SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_maker.cpp LIBS makerui makerform_qt pictures)
target_compile_definitions(bench_maker PRIVATE SLIDESAVER_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(bench_maker slidesaver slidesaver-pack)
