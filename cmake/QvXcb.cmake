# The X client libraries, one imported target each (Qv::xcb, Qv::xcb-xkb, ...). pkg-config gives them no flags but
# their names, and asking it again for each library's group of them took a third of every fresh configure.
foreach(lib IN ITEMS xcb xcb-composite xcb-damage xcb-randr xcb-res xcb-screensaver xcb-shm xcb-xfixes xcb-xinput
                     xcb-xkb xcb-xtest xkbcommon)
  find_library(QV_LIBRARY_${lib} NAMES ${lib} REQUIRED)
  add_library(Qv::${lib} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Qv::${lib} PROPERTIES IMPORTED_LOCATION "${QV_LIBRARY_${lib}}")
endforeach()
find_path(QV_XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_path(QV_XKBCOMMON_INCLUDE_DIR xkbcommon/xkbcommon.h REQUIRED)
