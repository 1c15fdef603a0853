prendal_bench(bench_printing SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_printing.cpp
              LIBS prendal_preview prendal_quotation)
