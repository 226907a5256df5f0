# slidesaver-render video against ffmpeg's own slideshow
# (scripts/bench-video.sh): make bench builds the two tools it runs.
if(TARGET slidesaver-render)
  set_property(GLOBAL APPEND PROPERTY SLIDESAVER_BENCHMARKS slidesaver-render slidesaver-pack)
endif()
