prendal_bench(bench_quotation SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_quotation.cpp
              LIBS prendal_montagem prendal_quotation prendal_datapacket)
