prendal_bench(bench_dataset SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dataset.cpp LIBS prendal_dataset)
