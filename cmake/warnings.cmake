# The warnings our own code compiles with: an INTERFACE target that every
# product and test target of this source tree links, and nothing else does
# (googletest, built from Debian's sources for the Windows and i386 builds,
# keeps its own flags).
add_library(slidesaver_warnings INTERFACE)
target_compile_options(slidesaver_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(SLIDESAVER_WERROR)
  target_compile_options(slidesaver_warnings INTERFACE -Werror)
endif()

# Links slidesaver_warnings into every target made in dir and in the folders
# below it that lie under root (this source tree); called once every folder
# has been read, so no target is missed and none needs to ask for it.
function(slidesaver_link_warnings dir root)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE slidesaver_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    cmake_path(IS_PREFIX root "${sub}" NORMALIZE ours)
    if(ours)
      slidesaver_link_warnings(${sub} ${root})
    endif()
  endforeach()
endfunction()
