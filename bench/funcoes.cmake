prendal_bench(bench_funcoes SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_funcoes.cpp LIBS prendal_funcoes)
