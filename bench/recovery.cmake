# The recovery journal: a price edit and post with the journal on against off, and re-applying a
# journal of 20,000 changes against opening the quotation.
prendal_bench(bench_recovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_recovery.cpp
              LIBS prendal_recovery prendal_quote_testkit)
