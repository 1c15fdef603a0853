pkg_check_modules(XLSXWRITER_BENCH REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(LIBZIP_BENCH REQUIRED IMPORTED_TARGET libzip)
prendal_bench(bench_planilha SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_planilha.cpp
              LIBS prendal_planilha prendal_montagem prendal_quotation prendal_datapacket
                   PkgConfig::XLSXWRITER_BENCH PkgConfig::LIBZIP_BENCH)
