prendal_bench(bench_quotation SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_quotation.cpp
              LIBS prendal_pricing prendal_quotation prendal_datapacket)
