prendal_bench(bench_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_controls.cpp
              LIBS prendal_controls Qt6::Widgets)
