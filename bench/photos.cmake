# slidesaver-pack create converting HEIC photos against heif-convert
# (scripts/bench-photos.sh): make bench builds the programs it runs.
set_property(GLOBAL APPEND PROPERTY SLIDESAVER_BENCHMARKS slidesaver-pack slidesaver)
