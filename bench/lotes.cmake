# The reserved-quota replication from the main window's button against the core's open.
prendal_bench(bench_lotes SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_lotes.cpp
              LIBS prendal_app prendal_quote_testkit)
